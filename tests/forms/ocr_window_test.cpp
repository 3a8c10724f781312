// The text-recognition window: the outcome of a recognition as status and text, the
// language box, "Распознать" and "Скопировать текст" in the running and finished states, and
// every way of closing, which drops a running recognition's late outcome.
#include "forms/ocr_window_gui.h"

#include <gtest/gtest.h>

#include "chrome/look_kit.h"
#include "support/form_probes.h"
#include "forms/form_style_gui.h"
#include "forms/ocr_window.h"
#include "base/platform.h"

namespace zelmot {
namespace {

using test::centre;
using test::HeadlessTextures;
using test::HeadlessWindow;

// The editor's recognition fields, as the window's callback hands them over.
struct Fields {
    // Has a value exactly while a recognition counts as running. Taking the outcome or closing the
    // window resets it, so the tests read has_value() as the running flag.
    std::optional<Receiver<OcrOutcome>> recognition_rx;
    std::string recognition_status;
    std::string recognition_language;
    // Three states matter here: no value after closing, an empty string while a recognition runs
    // or when it found nothing, and otherwise the text in the box.
    std::optional<std::string> recognized_text;
    std::string editor_status = "1280 × 800";

    // The state refers to these members instead of copying them. That is why a test can hand a
    // local state to a call and then check the outcome in Fields, which has to outlive the state.
    OcrWindowState state() {
        return {recognition_rx, recognition_status, recognition_language, recognized_text, editor_status};
    }
    // A recognition just started, as the editor starts it.
    Sender<OcrOutcome> start() {
        // Assigning the new receiver destroys the one from an earlier start, so a sender kept from
        // that start can no longer deliver. The text becomes an empty string, not no value,
        // because a running recognition already shows an empty text box.
        auto [tx, rx] = make_channel<OcrOutcome>();
        recognition_rx = std::move(rx);
        recognition_status = kRecognitionRunningText;
        recognized_text = std::string();
        // tx is a structured binding, which the language does not move implicitly on return, so
        // the move has to be spelled out.
        return std::move(tx);
    }
};

TEST(OcrWindowState, OutcomeOfARecognition) {
    struct Case {
        const char* what;
        OcrOutcome outcome;
        std::string status;
        std::string text;
        bool editor_status_cleared;
    };
    // A text counts as not found when it holds nothing but blanks, Unicode ones such as U+00A0 and
    // U+3000 included. The check does not trim what is kept: "  indented\n" comes through with its
    // spaces and line feed. A blank result is stored as an empty string, and only a found text
    // clears the editor's status line.
    const Case cases[] = {
        {"text", OcrText{"Zelmot распознаёт текст\nA line", "русский"}, "Готово · русский",
         "Zelmot распознаёт текст\nA line", true},
        {"kept untrimmed", OcrText{"  indented\n", "English"}, "Готово · English", "  indented\n", true},
        {"blanks and line feeds", OcrText{" \n\t \n", "English"}, "Текст не найден · English", "", false},
        {"Unicode blanks", OcrText{"\u00A0\u3000\u2003", "русский"}, "Текст не найден · русский", "", false},
        {"nothing", OcrText{"", "English"}, "Текст не найден · English", "", false},
        {"an error, unchanged", OcrFailed{"Язык de-DE недоступен для OCR."}, "Язык de-DE недоступен для OCR.", "", false},
    };
    for (const Case& c : cases) {
        Fields fields;
        Sender<OcrOutcome> tx = fields.start();
        // The outcome is in the channel before it is asked for, so a single call must pick it up;
        // nothing here waits or polls.
        ASSERT_TRUE(tx.send(c.outcome));
        OcrWindowState state = fields.state();
        take_recognition_outcome(state);
        EXPECT_FALSE(fields.recognition_rx.has_value()) << c.what << ": the recognition counts as finished";
        EXPECT_EQ(fields.recognition_status, c.status) << c.what;
        // Comparing with an engaged optional tells an empty text from no text. After " \n\t \n"
        // the field must hold "", since no value would mean a closed window.
        EXPECT_EQ(fields.recognized_text, std::optional<std::string>(c.text)) << c.what;
        EXPECT_EQ(fields.editor_status.empty(), c.editor_status_cleared) << c.what;
    }
}

TEST(OcrWindowState, NoMessageOrAClosedChannelChangesNothing) {
    Fields fields;
    // Held in an optional so that the test can destroy the sender halfway, while the receiver
    // stays in Fields.
    std::optional<Sender<OcrOutcome>> tx = fields.start();
    OcrWindowState state = fields.state();
    take_recognition_outcome(state);
    EXPECT_TRUE(fields.recognition_rx.has_value());
    EXPECT_EQ(fields.recognition_status, kRecognitionRunningText);

    tx.reset();  // a worker that ended without sending
    // A closed channel is treated like an empty one: the receiver stays, so the window goes on
    // showing the recognition as running instead of inventing an error.
    take_recognition_outcome(state);
    EXPECT_TRUE(fields.recognition_rx.has_value()) << "still running";
    EXPECT_EQ(fields.recognition_status, kRecognitionRunningText);
    EXPECT_EQ(fields.recognized_text, std::optional<std::string>(""));
}

TEST(OcrWindowState, ClosingDropsTheLateOutcome) {
    Fields fields;
    Sender<OcrOutcome> tx = fields.start();
    OcrWindowState state = fields.state();
    // Closing destroys the receiver, and that alone makes the worker's later send return false.
    // The worker is not told in any other way.
    close_ocr_window(state);
    EXPECT_FALSE(fields.recognized_text.has_value());
    EXPECT_FALSE(fields.recognition_rx.has_value());
    EXPECT_FALSE(tx.send(OcrText{"late", "English"})) << "nobody receives it";
}

TEST(OcrWindowState, ClosedLanguageBoxNames) {
    // Only the exact tags are translated. "ru" is not matched as a prefix of "ru-RU" and is shown
    // as stored, like "de-DE"; an empty tag stands for the language of Windows.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Язык Windows"}, {"ru-RU", "Русский"}, {"en-US", "Английский"}, {"de-DE", "de-DE"}, {"ru", "ru"}};
    for (const auto& [tag, shown] : cases) EXPECT_EQ(ocr_window_language_name(tag), shown) << tag;
}

constexpr int kWidth = 570, kHeight = 420;

// Runs the real window callback without a screen. Buttons and boxes are found by fill colour and
// width in what the last frame drew, so a test must run a frame before it looks for a shape.
// Clicks the window reports are only counted; nothing here starts a recognition in answer to one.
class OcrWindow : public ::testing::Test {
protected:
    // The state is rebuilt from fields in each frame, so whatever a test changes between frames is
    // seen by the next one. The counters add up over all frames, the ones run inside the click and
    // key helpers included.
    std::function<void()> body() {
        return [this] {
            OcrWindowState state = fields.state();
            const OcrWindowClicks clicks = show_ocr_window(state, close_requested);
            closes += clicks.close ? 1 : 0;
            recognitions += clicks.recognize ? 1 : 0;
        };
    }
    void frame() { window.frame(body()); }
    void click(ImVec2 at) { test::click_at(window, body(), at); }
    std::vector<ImRect> shapes(ImU32 fill) { return test::filled_shapes_anywhere(window.context(), fill); }
    // The fill tells primary from secondary and the width tells buttons of one kind apart, within
    // 0.01 for float rounding. Width 110 matches two secondary buttons, which callers separate by
    // height on the window.
    std::vector<ImRect> pills(bool primary, float width) {
        std::vector<ImRect> all = shapes(primary ? primary_fill : secondary_fill);
        std::erase_if(all, [&](const ImRect& r) { return std::abs(r.GetWidth() - width) > 0.01f; });
        return all;
    }
    // Field frames top to bottom: the language box, then the text box while there is text.
    std::vector<ImRect> fields_drawn() { return shapes(to_straight_u32(kFieldsDark.frame)); }
    void choose_row(int row) { test::choose_list_row(window, body(), row); }
    std::string clipboard() {
        // ImGui's clipboard calls work on the current context, so this window's context has to be
        // selected first. The text pointer can be null, which is returned as an empty string.
        ImGui::SetCurrentContext(window.context());
        const char* text = ImGui::GetClipboardText();
        return text ? text : "";
    }
    void set_clipboard(const char* text) {
        ImGui::SetCurrentContext(window.context());
        ImGui::SetClipboardText(text);
    }
    void type(const char* utf8) {
        ImGui::SetCurrentContext(window.context());
        // This only queues the characters. The frame that follows hands them to the box that has
        // the keyboard, so a test must click into it first.
        ImGui::GetIO().AddInputCharactersUTF8(utf8);
        frame();
    }

    HeadlessTextures textures;
    // Both fills are measured by drawing a sample button in the dark look, the look the window
    // below is created with. textures has to be declared before them and before the window,
    // because members are initialised in that order.
    ImU32 primary_fill = test::fill_of(textures, true, [] { show_pill_button("x", true, 50); });
    ImU32 secondary_fill = test::fill_of(textures, true, [] { show_pill_button("x", false, 50); });
    HeadlessWindow window{textures, kWidth, kHeight, true, 1.0f, "ocr"};
    Fields fields;
    bool close_requested = false;
    int closes = 0, recognitions = 0;
};

TEST_F(OcrWindow, RunningThenFinished) {
    Sender<OcrOutcome> tx = fields.start();
    frame();
    const std::vector<ImRect> recognize = pills(false, 110);
    ASSERT_EQ(recognize.size(), 2u) << "«Закрыть» and «Распознать»";
    // The two buttons share fill and width, and the order in which they were drawn is not relied
    // on: the lower one is in the footer, which starts no higher than 420 - 70 = 350.
    const ImRect close = recognize[0].Min.y > recognize[1].Min.y ? recognize[0] : recognize[1];
    const ImRect again = recognize[0].Min.y > recognize[1].Min.y ? recognize[1] : recognize[0];
    EXPECT_GT(close.Min.y, kHeight - 70) << "«Закрыть» in the footer";
    const std::vector<ImRect> copy = pills(true, 150);
    ASSERT_EQ(copy.size(), 1u) << "«Скопировать текст»";
    EXPECT_GT(copy[0].Min.x, close.Max.x) << "right of «Закрыть»";
    ASSERT_EQ(fields_drawn().size(), 2u) << "the language box and the empty text box";

    // A known text in the clipboard makes a click that copies nothing visible: "before" must still
    // be there afterwards.
    set_clipboard("before");
    click(centre(again));
    click(centre(copy[0]));
    EXPECT_EQ(recognitions, 0) << "«Распознать» is disabled while a recognition runs";
    EXPECT_EQ(clipboard(), "before") << "«Скопировать текст» is disabled without text";

    ASSERT_TRUE(tx.send(OcrText{"Zelmot распознаёт текст\nA line in English", "русский"}));
    // This frame takes the outcome from the channel. The rectangles found while the recognition
    // ran are used again below, so both buttons have to keep their place when it ends.
    frame();
    EXPECT_EQ(fields.recognition_status, "Готово · русский");
    EXPECT_FALSE(fields.recognition_rx.has_value());
    click(centre(copy[0]));
    EXPECT_EQ(clipboard(), "Zelmot распознаёт текст\nA line in English");
    click(centre(again));
    EXPECT_EQ(recognitions, 1);
    EXPECT_EQ(closes, 0);
}

TEST_F(OcrWindow, ABlankResultLeavesCopyingDisabled) {
    Sender<OcrOutcome> tx = fields.start();
    // The three blanks are stored as an empty text, which leaves the copy button as disabled as it
    // was during the recognition.
    ASSERT_TRUE(tx.send(OcrText{" \n ", "English"}));
    frame();
    EXPECT_EQ(fields.recognition_status, "Текст не найден · English");
    set_clipboard("before");
    click(centre(pills(true, 150).at(0)));
    EXPECT_EQ(clipboard(), "before");
}

TEST_F(OcrWindow, EditedTextIsWhatIsCopied) {
    // Text without a receiver is the finished state, set up here without going through a channel.
    fields.recognized_text = "Привет";
    frame();
    const std::vector<ImRect> boxes = fields_drawn();
    ASSERT_EQ(boxes.size(), 2u);
    click(ImVec2(boxes[1].Max.x - 10, boxes[1].Max.y - 10));  // below the text: the end
    type(", мир");
    // Typing is written back through the state into the field, and that field is what the copy
    // button reads.
    EXPECT_EQ(fields.recognized_text, std::optional<std::string>("Привет, мир"));
    click(centre(pills(true, 150).at(0)));
    EXPECT_EQ(clipboard(), "Привет, мир");
}

// The toolkit edits its own copy of the box it has the keyboard in: a result arriving while
// the user is in the empty box must still be shown, kept, copied, and edited from there.
TEST_F(OcrWindow, AResultArrivingWhileTheUserIsInTheBoxIsShownAndCopied) {
    const char* const kText = "Zelmot распознаёт текст\nA line in English";
    // What the box shows, inside its frame, with the pointer away from it.
    auto box_pixels = [](HeadlessWindow& w, const ImRect& box) {
        // The crop leaves out 2 pixels on each side, so the frame itself, which may look different
        // around a box with the keyboard, does not take part in the comparison.
        return sub_image(w.render(), int32_t(box.Min.x) + 2, int32_t(box.Min.y) + 2, int32_t(box.GetWidth()) - 4,
                         int32_t(box.GetHeight()) - 4);
    };
    Sender<OcrOutcome> tx = fields.start();
    frame();
    const std::vector<ImRect> boxes = fields_drawn();
    ASSERT_EQ(boxes.size(), 2u);
    const ImRect box = boxes[1];
    click(centre(box));
    ASSERT_TRUE(tx.send(OcrText{kText, "русский"}));
    // The first frame takes the outcome; the second catches a result that survives only the frame
    // it arrived in and is then overwritten from the box's own copy.
    frame();
    frame();
    EXPECT_EQ(fields.recognition_status, "Готово · русский");
    EXPECT_EQ(fields.recognized_text, std::optional<std::string>(kText)) << "the box's empty copy was written back";

    // The same result in a window nobody clicked into.
    HeadlessWindow untouched{textures, kWidth, kHeight, true, 1.0f, "ocr"};
    Fields finished;
    Sender<OcrOutcome> finished_tx = finished.start();
    ASSERT_TRUE(finished_tx.send(OcrText{kText, "русский"}));
    auto finished_body = [&] {
        OcrWindowState state = finished.state();
        show_ocr_window(state, false);
    };
    untouched.frame(finished_body);
    untouched.frame(finished_body);
    EXPECT_TRUE(box_pixels(window, box) == box_pixels(untouched, box)) << "the box does not show the result";

    set_clipboard("before");
    click(centre(pills(true, 150).at(0)));
    EXPECT_EQ(clipboard(), kText) << "«Скопировать текст» copies what the box shows";

    click(ImVec2(box.Max.x - 10, box.Max.y - 10));  // below the text: the end
    type("!");
    EXPECT_EQ(fields.recognized_text, std::optional<std::string>(std::string(kText) + "!")) << "editing goes on from the result";
}

TEST_F(OcrWindow, TheLanguageBoxChangesOnlyTheNextRecognitionsTag) {
    struct Case {
        std::string before;
        int row;
        std::string after;
    };
    // Row 0 is the language of Windows, row 1 Russian, row 2 English. The last case starts from a
    // tag that is not in the list and must still be replaceable: row 0 turns "de-DE" into an empty
    // tag.
    const Case cases[] = {{"", 2, "en-US"}, {"en-US", 1, "ru-RU"}, {"de-DE", 0, ""}};
    fields.recognized_text = "x";
    for (const Case& c : cases) {
        fields.recognition_language = c.before;
        frame();
        click(centre(fields_drawn().at(0)));
        choose_row(c.row);
        EXPECT_EQ(fields.recognition_language, c.after) << c.before;
    }
    EXPECT_EQ(recognitions, 0) << "choosing does not recognise";
}

TEST_F(OcrWindow, EveryWayOfClosingClosesAtOnceAndDropsTheRecognition) {
    enum class Way { CloseButton, Escape, WindowClose };
    for (Way way : {Way::CloseButton, Way::Escape, Way::WindowClose}) {
        // The previous way of closing left neither text nor receiver, so each round starts a new
        // recognition in the same window.
        Sender<OcrOutcome> tx = fields.start();
        closes = 0;
        frame();
        switch (way) {
        case Way::CloseButton: {
            const std::vector<ImRect> secondary = pills(false, 110);
            click(centre(secondary[0].Min.y > secondary[1].Min.y ? secondary[0] : secondary[1]));
            break;
        }
        case Way::Escape:
            test::press_key(window, body(), ImGuiKey_Escape);
            break;
        case Way::WindowClose:
            // Raised for one frame only. Left on, it would close the window again in the frames
            // that follow and spoil the count.
            close_requested = true;
            frame();
            close_requested = false;
            break;
        }
        // Exactly one, since a close reported in two frames would reach the caller twice.
        EXPECT_EQ(closes, 1) << int(way);
        EXPECT_FALSE(fields.recognized_text.has_value()) << int(way);
        EXPECT_FALSE(fields.recognition_rx.has_value()) << int(way);
        EXPECT_FALSE(tx.send(OcrText{"late", "English"})) << int(way) << ": the late outcome is dropped";
    }
}

TEST_F(OcrWindow, AClosedWindowDrawsNothingButTheFooter) {
    fields.recognized_text = "x";
    close_requested = true;
    // The text is still there when this frame begins, yet neither field is drawn: the close
    // request takes effect before the content, not a frame later.
    frame();
    EXPECT_TRUE(fields_drawn().empty()) << "no card, no text box";
}

TEST_F(OcrWindow, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    struct Look {
        const char* suffix;
        std::optional<OcrOutcome> outcome;  // none: still running
    };
    const Look looks[] = {
        {"-running", std::nullopt},
        {"-done", OcrText{"Zelmot распознаёт текст\nA line in English", "русский"}},
        {"-error", OcrFailed{"Язык ru-RU недоступен для OCR. Установите для него распознавание текста в языковых "
                             "параметрах Windows."}},
    };
    for (bool dark : {false, true}) {
        for (const Look& look : looks) {
            window.set_dark(dark);
            // start() resets the status and text left by the previous look, and tx lives until the
            // end of the round, so the running picture is taken with an open channel.
            Sender<OcrOutcome> tx = fields.start();
            if (look.outcome) tx.send(*look.outcome);
            for (int i = 0; i < 3; ++i) frame();
            // For example, the dark look with a text gives "ocr-dark-done.png".
            const std::string name = std::string("ocr-") + (dark ? "dark" : "light") + look.suffix + ".png";
            EXPECT_TRUE(test::write_png_file((*dir / name).string(), window.render()));
        }
    }
}

}  // namespace
}  // namespace zelmot
