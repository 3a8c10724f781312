// The editor's state shared by the per-frame logic and the editor and text-recognition
// windows, all on the main thread, behind one mutex.
#pragma once

#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/editor_presented.h"
#include "base/geometry.h"
#include "chrome/window_region.h"
#include "color_picker/color_picker.h"
#include "editor/tool_settings.h"
#include "ocr/ocr_outcome.h"
#include "base/channel.h"
#include "base/owned_window.h"
#include "settings/settings.h"

namespace zelmot {

struct EditorDocument;  // the editor's image being annotated (src/editor)
using DocumentPtr = std::shared_ptr<EditorDocument>;

struct PinRequest {};

enum class SaveMode : uint32_t { QuickSave = 0, SaveAs = 1 };

struct SaveSaved {};
struct SaveCancelled {};
struct SaveFailed {
    std::string text;
};
using SaveOutcome = std::variant<SaveSaved, SaveCancelled, SaveFailed>;

// The drag outline of a frame drag as the editor keeps it; dropping it destroys its window.
class EditorDragOutline : public OwnedWindow {
public:
    // Places and shows it over the rectangle (virtual-desktop pixels).
    virtual void move_to(const ScreenRect& rect) = 0;
};

struct EditorShared {
    DocumentPtr document;  // null while the editor is closed
    Sender<PinRequest> pin_request_tx;
    std::optional<Sender<EditorPresented>> presented_tx;
    std::optional<Receiver<OcrOutcome>> recognition_rx;
    std::optional<Receiver<SaveOutcome>> save_rx;
    uint64_t save_generation = 0;  // the document's `generation` that the running save writes
    std::vector<RoundedRect> window_shape;
    Settings settings;
    std::string status;
    std::string recognition_language;
    std::string recognition_status;
    std::optional<EditorSettingsUpdate> settings_update;
    std::optional<std::string> recognized_text;
    std::unique_ptr<EditorDragOutline> drag_outline;
    std::unique_ptr<ColorPicker> color_picker;  // polled once per frame while open
    bool just_opened = false;

    ~EditorShared() {
        // Release order: the document, the drag outline, the colour picker, the pending
        // presented sender, then the rest.
        document.reset();
        drag_outline.reset();
        color_picker.reset();
        presented_tx.reset();
    }
};

// The editor's lock. The main thread never takes it twice: a Win32 call made inside the
// locked frame that ran another frame (a modal loop, a message sent back into the host)
// would. Debug builds assert that instead of deadlocking.
class EditorMutex {
public:
    void lock() {
#ifndef NDEBUG
        assert(owner_.load() != std::this_thread::get_id() && "the editor's lock is taken again on its own thread");
#endif
        mutex_.lock();
#ifndef NDEBUG
        owner_.store(std::this_thread::get_id());
#endif
    }
    void unlock() {
#ifndef NDEBUG
        owner_.store(std::thread::id());
#endif
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
#ifndef NDEBUG
    std::atomic<std::thread::id> owner_{};
#endif
};

// The record and its lock, as AppState and the window callbacks share it.
struct EditorSharedBox {
    EditorMutex mutex;
    EditorShared state;
};
using SharedEditor = std::shared_ptr<EditorSharedBox>;

}  // namespace zelmot
