// How any thread asks the GUI for a new frame. Workers hold a RepaintHandle, never a GUI
// context: the host behind it posts to the main thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace zelmot {

// Id of the root (main) window among the GUI windows.
inline constexpr std::string_view kRootViewportId = "root";

class RepaintTarget {
public:
    virtual ~RepaintTarget() = default;
    // Thread-safe. A delay of zero repaints at once; a window id that is not open is ignored.
    virtual void request_repaint(std::string_view viewport_id, std::chrono::milliseconds delay) = 0;
};

// Copyable, cheap, usable from any thread; a default-constructed handle does nothing.
class RepaintHandle {
public:
    RepaintHandle() = default;
    explicit RepaintHandle(std::shared_ptr<RepaintTarget> target) : target_(std::move(target)) {}

    void repaint() const { repaint_of(kRootViewportId); }
    void repaint_after(std::chrono::milliseconds delay) const { repaint_of(kRootViewportId, delay); }
    void repaint_of(std::string_view viewport_id,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0)) const {
        if (target_) target_->request_repaint(viewport_id, delay);
    }
    bool connected() const { return target_ != nullptr; }

private:
    std::shared_ptr<RepaintTarget> target_;
};

}  // namespace zelmot
