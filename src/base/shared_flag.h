// Cells shared between threads: a boolean flag and a value written once.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zelmot {

// A shared boolean, owned jointly by every thread holding a copy.
class SharedFlag {
public:
    explicit SharedFlag(bool initial = false) : cell_(std::make_shared<std::atomic<bool>>(initial)) {}

    bool get() const { return cell_->load(std::memory_order_acquire); }
    void set(bool value) const { cell_->store(value, std::memory_order_release); }
    // Sets the flag and returns its previous value.
    bool exchange(bool value) const { return cell_->exchange(value, std::memory_order_acq_rel); }

private:
    std::shared_ptr<std::atomic<bool>> cell_;
};

// A value that is set at most once; later sets are ignored and report false.
template <typename T>
class WriteOnce {
public:
    WriteOnce() : cell_(std::make_shared<Cell>()) {}

    bool set(T value) const {
        std::lock_guard lock(cell_->mutex);
        if (cell_->value) return false;
        cell_->value = std::move(value);
        return true;
    }
    std::optional<T> get() const {
        std::lock_guard lock(cell_->mutex);
        return cell_->value;
    }

private:
    struct Cell {
        std::mutex mutex;
        std::optional<T> value;
    };
    std::shared_ptr<Cell> cell_;
};

}  // namespace zelmot
