/*
 * Adapts the editor's platform interface to Win32: opaque window handles become HWNDs, and most
 * calls are forwarded to the function that does the work. Finding and hiding the window goes to
 * the supplied window operations. Shaping builds a single region out of all the pieces. Saving and
 * recognition each get a detached thread per job, so the calling thread does not wait for them.
 */
#include "editor/window/editor_platform_win.h"

#include <windows.h>
#include <dwmapi.h>

#include <thread>

#include "base/dwm_api_win.h"
#include "capture/drag_outline_win.h"
#include "chrome/window_region_win.h"
#include "color_picker/color_picker_win.h"
#include "editor/window/clipboard_win.h"
#include "editor/window/editor_save.h"
#include "editor/window/editor_window_gui.h"

namespace zelmot {

namespace {

HWND hwnd(NativeWindow window) { return static_cast<HWND>(window); }

// Owns the outline for as long as the editor holds this object, and moves it through the
// toolkit-neutral interface.
class OutlineWin final : public EditorDragOutline {
public:
    explicit OutlineWin(DragOutline outline) : outline_(std::move(outline)) {}
    void move_to(const ScreenRect& rect) override { move_drag_outline(outline_, rect); }

private:
    DragOutline outline_;
};

class EditorPlatformWin final : public EditorPlatform {
public:
    EditorPlatformWin(TextRecognizer recognize, std::unique_ptr<EditorWindowOps> windows, SaveDialog save_dialog)
        : recognize_(std::move(recognize)), windows_(std::move(windows)), save_dialog_(std::move(save_dialog)) {}

    std::optional<NativeWindow> find_editor_window() const override { return windows_->find_editor_window(); }
    void hide_window_instantly() override { windows_->hide_window_instantly(); }
    void forget_window_textures() override { forget_editor_window_textures(); }
    std::expected<void, std::string> copy_image(const RgbaBitmap& image, NativeWindow owner) override {
        return put_image_on_clipboard(hwnd(owner), image);
    }
    std::unique_ptr<EditorDragOutline> create_drag_outline(NativeWindow owner) override {
        // The namespace qualifier is needed: inside the class the bare name finds this member
        // function and hides the free one. The same holds for the colour picker and presentation
        // calls below. Failure becomes a null pointer, which the caller has to check.
        auto outline = zelmot::create_drag_outline(hwnd(owner));
        if (!outline) return nullptr;
        return std::make_unique<OutlineWin>(std::move(*outline));
    }
    std::unique_ptr<ColorPicker> start_color_picker(NativeWindow owner, RepaintHandle repaint) override {
        return zelmot::start_color_picker(hwnd(owner), std::move(repaint), std::string(kEditorViewportId));
    }
    void notify_when_presented(NativeWindow window, Sender<EditorPresented> sender) override {
        zelmot::notify_when_presented(hwnd(window), std::move(sender));
    }
    bool apply_window_shape(NativeWindow window, const std::vector<RoundedRect>& shape, bool first, bool at_once,
                            bool composed) override {
        HWND w = hwnd(window);
        // One-time setup, so the caller passes first only for a window not yet prepared. The
        // result of setting the border attribute is ignored, and shaping continues if it fails.
        if (first) {
            prepare_window_for_region(w, composed);
            const DWORD none = kDwmColorNone;  // no system border around the pieces
            DwmSetWindowAttribute(w, kDwmBorderColor, &none, sizeof(none));
        }
        // CombineRgn needs an existing destination region, so the union starts from an empty one.
        // With no pieces it stays empty.
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        if (!region) return false;
        for (const RoundedRect& r : shape) {
            // A piece that cannot be built is left out and the rest still count. CombineRgn copies
            // the area into the destination, so each piece can be released at the end of its turn.
            if (const UniqueRegion piece = build_window_region(r.left, r.top, r.right, r.bottom, r.diameter)) {
                CombineRgn(region.get(), region.get(), piece.get(), RGN_OR);
            }
        }
        return apply_window_region(w, std::move(region), at_once);
    }
    void start_save(SaveJob job) override {
        // The thread owns the job and its own copy of the dialog, and does not touch this object,
        // which may be destroyed while it runs. The lambda is mutable so that the job can be moved
        // out of it. As nothing joins the thread, the outcome travels through the job's channel.
        std::thread([job = std::move(job), dialog = save_dialog_]() mutable {
            run_save_screenshot_thread(std::move(job), dialog);
        }).detach();
    }
    void start_recognition(RecognitionJob job) override {
        // The recognizer is copied rather than moved, because the member is needed again for the
        // next job.
        std::thread([job = std::move(job), recognize = recognize_]() mutable {
            run_ocr_thread(std::move(job), recognize);
        }).detach();
    }

private:
    TextRecognizer recognize_;
    std::unique_ptr<EditorWindowOps> windows_;
    SaveDialog save_dialog_;
};

}  // namespace

std::unique_ptr<EditorPlatform> make_editor_platform(TextRecognizer recognize, std::unique_ptr<EditorWindowOps> windows,
                                                     SaveDialog save_dialog) {
    return std::make_unique<EditorPlatformWin>(std::move(recognize), std::move(windows), std::move(save_dialog));
}

}  // namespace zelmot
