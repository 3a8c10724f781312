/*
 * Checks the two ways of starting a capture from outside the window: pressing both mouse buttons
 * and pressing a global hotkey. The chord loop gets its button reads, its firing and its sleep as
 * functions, so a table of polls can drive it on the test's thread without real input or waiting.
 * Hotkey texts are parsed into modifiers, a key and a registration id. A hotkey press then becomes
 * a command in a channel, followed by a repaint, unless a capture is already running.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/hotkey.h"
#include "main/mouse_chord.h"
#include "settings/settings.h"

namespace zelmot {
namespace {

// ---- Two-button chord -------------------------------------------------------------------

// One poll: the buttons and the two flags as the thread reads them.
struct Poll {
    bool left, right;
    bool enabled = true;
    bool busy = false;
};

// The polls are played one after another, and a poll's index stands for its moment in time.
struct ChordCase {
    const char* name;
    std::vector<Poll> polls;
    std::vector<size_t> fires;  // indices of the polls that send a screenshot
};

constexpr Poll up{false, false}, L{true, false}, R{false, true}, LR{true, true};

// Changes and returns its own copy, so the shared constants above stay as they are. busy() works
// in the same way.
Poll quiet(Poll p) { return p.enabled = false, p; }
Poll busy(Poll p) { return p.busy = true, p; }

TEST(MouseChord, FiresOncePerChordOverEventSequences) {
    // The chord is armed once both buttons are seen up, and spent when both are down. In the first
    // row poll 0 arms it and poll 2 fires; letting go of the right button alone doesn't rearm it,
    // so polls 5 and 6 stay silent. A chord suppressed by quiet mode or a busy capture is spent as
    // well.
    const std::vector<ChordCase> cases = {
        {"left held, right pressed", {up, L, LR, LR, L, LR, LR}, {2}},
        {"right first, then left", {up, R, LR}, {2}},
        {"both pressed in one poll", {up, LR}, {1}},
        {"both held from the start never seen released", {LR, LR, L, LR}, {}},
        {"releasing both rearms", {up, LR, up, LR, L, up, L, LR}, {1, 3, 7}},
        {"releasing only the left does not rearm", {up, LR, R, LR, R, up, LR}, {1, 6}},
        {"releasing only the right does not rearm", {up, LR, L, LR}, {1}},
        {"left alone never fires", {up, L, L, up, L}, {}},
        {"quiet mode sends nothing and disarms", {up, quiet(LR), LR, up, LR}, {4}},
        {"quiet mode switched off while held waits for release", {quiet(up), quiet(LR), LR, LR, up, LR}, {5}},
        {"armed in quiet mode, chord after switching on", {quiet(up), quiet(L), LR}, {2}},
        {"busy capture sends nothing and disarms", {up, busy(LR), LR, up, LR}, {4}},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        MouseChordLoop loop;
        size_t poll = 0;
        std::vector<size_t> fired;
        std::vector<std::chrono::milliseconds> sleeps;
        // The flags are set here, together with the buttons, so that each poll sees its own row.
        // This relies on the loop reading the buttons before it looks at the flags.
        loop.read_buttons = [&] {
            const Poll& p = c.polls[poll];
            loop.enabled.set(p.enabled);
            loop.capture_busy.set(p.busy);
            return MouseButtonsDown{p.left, p.right};
        };
        loop.fire = [&] { fired.push_back(poll); };
        // The sleep ends a poll: it moves on to the next row and sets stop after the last one.
        // Without that the loop would run on and read past the end of the table.
        loop.sleep = [&](std::chrono::milliseconds d) {
            sleeps.push_back(d);
            if (++poll == c.polls.size()) loop.stop.set(true);
        };
        run_mouse_chord_loop(loop);
        EXPECT_EQ(fired, c.fires);
        // Must hold before the loop below, which uses the positions of the sleeps as indices into
        // the polls.
        ASSERT_EQ(sleeps.size(), c.polls.size());
        for (size_t i = 0; i < sleeps.size(); ++i) {
            // The interval depends on the enabled flag alone; a busy capture doesn't slow the
            // polling.
            EXPECT_EQ(sleeps[i], c.polls[i].enabled ? kChordPollActive : kChordPollQuiet) << "poll " << i;
        }
    }
}

TEST(MouseChord, StopSetBeforeStartPollsNothing) {
    MouseChordLoop loop;
    // The loop has to test stop before its first read, not only after a sleep.
    loop.stop.set(true);
    int reads = 0;
    loop.read_buttons = [&] { return ++reads, MouseButtonsDown{}; };
    loop.fire = [] {};
    loop.sleep = [](std::chrono::milliseconds) {};
    run_mouse_chord_loop(loop);
    EXPECT_EQ(reads, 0);
}

// ---- Hotkey combinations ------------------------------------------------------------------

TEST(HotkeyCombo, ParsesOfferedCombinationsAndCommonSpellings) {
    struct Case {
        const char* text;
        uint32_t modifiers;
        uint32_t key;
    };
    // Case and spaces around the parts don't matter, a repeated modifier counts once, and super,
    // win and meta all mean the same one. A key without modifiers is accepted too.
    const Case cases[] = {
        {"alt+printscreen", kHotkeyAlt, 0x2C},
        {"ctrl+alt+printscreen", kHotkeyCtrl | kHotkeyAlt, 0x2C},
        {"ctrl+shift+s", kHotkeyCtrl | kHotkeyShift, 'S'},
        {"printscreen", 0, 0x2C},
        {" Alt + PrintScreen ", kHotkeyAlt, 0x2C},
        {"CONTROL+Shift+S", kHotkeyCtrl | kHotkeyShift, 'S'},
        {"super+f12", kHotkeyWin, 0x7B},
        {"win+F1", kHotkeyWin, 0x70},
        {"shift+f24", kHotkeyShift, 0x87},
        {"alt+alt+7", kHotkeyAlt, '7'},
        {"meta+space", kHotkeyWin, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto combo = parse_hotkey_combo(c.text);
        ASSERT_TRUE(combo.has_value()) << combo.error();
        EXPECT_EQ(combo->modifiers, c.modifiers);
        EXPECT_EQ(combo->key, c.key);
        // Registration identifiers of applications stay below 0xC000.
        EXPECT_GT(combo->id, 0u);
        EXPECT_LT(combo->id, 0xC000u);
    }
    // The two combinations differ only in Ctrl, so the id must depend on the modifiers and not
    // just on the key.
    EXPECT_NE(parse_hotkey_combo("alt+printscreen")->id, parse_hotkey_combo("ctrl+alt+printscreen")->id);
}

TEST(HotkeyCombo, RejectsMalformedTexts) {
    // These cover empty parts, modifiers without a key, two keys, unknown names, function keys
    // outside F1 to F24, trailing characters as in "f1x", and a modifier placed after a key.
    for (const char* text : {"", "+", "alt+", "+s", "alt++s", "ctrl+alt", "a+b", "alt+foo", "f0", "f25", "f1x",
                             "ctrl+ä", "ctrl+s+alt+p"}) {
        SCOPED_TRACE(text);
        auto combo = parse_hotkey_combo(text);
        EXPECT_FALSE(combo.has_value());
        if (!combo) {
            EXPECT_FALSE(combo.error().empty());
        }
    }
}

class CountingRepaint : public RepaintTarget {
public:
    int count = 0;
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++count; }
};

TEST(GlobalHotkey, PressesStartCapturesOnlyWhenIdle) {
    struct Case {
        bool pressed, busy, sends;
    };
    // Of the four combinations of pressed and busy, only a press while idle sends. A release is
    // ignored, so holding and letting go gives one capture.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "pressed " << c.pressed << " busy " << c.busy);
        auto [tx, rx] = make_channel<AppCommand>();
        auto target = std::make_shared<CountingRepaint>();
        handle_hotkey_event({7, c.pressed}, tx, SharedFlag(c.busy), RepaintHandle(target));
        auto got = rx.try_recv();
        EXPECT_EQ(got.has_value(), c.sends);
        if (got.has_value()) {
            EXPECT_EQ(*got.value, command(AppCommandTag::CaptureScreenshot));
        }
        EXPECT_EQ(rx.try_recv().has_value(), false) << "one press, one command";
        // The repaint goes with the command: an ignored event leaves the count at zero.
        EXPECT_EQ(target->count, c.sends ? 1 : 0);
    }
}

}  // namespace
}  // namespace zelmot
