// Values kept between GUI frames under fixed ids, process-wide and main-thread only
// ("tray_click", "editor-glass-backdrop", "application-logo", ...).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelmot {

class GuiMemory {
public:
    template <typename T>
    T& put(std::string_view id, T value) {
        auto holder = std::make_shared<T>(std::move(value));
        T& stored = *holder;
        entries_[std::string(id)] = Entry{std::move(holder), type_key<T>()};
        return stored;
    }
    // Null when the id holds nothing or a value of another type.
    template <typename T>
    T* get(std::string_view id) const {
        auto it = entries_.find(std::string(id));
        if (it == entries_.end() || it->second.type != type_key<T>()) return nullptr;
        return static_cast<T*>(it->second.value.get());
    }
    void erase(std::string_view id) { entries_.erase(std::string(id)); }
    void clear() { entries_.clear(); }

private:
    template <typename T>
    static const void* type_key() {
        static const char key = 0;
        return &key;
    }
    struct Entry {
        std::shared_ptr<void> value;
        const void* type = nullptr;
    };
    std::unordered_map<std::string, Entry> entries_;
};

// The process's store.
GuiMemory& gui_memory();

}  // namespace zelmot
