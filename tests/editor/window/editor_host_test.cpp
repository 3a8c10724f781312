#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <random>
#include <system_error>
#include <regex>

#include "support/editor_fakes.h"
#include "base/editor_presented.h"
#include "base/image_codecs.h"
#include "base/image_resize.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "editor/editor_document.h"
#include "editor/fast_blur.h"
#include "editor/window/editor_save.h"
#include "support/test_support.h"

// The reference: the resizer called plainly, as the backdrop was first made.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace zelmot {
namespace {

using test::FakeEditorPlatform;
using test::FakeRepaints;
using test::kEditorWindow;

// An image whose every pixel differs, with an alpha channel.
RgbaBitmap gradient(int32_t w, int32_t h) {
    RgbaBitmap image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) image.set(x, y, {uint8_t(x * 7), uint8_t(y * 11), uint8_t(x + y), uint8_t(128 + x)});
    }
    return image;
}

DocumentPtr document_of(RgbaBitmap image) {
    test::ScopedEnv no_fonts("WINDIR", std::nullopt);
    auto doc = make_document_from_file(std::move(image));
    EXPECT_TRUE(doc) << doc.error();
    return std::make_shared<EditorDocument>(std::move(*doc));
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The shared state with a document, on a fake platform.
struct Editor {
    Editor() {
        platform.window = kEditorWindow;
        shared.document = document_of(gradient(6, 4));
        shared.settings = make_default_settings();
    }
    FakeEditorPlatform platform;
    std::shared_ptr<FakeRepaints> repaints = std::make_shared<FakeRepaints>();
    EditorContext context{platform, RepaintHandle(repaints)};
    EditorShared shared;
};

TEST(EditorClose, DropsEverythingButARunningSave) {
    Editor e;
    e.shared.color_picker = e.platform.start_color_picker(kEditorWindow, {});
    e.shared.drag_outline = e.platform.create_drag_outline(kEditorWindow);
    auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
    e.shared.presented_tx = std::move(presented_tx);
    auto [ocr_tx, ocr_rx] = make_channel<OcrOutcome>();
    e.shared.recognition_rx = std::move(ocr_rx);
    e.shared.recognized_text = "строка";
    auto [save_tx, save_rx] = make_channel<SaveOutcome>();
    e.shared.save_rx = std::move(save_rx);

    close_editor(e.shared, e.context);
    EXPECT_EQ(e.platform.instant_hides, 1);
    EXPECT_TRUE(presented_rx.try_recv().closed()) << "the overlay stops waiting";
    EXPECT_EQ(e.platform.outlines_alive, 0);
    EXPECT_EQ(e.platform.pickers_alive, 0);
    EXPECT_EQ(e.platform.texture_forgets, 1);
    EXPECT_FALSE(e.shared.document);
    EXPECT_FALSE(ocr_tx.send(OcrText{"поздно", "Русский"})) << "a running recognition's result is discarded";
    EXPECT_FALSE(e.shared.recognized_text) << "the text-recognition window closes";
    ASSERT_TRUE(e.shared.save_rx) << "a running save still reports";
    EXPECT_TRUE(save_tx.send(SaveSaved{}));
    EXPECT_TRUE(e.repaints->has("root"));
}

TEST(EditorCopy, ClosesOnSuccessAndStaysWithTheReasonOnFailure) {
    Editor e;
    e.platform.clipboard_error = "буфер занят другой программой";
    EXPECT_FALSE(copy_image_and_close_editor(e.shared, e.context));
    EXPECT_TRUE(e.shared.document);
    EXPECT_EQ(e.shared.status, "Не удалось скопировать: буфер занят другой программой");
    EXPECT_EQ(e.platform.instant_hides, 0);

    e.platform.clipboard_error.reset();
    const RgbaBitmap rendered = *e.shared.document->rendered;
    EXPECT_TRUE(copy_image_and_close_editor(e.shared, e.context));
    ASSERT_EQ(e.platform.clipboard.size(), 1u);
    EXPECT_EQ(e.platform.clipboard[0], rendered);
    EXPECT_FALSE(e.shared.document);

    // Nothing to copy: nothing happens.
    EXPECT_FALSE(copy_image_and_close_editor(e.shared, e.context));
    EXPECT_EQ(e.platform.clipboard.size(), 1u);
    EXPECT_EQ(e.platform.instant_hides, 1);
}

TEST(EditorSave, OneSaveAtATimeAndItsOutcomes) {
    Editor e;
    e.shared.settings.screenshot_dir = "D:/Снимки";
    start_saving_image(e.shared, e.context, SaveMode::QuickSave);
    start_saving_image(e.shared, e.context, SaveMode::SaveAs);  // refused: one runs
    ASSERT_EQ(e.platform.saves.size(), 1u);
    SaveJob& job = e.platform.saves[0];
    EXPECT_EQ(job.mode, SaveMode::QuickSave);
    EXPECT_EQ(job.folder, std::filesystem::path("D:/Снимки"));
    EXPECT_EQ(job.image.get(), &*e.shared.document->rendered) << "handed over, not copied";
    EXPECT_EQ(job.owner, kEditorWindow);

    // A worker gone without a word counts as still running.
    EXPECT_FALSE(take_save_outcome(e.shared, e.context));
    EXPECT_TRUE(e.shared.save_rx);

    struct Case {
        SaveOutcome outcome;
        bool closes;
        std::string status;
    } cases[] = {
        {SaveCancelled{}, false, ""},
        {SaveFailed{"диск заполнен"}, false, "Не удалось сохранить: диск заполнен"},
        {SaveSaved{}, true, ""},
    };
    for (Case& c : cases) {
        e.shared.save_rx.reset();
        e.shared.status.clear();
        start_saving_image(e.shared, e.context, SaveMode::SaveAs);
        ASSERT_TRUE(e.platform.saves.back().outcome_tx.send(std::move(c.outcome)));
        EXPECT_EQ(take_save_outcome(e.shared, e.context), c.closes);
        EXPECT_EQ(e.shared.status, c.status);
        EXPECT_FALSE(e.shared.save_rx);
        EXPECT_EQ(e.shared.document == nullptr, c.closes);
    }
    start_saving_image(e.shared, e.context, SaveMode::QuickSave);  // no document: nothing
    EXPECT_EQ(e.platform.saves.size(), 4u);
}

// A filled box drawn into the document as the canvas commits it.
void draw_box(EditorDocument& doc) {
    doc.tool = Tool::FilledRectangle;
    doc.stroke = {{1, 1}, {3, 2}};
    commit_stroke(doc);
}

TEST(EditorSave, SavedClosesOnlyWhatTheFileHolds) {
    struct Case {
        const char* name;
        void (*meanwhile)(EditorDocument&);
        bool closes;
    } cases[] = {
        {"unchanged", [](EditorDocument&) {}, true},
        {"a box drawn", draw_box, false},
        {"a stroke under way", [](EditorDocument& d) { d.stroke = {{0, 0}, {2, 2}}; }, false},
        {"text typed, not yet placed", [](EditorDocument& d) { d.text_edit.open = true, d.text_buffer = "надпись"; }, false},
    };
    for (const Case& c : cases) {
        Editor e;
        e.shared.status = "Не удалось сохранить: диск заполнен";
        start_saving_image(e.shared, e.context, SaveMode::QuickSave);
        ASSERT_EQ(e.platform.saves.size(), 1u);
        c.meanwhile(*e.shared.document);
        ASSERT_TRUE(e.platform.saves[0].outcome_tx.send(SaveSaved{}));
        EXPECT_EQ(take_save_outcome(e.shared, e.context), c.closes) << c.name;
        EXPECT_EQ(e.shared.document == nullptr, c.closes) << c.name;
        EXPECT_FALSE(e.shared.save_rx) << c.name;
        if (c.closes) continue;
        EXPECT_EQ(e.shared.status, "") << c.name << ": the pill shows the image size again";
        EXPECT_EQ(e.platform.instant_hides, 0) << c.name;

        // The next save writes the rest, and its outcome closes the editor.
        e.shared.document->stroke.clear();
        e.shared.document->text_edit.open = false;
        start_saving_image(e.shared, e.context, SaveMode::QuickSave);
        ASSERT_EQ(e.platform.saves.size(), 2u) << c.name;
        EXPECT_EQ(*e.platform.saves[1].image, *e.shared.document->rendered) << c.name;
        ASSERT_TRUE(e.platform.saves[1].outcome_tx.send(SaveSaved{}));
        EXPECT_TRUE(take_save_outcome(e.shared, e.context)) << c.name;
    }
}

TEST(EditorSave, AnEditAfterTheRequestNeverReachesTheFileBeingWritten) {
    test::TempDir dir;
    Editor e;
    e.shared.settings.screenshot_dir = dir.path();
    const RgbaBitmap asked = *e.shared.document->rendered;
    start_saving_image(e.shared, e.context, SaveMode::QuickSave);
    ASSERT_EQ(e.platform.saves.size(), 1u);

    // Drawn into the image in place, while the worker has not written yet.
    draw_box(*e.shared.document);
    const RgbaBitmap drawn = *e.shared.document->rendered;
    ASSERT_NE(drawn, asked);

    run_save_screenshot_thread(std::move(e.platform.saves[0]), nullptr);
    const auto names = files_in(dir.path());
    ASSERT_EQ(names.size(), 1u);
    auto written = read_image_file(dir.path() / names[0]);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, asked);
    EXPECT_EQ(*e.shared.document->rendered, drawn) << "the editor keeps the edit";
}

// Starting a worker throws as a thread that cannot be made does, or as an allocation.
struct StartFailure {
    const char* name;
    std::exception_ptr thrown;
    const char* text;
};
const StartFailure kStartFailures[] = {
    {"no thread", std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
     "фоновая задача не запустилась"},
    {"no memory", std::make_exception_ptr(std::bad_alloc()), "недостаточно памяти"},
};

TEST(EditorWorkers, ASaveThatCannotStartIsAFailureAndTheNextOneStarts) {
    for (const StartFailure& f : kStartFailures) {
        Editor e;
        e.platform.start_throws = f.thrown;
        start_saving_image(e.shared, e.context, SaveMode::QuickSave);
        EXPECT_EQ(e.shared.status, std::string("Не удалось сохранить: ") + f.text) << f.name;
        EXPECT_TRUE(e.shared.document) << f.name;
        EXPECT_FALSE(e.shared.save_rx) << f.name << ": nothing waits for a worker that never ran";

        e.platform.start_throws = nullptr;
        start_saving_image(e.shared, e.context, SaveMode::QuickSave);
        EXPECT_EQ(e.platform.saves.size(), 1u) << f.name;
        EXPECT_TRUE(e.shared.save_rx) << f.name;
    }
}

TEST(EditorWorkers, ARecognitionThatCannotStartShowsInItsWindowAndTheNextOneStarts) {
    for (const StartFailure& f : kStartFailures) {
        Editor e;
        e.platform.start_throws = f.thrown;
        start_ocr_from_editor(e.shared, e.context);
        EXPECT_EQ(e.shared.recognition_status, std::string("Распознавание Windows недоступно: ") + f.text) << f.name;
        EXPECT_EQ(e.shared.recognized_text, std::optional<std::string>("")) << f.name << ": the window shows it";
        EXPECT_FALSE(e.shared.recognition_rx) << f.name;
        EXPECT_TRUE(e.shared.document) << f.name;

        e.platform.start_throws = nullptr;
        start_ocr_from_editor(e.shared, e.context);
        EXPECT_EQ(e.platform.recognitions.size(), 1u) << f.name;
        EXPECT_EQ(e.shared.recognition_status, "Распознавание текста…") << f.name;
    }
}

// What a worker's body may throw, and the words the user reads for it.
struct BodyFailure {
    const char* name;
    std::exception_ptr thrown;
    const char* text;
};
const BodyFailure kBodyFailures[] = {
    {"no memory", std::make_exception_ptr(std::bad_alloc()), "недостаточно памяти"},
    {"a library's error",
     std::make_exception_ptr(std::filesystem::filesystem_error("Cannot convert character sequence",
                                                               std::make_error_code(std::errc::illegal_byte_sequence))),
     "внутренняя ошибка программы"},
    {"anything else", std::make_exception_ptr(42), "внутренняя ошибка программы"},
};

TEST(EditorWorkers, ASaveWhoseBodyThrowsReportsItAndTheEditorStaysUsable) {
    for (const BodyFailure& f : kBodyFailures) {
        Editor e;
        start_saving_image(e.shared, e.context, SaveMode::SaveAs);
        ASSERT_EQ(e.platform.saves.size(), 1u);
        auto repaints = std::make_shared<FakeRepaints>();
        SaveJob job = std::move(e.platform.saves[0]);
        job.repaint = RepaintHandle(repaints);
        run_save_screenshot_thread(std::move(job), [&](const SaveDialogRequest&)
                                       -> std::expected<std::optional<std::filesystem::path>, std::string> {
            std::rethrow_exception(f.thrown);
        });
        EXPECT_TRUE(repaints->has("screenshot-editor")) << f.name;
        EXPECT_FALSE(take_save_outcome(e.shared, e.context)) << f.name;
        EXPECT_EQ(e.shared.status, std::string("Не удалось сохранить: ") + f.text) << f.name;
        EXPECT_TRUE(e.shared.document) << f.name;
        start_saving_image(e.shared, e.context, SaveMode::QuickSave);
        EXPECT_EQ(e.platform.saves.size(), 2u) << f.name << ": the next save starts";
    }
}

TEST(EditorWorkers, ARecognitionWhoseBodyThrowsReportsItInTheWindowsWords) {
    for (const BodyFailure& f : kBodyFailures) {
        auto [tx, rx] = make_channel<OcrOutcome>();
        auto repaints = std::make_shared<FakeRepaints>();
        RecognitionJob job{std::move(tx), std::make_shared<const RgbaBitmap>(gradient(3, 2)), "", RepaintHandle(repaints)};
        run_ocr_thread(std::move(job), [&](RgbaBitmap, std::string_view) -> OcrOutcome { std::rethrow_exception(f.thrown); });
        auto got = rx.try_recv();
        ASSERT_TRUE(got.has_value()) << f.name;
        ASSERT_TRUE(std::holds_alternative<OcrFailed>(*got.value)) << f.name;
        EXPECT_EQ(std::get<OcrFailed>(*got.value).text, std::string("Распознавание Windows недоступно: ") + f.text) << f.name;
        EXPECT_TRUE(repaints->has("ocr")) << f.name;
    }
}

TEST(EditorRecognition, TheEditorStartsOneAndTheWindowReplacesIt) {
    Editor e;
    e.shared.settings.ocr_language = "ru-RU";
    start_ocr_from_editor(e.shared, e.context);
    start_ocr_from_editor(e.shared, e.context);  // Ctrl+Shift+T twice: one recognition
    ASSERT_EQ(e.platform.recognitions.size(), 1u);
    EXPECT_EQ(e.platform.recognitions[0].language, "ru-RU");
    EXPECT_EQ(e.shared.recognition_language, "ru-RU");
    EXPECT_EQ(e.shared.recognized_text, std::optional<std::string>(""));
    EXPECT_EQ(e.shared.recognition_status, "Распознавание текста…");

    // The window's "Распознать" in another language starts another; the first is discarded.
    e.shared.recognition_language = "en-US";
    start_ocr(e.shared, e.context);
    ASSERT_EQ(e.platform.recognitions.size(), 2u);
    EXPECT_EQ(e.platform.recognitions[1].language, "en-US");
    EXPECT_FALSE(e.platform.recognitions[0].outcome_tx.send(OcrText{"старое", "Русский"}));
    EXPECT_TRUE(e.platform.recognitions[1].outcome_tx.send(OcrText{"new", "English"}));

    // The worker's body sends what the recogniser read and wakes the window.
    auto [tx, rx] = make_channel<OcrOutcome>();
    RecognitionJob job{std::move(tx), std::make_shared<const RgbaBitmap>(gradient(3, 2)), "en-US", RepaintHandle(e.repaints)};
    run_ocr_thread(std::move(job), [](RgbaBitmap image, std::string_view tag) -> OcrOutcome {
        return OcrText{std::to_string(image.width) + " " + std::string(tag), "English"};
    });
    auto got = rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::get<OcrText>(*got.value).text, "3 en-US");
    EXPECT_TRUE(e.repaints->has("ocr"));
}

TEST(EditorEyedropper, OpensOnceAndSaysWhenItCannot) {
    Editor e;
    e.shared.status = "старая ошибка";
    start_eyedropper(e.shared, e.context);
    EXPECT_EQ(e.platform.pickers_alive, 1);
    EXPECT_TRUE(e.shared.status.empty());
    start_eyedropper(e.shared, e.context);
    EXPECT_EQ(e.platform.pickers_alive, 1) << "one picker at a time";

    for (bool no_window : {true, false}) {
        Editor f;
        if (no_window) f.platform.window.reset(); else f.platform.picker_fails = true;
        start_eyedropper(f.shared, f.context);
        EXPECT_EQ(f.shared.status, "Не удалось открыть пипетку");
        EXPECT_FALSE(f.shared.color_picker);
    }
}

TEST(EditorShapeUpdate, AppliedOnceWhenTheWindowExistsAndTheShapeChanged) {
    Editor e;
    const std::vector<RoundedRect> a = {{0, 0, 10, 10, 0}}, b = {{0, 0, 12, 10, 0}};
    e.platform.window.reset();
    update_window_shape(e.shared, e.context, a, true);
    EXPECT_TRUE(e.platform.shapes.empty()) << "no window yet: tried again next frame";
    EXPECT_TRUE(e.shared.window_shape.empty());

    e.platform.window = kEditorWindow;
    auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
    e.shared.presented_tx = std::move(presented_tx);
    update_window_shape(e.shared, e.context, a, true);
    update_window_shape(e.shared, e.context, a, true);  // unchanged: nothing
    ASSERT_EQ(e.platform.shapes.size(), 1u);
    EXPECT_TRUE(e.platform.shapes[0].first);
    EXPECT_TRUE(e.platform.shapes[0].at_once) << "before the window is presented";
    EXPECT_EQ(e.shared.window_shape, a);

    e.shared.presented_tx.reset();
    e.platform.shape_fails = true;
    update_window_shape(e.shared, e.context, b, true);
    EXPECT_EQ(e.shared.window_shape, a) << "a refused shape leaves the old one";
    e.platform.shape_fails = false;
    update_window_shape(e.shared, e.context, b, true);
    ASSERT_EQ(e.platform.shapes.size(), 2u);
    EXPECT_FALSE(e.platform.shapes[1].first);
    EXPECT_FALSE(e.platform.shapes[1].at_once);
    EXPECT_EQ(e.shared.window_shape, b);
}

TEST(GlassBackdrop, AnEighthOfTheCaptureAndSmallSidesKeepAPixel) {
    struct Case {
        int32_t w, h, bw, bh;
    } cases[] = {{3840, 2160, 480, 270}, {17, 8, 2, 1}, {7, 3, 1, 1}, {8, 9, 1, 1}, {1, 100, 1, 12}};
    for (const Case& c : cases) {
        const RgbaBitmap backdrop = make_backdrop_image(RgbaBitmap(c.w, c.h, {30, 60, 90, 255}));
        EXPECT_EQ(backdrop.width, c.bw) << c.w;
        EXPECT_EQ(backdrop.height, c.bh) << c.h;
        // An even colour stays that colour through the filter and the blur.
        EXPECT_EQ(backdrop.at(0, 0), (Rgba8{30, 60, 90, 255})) << c.w;
    }
    // A sharp edge is softened.
    RgbaBitmap halves(64, 64, {0, 0, 0, 255});
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 32; x < 64; ++x) halves.set(x, y, {255, 255, 255, 255});
    }
    const RgbaBitmap soft = make_backdrop_image(halves);
    EXPECT_GT(soft.at(3, 4).r, 0);
    EXPECT_LT(soft.at(4, 4).r, 255);
}

// Noise: every rounding and both ends of the byte range show.
RgbaBitmap noise(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    RgbaBitmap image(w, h);
    for (uint8_t& b : image.pixels) b = uint8_t(rng());
    return image;
}

RgbaBitmap plain_triangle(const RgbaBitmap& source, int32_t w, int32_t h) {
    RgbaBitmap out(w, h);
    EXPECT_TRUE(stbir_resize_uint8_generic(source.pixels.data(), source.width, source.height, int(source.stride()),
                                           out.pixels.data(), w, h, int(out.stride()), 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                           STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr));
    return out;
}

TEST(GlassBackdrop, SameBytesAsThePlainResizeAndBlur) {
    struct Case {
        int32_t w, h;
    } cases[] = {{1, 1}, {7, 5}, {3, 200}, {200, 6}, {8, 8}, {9, 15}, {17, 23}, {255, 129}, {1001, 67}, {1921, 1083}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const RgbaBitmap capture = noise(c.w, c.h, seed++);
        const int32_t bw = c.w / 8 + (c.w < 8 ? 1 : 0), bh = c.h / 8 + (c.h < 8 ? 1 : 0);
        RgbaBitmap want = plain_triangle(capture, bw, bh);
        fast_gaussian_blur(want, 1.65f);
        EXPECT_EQ(make_backdrop_image(capture).pixels, want.pixels) << c.w << " x " << c.h;
    }
    // Other shrinks of the triangle filter, one side kept, and enlarging (the resizer's own way).
    struct Resize {
        int32_t w, h, to_w, to_h;
    } resizes[] = {{37, 29, 36, 29}, {640, 480, 213, 157}, {99, 1, 10, 1}, {300, 200, 299, 7}, {20, 30, 41, 30}, {5, 5, 9, 2}};
    for (const Resize& r : resizes) {
        const RgbaBitmap source = noise(r.w, r.h, seed++);
        EXPECT_EQ(resize_triangle(source, r.to_w, r.to_h).pixels, plain_triangle(source, r.to_w, r.to_h).pixels)
            << r.w << " x " << r.h << " to " << r.to_w << " x " << r.to_h;
    }
}

// --- the save worker -----------------------------------------------------------------------

struct SaveRun {
    SaveOutcome outcome;
    std::optional<SaveDialogRequest> asked;
};

SaveRun run_save(const std::filesystem::path& folder, SaveMode mode,
                 std::expected<std::optional<std::filesystem::path>, std::string> chosen = std::nullopt,
                 RgbaBitmap image = gradient(20, 10)) {
    auto [tx, rx] = make_channel<SaveOutcome>();
    auto repaints = std::make_shared<FakeRepaints>();
    SaveJob job{std::move(tx), folder, std::make_shared<const RgbaBitmap>(std::move(image)), RepaintHandle(repaints), mode,
                kEditorWindow};
    SaveRun run;
    run_save_screenshot_thread(std::move(job), [&](const SaveDialogRequest& request) {
        run.asked = request;
        return chosen;
    });
    auto got = rx.try_recv();
    EXPECT_TRUE(got.has_value());
    EXPECT_TRUE(repaints->has("screenshot-editor"));
    if (got.has_value()) run.outcome = std::move(*got.value);
    return run;
}

TEST(SaveWorker, QuickSaveCreatesTheFolderAndWritesATimestampedPng) {
    test::TempDir dir;
    const std::filesystem::path folder = dir.path() / path_from_utf8("Мои снимки") / "2024";
    const SaveRun run = run_save(folder, SaveMode::QuickSave);
    ASSERT_TRUE(std::holds_alternative<SaveSaved>(run.outcome))
        << std::get<SaveFailed>(run.outcome).text;
    EXPECT_FALSE(run.asked) << "no dialog";
    const auto names = files_in(folder);
    ASSERT_EQ(names.size(), 1u) << "no part file is left beside it";
    const std::string name = path_to_display(names[0]);
    EXPECT_TRUE(std::regex_match(name, std::regex("Скриншот-[0-9]{13}\\.png"))) << name;
    auto read = read_image_file(folder / names[0]);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, gradient(20, 10));
}

TEST(SaveWorker, SaveAsFollowsTheChosenNamesExtension) {
    test::TempDir dir;
    struct Case {
        const char* chosen;
        const char* written;  // null: nothing written
        const char* failure;  // the start of the failure text, null for success
    } cases[] = {
        {"shot", "shot.png", nullptr},
        {"shot.PNG", "shot.PNG", nullptr},
        {"shot.JPG", "shot.JPG", nullptr},
        {"shot.jpeg", "shot.jpeg", nullptr},
        {"shot.bmp", "shot.bmp", nullptr},
        {"small.ico", "small.ico", nullptr},
        {"shot.txt", nullptr, "формат изображения не поддерживается"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path chosen = dir.path() / c.chosen;
        const SaveRun run = run_save(dir.path(), SaveMode::SaveAs, chosen);
        ASSERT_TRUE(run.asked);
        EXPECT_EQ(run.asked->start_folder, dir.path());
        EXPECT_EQ(run.asked->owner, kEditorWindow);
        EXPECT_TRUE(std::regex_match(run.asked->file_name, std::regex("Скриншот-[0-9]{13}\\.png")));
        if (c.failure) {
            ASSERT_TRUE(std::holds_alternative<SaveFailed>(run.outcome)) << c.chosen;
            EXPECT_EQ(std::get<SaveFailed>(run.outcome).text, c.failure);
            EXPECT_FALSE(std::filesystem::exists(chosen));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SaveSaved>(run.outcome)) << c.chosen;
        auto read = read_image_file(dir.path() / c.written);
        ASSERT_TRUE(read) << c.chosen << ": " << read.error();
        EXPECT_EQ(read->width, 20);
        const bool jpeg = std::string_view(c.written).ends_with("PG") || std::string_view(c.written).ends_with("jpeg");
        if (jpeg) {
            EXPECT_EQ(read->at(3, 3).a, 255) << "JPEG has no alpha";
        } else {
            EXPECT_EQ(*read, gradient(20, 10)) << c.chosen;
        }
    }
    // The ICO writer's own limit: a clear error, no file.
    const SaveRun big = run_save(dir.path(), SaveMode::SaveAs, dir.path() / "big.ico", gradient(257, 4));
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(big.outcome));
    EXPECT_EQ(std::get<SaveFailed>(big.outcome).text, "значок больше 256 × 256");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "big.ico"));
}

TEST(SaveWorker, AnExtensionTheSystemCannotSpellIsAnUnknownFormat) {
    test::TempDir dir;
#ifdef _WIN32
    const std::filesystem::path chosen = dir.path() / std::wstring(L"shot.\xD800");  // an unpaired surrogate
#else
    const std::filesystem::path chosen = dir.path() / "shot.\xff";  // not UTF-8
#endif
    const SaveRun run = run_save(dir.path(), SaveMode::SaveAs, chosen);
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(run.outcome));
    EXPECT_EQ(std::get<SaveFailed>(run.outcome).text, "формат изображения не поддерживается");
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(SaveWorker, ACancelledDialogWritesNothingAndADialogThatCannotShowIsAFailure) {
    test::TempDir dir;
    const SaveRun run = run_save(dir.path(), SaveMode::SaveAs, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<SaveCancelled>(run.outcome));
    const SaveRun broken = run_save(dir.path(), SaveMode::SaveAs, std::unexpected("Класс не зарегистрирован (0x80040154)"));
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(broken.outcome)) << "not reported as a cancel";
    EXPECT_EQ(std::get<SaveFailed>(broken.outcome).text, "Класс не зарегистрирован (0x80040154)");
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(SaveWorker, AFailedWriteLeavesThePreviousFileAndNoPartFile) {
    test::TempDir dir;
    // A folder the move cannot replace stands where the file goes.
    const std::filesystem::path target = dir.path() / "shot.png";
    std::filesystem::create_directories(target / "keep");
    auto failed = write_screenshot(target, gradient(4, 4));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(std::filesystem::is_directory(target / "keep"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.png.part"));

    // A previous file stays whole when the new one cannot be written beside it.
    const std::filesystem::path kept = dir.path() / "kept.png";
    ASSERT_TRUE(write_screenshot(kept, gradient(4, 4)));
    std::filesystem::create_directories(dir.path() / "kept.png.part" / "x");
    EXPECT_FALSE(write_screenshot(kept, gradient(8, 8)));
    auto read = read_image_file(kept);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, gradient(4, 4));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "kept.png.part")) << "not ours to remove";

    // A save folder that cannot be made (a file stands in its way) is reported.
    ASSERT_TRUE(write_whole_file(dir.path() / "file", "x"));
    const SaveRun run = run_save(dir.path() / "file" / "sub", SaveMode::QuickSave);
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(run.outcome));
    EXPECT_FALSE(std::get<SaveFailed>(run.outcome).text.empty());
}

TEST(SaveWorker, AnEmptyFolderSettingSavesIntoTheCurrentFolder) {
    test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const SaveRun run = run_save({}, SaveMode::QuickSave);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::holds_alternative<SaveSaved>(run.outcome));
    EXPECT_EQ(files_in(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace zelmot
