/*
 * Runs one save job on a worker thread and reports a single outcome. Quick save and save-as differ
 * only in how they find the path; both then encode the whole image in memory and hand the bytes to
 * an atomic file write. Expected errors travel as text and end up in SaveFailed, and the thread
 * body turns failures caught by its guard into the same outcome.
 */
#include "editor/window/editor_save.h"

#include "base/color_text.h"
#include "base/durable_file.h"
#include "base/image_codecs.h"
#include "base/platform.h"
#include "base/text_encoding.h"

namespace zelmot {

namespace {

constexpr std::string_view kPartSuffix = ".part";

std::expected<std::vector<uint8_t>, std::string> encode_screenshot(const std::filesystem::path& path,
                                                                  const RgbaBitmap& image) {
    const std::optional<ImageFormat> format = image_format_from_extension(path);
    // Checked before any file is touched, so an unsupported extension leaves the target as it was.
    if (!format) return std::unexpected("формат изображения не поддерживается");
    if (*format == ImageFormat::Jpeg) return encode_jpeg(image, kJpegQuality);  // alpha is dropped
    return encode_image(image, *format);
}

SaveOutcome quick_save(const SaveJob& job) {
    // The prefix is Cyrillic in UTF-8; on Windows a path built directly from a narrow string would
    // be read in the system code page and garble the name.
    const std::filesystem::path name = path_from_utf8(make_timestamped_file_name(kScreenshotPrefix, "png"));
    if (auto made = create_folders(job.folder); !made) return SaveFailed{made.error()};
    if (auto written = write_screenshot(job.folder / name, *job.image); !written) return SaveFailed{written.error()};
    return SaveSaved{};
}

SaveOutcome save_as(const SaveJob& job, const SaveDialog& dialog) {
    SaveDialogRequest request;
    request.start_folder = job.folder;
    request.file_name = make_timestamped_file_name(kScreenshotPrefix, "png");
    request.owner = job.owner;
    // Starts as a success holding no path, so a missing dialog ends as cancelled. The outer level
    // is the dialog's error and the inner one the user's choice, so they must be tested in that
    // order.
    std::expected<std::optional<std::filesystem::path>, std::string> chosen = std::nullopt;
    if (dialog) chosen = dialog(request);
    if (!chosen) return SaveFailed{chosen.error()};
    if (!*chosen) return SaveCancelled{};
    if (auto written = write_screenshot(save_as_path(std::move(**chosen)), *job.image); !written) {
        return SaveFailed{written.error()};
    }
    return SaveSaved{};
}

}  // namespace

std::filesystem::path save_as_path(std::filesystem::path chosen) {
    // Appends to the name itself, where /= would add a path component: "shot" becomes "shot.png",
    // and "shot.jpg" is kept.
    if (!chosen.has_extension()) chosen += ".png";
    return chosen;
}

std::expected<void, std::string> write_screenshot(const std::filesystem::path& path, const RgbaBitmap& image) {
    auto bytes = encode_screenshot(path, image);
    if (!bytes) return std::unexpected(bytes.error());
    std::filesystem::path part = path;
    // The suffix goes after the full name, as in "shot.png.part", so the temporary file sits in
    // the target's folder.
    part += kPartSuffix;
    return write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                 part);
}

void run_save_screenshot_thread(SaveJob job, const SaveDialog& dialog) {
    // Nothing may end the process from here; a report that cannot even be made is dropped.
    (void)worker_failure(
        [&] {
            SaveOutcome outcome;
            // This inner guard turns a failure in the save into an outcome, so a report is still
            // sent; the outer guard covers the reporting itself.
            if (const auto failed = worker_failure(
                    [&] { outcome = job.mode == SaveMode::SaveAs ? save_as(job, dialog) : quick_save(job); },
                    kWorkerInternalErrorText)) {
                outcome = SaveFailed{*failed};
            }
            job.image.reset();  // the editor's next edit then needs no copy
            (void)job.outcome_tx.send(std::move(outcome));  // nobody listening any more is fine
            // Comes after the send, so that the frame it triggers can already find the outcome.
            job.repaint.repaint_of(kEditorViewportId);
        },
        {});
}

}  // namespace zelmot
