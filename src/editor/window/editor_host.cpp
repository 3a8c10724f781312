/*
 * Carries out the editor's actions by changing one shared state and asking the platform for
 * whatever touches the system. Saving and recognition start alike: a channel is made, the job
 * takes the sender and a shared hold on the rendered image, and the receiver enters the state only
 * once the worker has started. A later poll takes the save outcome, which may close the editor or
 * leave a status text. A successful copy ends in the same close.
 */
#include "editor/window/editor_host.h"

#include <fmt/format.h>

#include "base/image_resize.h"
#include "editor/editor_document.h"
#include "editor/fast_blur.h"
#include "ocr/ocr_engine.h"

namespace zelmot {

// The window is hidden before anything it shows is dropped. save_rx is left in place, so until
// that outcome is taken start_saving_image refuses another save, even for a new document.
void close_editor(EditorShared& shared, EditorContext& context) {
    context.platform.hide_window_instantly();
    shared.presented_tx.reset();  // the selection overlay stops waiting
    shared.drag_outline.reset();
    shared.color_picker.reset();
    context.platform.forget_window_textures();
    shared.document.reset();
    shared.recognition_rx.reset();  // a result still coming is discarded
    shared.recognized_text.reset();  // which closes the text-recognition window
    context.repaint.repaint();
}

bool copy_image_and_close_editor(EditorShared& shared, EditorContext& context) {
    if (!shared.document) return false;
    const NativeWindow owner = context.platform.find_editor_window().value_or(nullptr);
    // Closing has to wait for success, because it drops the document that holds the image.
    if (auto copied = context.platform.copy_image(*shared.document->rendered, owner); !copied) {
        shared.status = fmt::format("Не удалось скопировать: {}", copied.error());
        return false;
    }
    close_editor(shared, context);
    return true;
}

namespace {

// The one place a save outcome reaches the editor: from the worker, or from a start that failed.
bool apply_save_outcome(EditorShared& shared, EditorContext& context, const SaveOutcome& outcome) {
    if (std::holds_alternative<SaveSaved>(outcome)) {
        // What was drawn since the save began is not in the file: the editor stays for it.
        const EditorDocument* doc = shared.document.get();
        // A save begun at generation 7 leaves the editor open if the document is now at 8, or
        // still at 7 with an edit under way. With no document left there is nothing to lose, and
        // the close goes ahead.
        if (doc && (doc->generation != shared.save_generation || has_edit_under_way(*doc))) {
            shared.status.clear();
            return false;
        }
        close_editor(shared, context);
        return true;
    }
    if (const auto* failed = std::get_if<SaveFailed>(&outcome)) {
        shared.status = fmt::format("Не удалось сохранить: {}", failed->text);
    }
    // An outcome that is neither saved nor failed ends here with the status unchanged.
    return false;
}

// The text is set to empty rather than reset: a reset would close the recognition window, which is
// where the failure is shown.
void show_recognition_failure(EditorShared& shared, std::string_view text) {
    shared.recognition_rx.reset();
    shared.recognized_text = std::string();
    shared.recognition_status = recognition_unavailable_text(text);
}

}  // namespace

void start_saving_image(EditorShared& shared, EditorContext& context, SaveMode mode) {
    if (!shared.document || shared.save_rx) return;
    std::optional<Receiver<SaveOutcome>> started;
    const std::optional<std::string> failed = worker_failure(
        [&] {
            auto [tx, rx] = make_channel<SaveOutcome>();
            SaveJob job;
            job.outcome_tx = std::move(tx);
            job.folder = shared.settings.screenshot_dir;
            job.image = shared.document->rendered.share();  // not copied: the next edit draws into a copy
            job.repaint = context.repaint;
            job.mode = mode;
            job.owner = context.platform.find_editor_window().value_or(nullptr);
            context.platform.start_save(std::move(job));
            // Reached only when the start did not throw; otherwise save_rx stays empty.
            started = std::move(rx);
        },
        kWorkerStartFailedText);
    if (failed) {
        apply_save_outcome(shared, context, SaveFailed{*failed});
        return;
    }
    shared.save_rx = std::move(started);
    // Taken together with the image handed to the worker, so apply_save_outcome can tell whether
    // the document has moved on.
    shared.save_generation = shared.document->generation;
}

void start_ocr_from_editor(EditorShared& shared, EditorContext& context) {
    if (!shared.document || shared.recognition_rx) return;
    // Only this entry returns to the language in the settings; start_ocr uses whatever the state
    // already holds.
    shared.recognition_language = shared.settings.ocr_language;
    start_ocr(shared, context);
    context.repaint.repaint_of(kEditorViewportId);
}

void start_ocr(EditorShared& shared, EditorContext& context) {
    if (!shared.document) return;
    std::optional<Receiver<OcrOutcome>> started;
    const std::optional<std::string> failed = worker_failure(
        [&] {
            auto [tx, rx] = make_channel<OcrOutcome>();
            RecognitionJob job;
            job.outcome_tx = std::move(tx);
            job.image = shared.document->rendered.share();
            job.language = shared.recognition_language;
            job.repaint = context.repaint;
            context.platform.start_recognition(std::move(job));
            started = std::move(rx);
        },
        kWorkerStartFailedText);
    if (failed) {
        show_recognition_failure(shared, *failed);
        return;
    }
    shared.recognition_rx = std::move(started);  // an older one is dropped with its result
    shared.recognized_text = std::string();
    shared.recognition_status = "Распознавание текста…";
}

bool take_save_outcome(EditorShared& shared, EditorContext& context) {
    if (!shared.save_rx) return false;
    auto got = shared.save_rx->try_recv();
    // A worker gone without a word counts as still running.
    if (!got.has_value()) return false;
    // Cleared before the outcome is acted on, so a new save can start whatever it was.
    shared.save_rx.reset();
    return apply_save_outcome(shared, context, *got.value);
}

void update_window_shape(EditorShared& shared, EditorContext& context, std::vector<RoundedRect> shape,
                         bool composed) {
    if (shape == shared.window_shape) return;
    const std::optional<NativeWindow> window = context.platform.find_editor_window();
    if (!window) return;
    // An empty stored shape means that none has been applied yet.
    const bool first = shared.window_shape.empty();
    // Until the window is known to be on screen nothing waits for composed frames.
    const bool at_once = shared.presented_tx.has_value();
    if (!context.platform.apply_window_shape(*window, shape, first, at_once, composed)) return;
    // Stored only after the platform accepted it: the early returns keep the old value, so the
    // comparison at the top differs again on the next call.
    shared.window_shape = std::move(shape);
    context.repaint.repaint_of(kEditorViewportId);
}

void start_eyedropper(EditorShared& shared, EditorContext& context) {
    if (shared.color_picker) return;
    std::unique_ptr<ColorPicker> picker;
    if (const auto owner = context.platform.find_editor_window()) {
        picker = context.platform.start_color_picker(*owner, context.repaint);
    }
    // A missing editor window and a picker that would not open both end here with the same
    // message.
    if (!picker) {
        shared.status = "Не удалось открыть пипетку";
        return;
    }
    shared.color_picker = std::move(picker);
    shared.status.clear();
}

RgbaBitmap make_backdrop_image(const RgbaBitmap& capture) {
    constexpr int32_t kShrink = 8;
    constexpr float kBlurSigma = 1.65f;
    if (capture.empty()) return {};
    // Division rounds down, and the extra pixel keeps a side below 8 from becoming 0: 1920 x 1080
    // gives 240 x 135, 1920 x 5 gives 240 x 1.
    const int32_t w = capture.width / kShrink + (capture.width < kShrink ? 1 : 0);
    const int32_t h = capture.height / kShrink + (capture.height < kShrink ? 1 : 0);
    RgbaBitmap backdrop = resize_triangle(capture, w, h);
    fast_gaussian_blur(backdrop, kBlurSigma);
    return backdrop;
}

void run_ocr_thread(RecognitionJob job, const TextRecognizer& recognize) {
    // Nothing may end the process from here; a report that cannot even be made is dropped.
    (void)worker_failure(
        [&] {
            // This preset failure is what gets sent when there is no recognizer to call.
            OcrOutcome outcome = OcrFailed{"Распознавание текста недоступно"};
            // The inner guard turns a throw during recognition into an outcome that is still sent;
            // the outer one covers the sending itself.
            if (const auto failed = worker_failure(
                    [&] {
                        // Recognition prepares its image in place: it gets a copy of its own.
                        if (recognize) outcome = recognize(RgbaBitmap(*job.image), job.language);
                    },
                    kWorkerInternalErrorText)) {
                outcome = OcrFailed{recognition_unavailable_text(*failed)};
            }
            // The worker gives up its hold on the shared pixels before the outcome can be seen.
            job.image.reset();
            (void)job.outcome_tx.send(std::move(outcome));  // nobody listening any more is fine
            // Woken after the send, so the window finds the outcome when it redraws.
            job.repaint.repaint_of(kOcrViewportId);
        },
        {});
}

}  // namespace zelmot
