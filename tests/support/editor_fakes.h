// Fakes of the editor window's platform and of the repaint target, so that the editor's
// actions run natively.
#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/editor_presented.h"
#include "base/repaint.h"
#include "editor/window/editor_host.h"

namespace zelmot::test {

// Neither fake reports an editor window by itself: a test makes it exist by storing this value in
// FakeWindows::editor or FakeEditorPlatform::window.
inline NativeWindow kEditorWindow = reinterpret_cast<NativeWindow>(0x200);

struct RecordedRepaint {
    std::string id;
    std::chrono::milliseconds delay;
};

// The list is guarded by a mutex, so repaints may be requested from other threads while has()
// searches it. Code that reads requests directly has to take the lock itself.
struct FakeRepaints final : RepaintTarget {
    std::mutex mutex;
    std::vector<RecordedRepaint> requests;
    void request_repaint(std::string_view id, std::chrono::milliseconds delay) override {
        std::lock_guard lock(mutex);
        requests.push_back({std::string(id), delay});
    }
    // Both id and delay must match exactly: a request with a delay of 16 ms is not found by the
    // default call, which looks for 0.
    bool has(std::string_view id, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        std::lock_guard lock(mutex);
        for (auto& r : requests) {
            if (r.id == id && r.delay == delay) return true;
        }
        return false;
    }
};

struct FakeOutline final : EditorDragOutline {
    std::vector<ScreenRect>* moves;
    // Raised by the constructor and lowered by the destructor, so a count back at 0 shows that the
    // editor has let go of its outline. The platform must outlive the outline.
    int* alive;
    FakeOutline(std::vector<ScreenRect>* log, int* count) : moves(log), alive(count) { ++*alive; }
    ~FakeOutline() override { --*alive; }
    void move_to(const ScreenRect& rect) override { moves->push_back(rect); }
};

struct FakePicker final : ColorPicker {
    // Filled in by the test through FakeEditorPlatform::picker and collected by the editor through
    // take_result().
    PickerResult result;
    int* alive;
    explicit FakePicker(int* count) : alive(count) { ++*alive; }
    ~FakePicker() override { --*alive; }
    PickerResult take_result() override { return take_picker_result(result); }
};

struct AppliedShape {
    std::vector<RoundedRect> shape;
    bool first = false;
    bool at_once = false;
};

// The editor's platform: records what the editor asked of it; workers are kept, not run.
struct FakeEditorPlatform final : EditorPlatform {
    std::optional<NativeWindow> window;
    int instant_hides = 0;
    int texture_forgets = 0;
    std::optional<std::string> clipboard_error;
    std::vector<RgbaBitmap> clipboard;
    bool outline_fails = false;
    std::vector<ScreenRect> outline_moves;
    int outlines_alive = 0;
    bool picker_fails = false;
    // Does not own the picker, and is not reset when the editor destroys it: use it only while
    // pickers_alive shows that the picker exists.
    FakePicker* picker = nullptr;
    int pickers_alive = 0;
    std::vector<Sender<EditorPresented>> presented;
    bool shape_fails = false;
    std::vector<AppliedShape> shapes;
    std::vector<SaveJob> saves;
    std::vector<RecognitionJob> recognitions;
    std::exception_ptr start_throws;  // what starting a worker throws, as a thread that cannot be made

    std::optional<NativeWindow> find_editor_window() const override { return window; }
    void hide_window_instantly() override { ++instant_hides; }
    void forget_window_textures() override { ++texture_forgets; }
    std::expected<void, std::string> copy_image(const RgbaBitmap& image, NativeWindow) override {
        // A failed copy adds nothing, so the list holds only images that reached the clipboard.
        if (clipboard_error) return std::unexpected(*clipboard_error);
        clipboard.push_back(image);
        return {};
    }
    std::unique_ptr<EditorDragOutline> create_drag_outline(NativeWindow) override {
        if (outline_fails) return nullptr;
        return std::make_unique<FakeOutline>(&outline_moves, &outlines_alive);
    }
    std::unique_ptr<ColorPicker> start_color_picker(NativeWindow, RepaintHandle) override {
        if (picker_fails) return nullptr;
        auto made = std::make_unique<FakePicker>(&pickers_alive);
        picker = made.get();
        return made;
    }
    void notify_when_presented(NativeWindow, Sender<EditorPresented> sender) override {
        presented.push_back(std::move(sender));
    }
    bool apply_window_shape(NativeWindow, const std::vector<RoundedRect>& shape, bool first, bool at_once,
                            bool) override {
        // A refused shape is not recorded, so the last entry is the last shape in force.
        if (shape_fails) return false;
        shapes.push_back({shape, first, at_once});
        return true;
    }
    void start_save(SaveJob job) override {
        // Throws before the job is stored: after a failed start the list has not grown, and the
        // job is destroyed with the call.
        if (start_throws) std::rethrow_exception(start_throws);
        saves.push_back(std::move(job));
    }
    void start_recognition(RecognitionJob job) override {
        if (start_throws) std::rethrow_exception(start_throws);
        recognitions.push_back(std::move(job));
    }
};

}  // namespace zelmot::test
