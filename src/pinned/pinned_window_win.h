// Pinned screenshot windows: small always-on-top tool windows painted with GDI straight
// from the image's bytes. The procedure never touches the application record: it sets the
// shared record's flags and asks the GUI for a frame so that the per-frame logic reacts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/repaint.h"
#include "base/rgba_bitmap.h"
#include "base/unique_handles_win.h"
#include "pinned/pinned_window.h"

namespace zelmot {

// Owned by its PinnedWindowWin and kept in the window's user data while the window lives.
struct PinnedWindowShared {
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; top row first
    uint32_t width = 0;
    uint32_t height = 0;
    RepaintHandle context;  // only to request a frame
    int32_t display_width = 0;  // the first fitted size
    int32_t display_height = 0;
    bool closed = false;
    bool return_to_editor = false;
};

class PinnedWindowWin final : public PinnedWindow {
public:
    PinnedWindowWin(std::unique_ptr<PinnedWindowShared> shared, UniqueWindow window)
        : shared_(std::move(shared)), window_(std::move(window)) {}
    PinnedWindowWin(const PinnedWindowWin&) = delete;
    PinnedWindowWin& operator=(const PinnedWindowWin&) = delete;
    ~PinnedWindowWin() override { destroy(); }

    bool return_to_editor_requested() const override { return shared_ && shared_->return_to_editor; }
    DocumentPtr take_document() override { return std::move(document_); }
    void set_document(DocumentPtr document) override { document_ = std::move(document); }
    bool has_document() const override { return document_ != nullptr; }
    bool closed() const override { return !shared_ || shared_->closed; }

    HWND window() const { return window_.get(); }
    const PinnedWindowShared& shared() const { return *shared_; }

private:
    // The window unless it already closed itself, then the document and the shared record.
    void destroy();

    DocumentPtr document_;
    std::unique_ptr<PinnedWindowShared> shared_;
    UniqueWindow window_;
};

// Main thread. Shown without activation at the system's default position.
std::expected<std::unique_ptr<PinnedWindowWin>, std::string> create_pin_window(RgbaBitmap image,
                                                                               RepaintHandle context);

// Carries out a context-menu command (as the menu returned it) on a pinned window.
void apply_pin_menu_command(HWND window, uint32_t command);

}  // namespace zelmot
