// The editor's own actions on its shared state, on the main thread under the editor's lock:
// closing, copying to the clipboard, starting the save and recognition workers, and taking
// their outcomes and the colour picker's. Platform-free: what they need of the system (the
// native window, the clipboard, overlay windows, threads) goes through EditorPlatform.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/editor_presented.h"
#include "base/error_text.h"
#include "base/native_window.h"
#include "base/repaint.h"
#include "base/rgba_bitmap.h"
#include "editor/window/editor_shared.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

inline constexpr std::string_view kEditorViewportId = "screenshot-editor";
// The editor window's title, by which its native window is also found.
inline constexpr char kEditorTitle[] = "Zelmot — редактор";
inline constexpr std::string_view kOcrViewportId = "ocr";

// What a save worker owns: nothing of the editor, only copies and its channel end.
struct SaveJob {
    Sender<SaveOutcome> outcome_tx;
    std::filesystem::path folder;             // the save folder setting
    std::shared_ptr<const RgbaBitmap> image;  // the rendered image as it was asked for; edits never reach it
    RepaintHandle repaint;                    // wakes the editor window
    SaveMode mode = SaveMode::QuickSave;
    NativeWindow owner = nullptr;  // the save dialog's owner, the editor window
};

// What a recognition worker owns.
struct RecognitionJob {
    Sender<OcrOutcome> outcome_tx;
    std::shared_ptr<const RgbaBitmap> image;  // as for the save; the worker copies it, since recognition changes its input
    std::string language;                     // empty: the Windows language
    RepaintHandle repaint;                    // wakes the text-recognition window
};

// What the user reads, inside the worker's own failure text, when a worker cannot be started
// or its body throws: the program's words, never a library's. Out of memory is told as such.
inline constexpr const char* kWorkerStartFailedText = "фоновая задача не запустилась";
inline constexpr const char* kWorkerInternalErrorText = "внутренняя ошибка программы";

// Runs `work`, the start of a worker or its body; whatever it throws comes back as the text
// above (`otherwise` for anything but out of memory), nothing when it finished.
template <typename Work>
std::optional<std::string> worker_failure(Work&& work, std::string_view otherwise) {
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::string(kOutOfMemoryText);
    } catch (...) {
        return std::string(otherwise);
    }
}

// The editor's native window as the application finds it (by its title) and hides it; main
// thread. Implemented in src/main, whose window operations include these.
class EditorWindowOps {
public:
    virtual ~EditorWindowOps() = default;
    // The editor window of this process, by its title.
    virtual std::optional<NativeWindow> find_editor_window() const = 0;
    // Hides a visible editor window without animation and waits for the compositor.
    virtual void hide_window_instantly() = 0;
};

// The system as the editor window sees it; main thread.
class EditorPlatform {
public:
    virtual ~EditorPlatform() = default;
    // The editor's native window, none while it does not exist yet.
    virtual std::optional<NativeWindow> find_editor_window() const = 0;
    // Hides a visible editor window at once, without animation.
    virtual void hide_window_instantly() = 0;
    // Drops the GPU copies the window made of its document (image, preview, glass backdrop).
    virtual void forget_window_textures() = 0;
    // The image as a device-independent bitmap and as "PNG".
    virtual std::expected<void, std::string> copy_image(const RgbaBitmap& image, NativeWindow owner) = 0;
    // None when the outline window cannot be made.
    virtual std::unique_ptr<EditorDragOutline> create_drag_outline(NativeWindow owner) = 0;
    // None when the picker cannot open; `repaint` wakes the editor once it has an outcome.
    virtual std::unique_ptr<ColorPicker> start_color_picker(NativeWindow owner, RepaintHandle repaint) = 0;
    // Sends the window on `sender` once it is composed on screen (the sender is taken over).
    virtual void notify_when_presented(NativeWindow window, Sender<EditorPresented> sender) = 0;
    // Shapes the window to the union of `shape` (physical pixels). `first` prepares the
    // window for regions (`composed`: it presents through a composition swap chain);
    // `at_once` applies without waiting for composed frames. False: nothing was applied.
    virtual bool apply_window_shape(NativeWindow window, const std::vector<RoundedRect>& shape, bool first,
                                    bool at_once, bool composed) = 0;
    // Runs the job on a thread of its own, not joined; throws when no thread can be started.
    virtual void start_save(SaveJob job) = 0;
    virtual void start_recognition(RecognitionJob job) = 0;
};

// What the actions need besides the shared state.
struct EditorContext {
    EditorPlatform& platform;
    RepaintHandle repaint;
};

// What the editor and text-recognition windows' callbacks get each frame.
struct EditorWindowInput {
    SharedEditor editor;
    EditorPlatform* platform = nullptr;  // the application's, alive as long as it runs
    RepaintHandle repaint;               // of the application
};

// Hides the window, drops the presented sender, the drag outline, the colour picker, the
// window's textures, the document and a running recognition. A running save still reports.
void close_editor(EditorShared& shared, EditorContext& context);

// True when the rendered image went to the clipboard and the editor closed; on failure the
// status says why and the editor stays. Nothing without a document.
bool copy_image_and_close_editor(EditorShared& shared, EditorContext& context);

// Nothing without a document or while a save runs. A save that cannot be started is reported
// at once as a failed one, and the next request may start another.
void start_saving_image(EditorShared& shared, EditorContext& context, SaveMode mode);

// Nothing without a document or while a recognition runs; takes the language setting.
void start_ocr_from_editor(EditorShared& shared, EditorContext& context);
// Starts a recognition in `recognition_language`, replacing a running one, and opens the
// text-recognition window; one that cannot be started shows there as a failed one.
void start_ocr(EditorShared& shared, EditorContext& context);

// The save worker's outcome, when one arrived: true when it closed the editor. A saved file
// closes it only when the document is still what the save wrote; otherwise the editor stays
// open for the next save.
bool take_save_outcome(EditorShared& shared, EditorContext& context);

// The window's shape (physical pixels, sorted) applied when it differs from the one applied
// last for this document; retried next frame while the window is missing or refuses it.
void update_window_shape(EditorShared& shared, EditorContext& context, std::vector<RoundedRect> shape,
                         bool composed);

// The eyedropper: opens the screen colour picker unless it is open.
void start_eyedropper(EditorShared& shared, EditorContext& context);

// The glass panels' backdrop of a screenshot: the whole capture at an eighth of its size
// (a side below 8 keeps one pixel more), triangle-filtered, then blurred with sigma 1.65.
RgbaBitmap make_backdrop_image(const RgbaBitmap& capture);

// The recognition worker's body; it sends one outcome whatever happens.
void run_ocr_thread(RecognitionJob job, const TextRecognizer& recognize);

}  // namespace zelmot
