/*
 * Checks how settings are turned into JSON and back, and how they are stored in and read from
 * their file. The fixture points LOCALAPPDATA and USERPROFILE into a temporary folder, so saving
 * and loading work on files that belong to the test. The tests then compare the raw bytes a save
 * left behind, or plant bytes of their own and look at what a load makes of them. The rules for
 * the JSON text are tested on the parser directly, without a file. A load answers unusable content
 * with the defaults, while a save reports its error and keeps the earlier file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/platform.h"
#include "base/text_encoding.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

namespace fs = std::filesystem;

// value() throws when the file cannot be read, which fails the test at that point.
std::string read_bytes(const fs::path& p) { return read_whole_file(p).value(); }

// Creates the folders first, since a planted file may come before any save. A failed assertion
// leaves only this helper; the calling test goes on.
void write_bytes(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(write_whole_file(p, bytes).has_value());
}

// Every test gets its own LOCALAPPDATA with Cyrillic letters and a fixed USERPROFILE.
class SettingsFileTest : public ::testing::Test {
protected:
    // The order of these members matters: the paths are built from the folder, and the variables
    // are set from the paths.
    test::TempDir root{path_from_utf8("настройки")};
    fs::path local = root.path() / path_from_utf8("Локальные данные");
    fs::path profile = root.path() / path_from_utf8("Пользователь");
    test::ScopedEnv local_env{"LOCALAPPDATA", local};
    test::ScopedEnv profile_env{"USERPROFILE", profile};

    // Spelled out by hand instead of asking the program, so that the program's own path can be
    // checked against it. The legacy path below differs only in the name of the last folder.
    fs::path current() const { return local / "Bramlex" / "Zelmotik" / "settings.json"; }
    fs::path legacy() const { return local / "Bramlex" / "Zelmot" / "settings.json"; }
};

TEST_F(SettingsFileTest, DefaultsAndPaths) {
    Settings s = make_default_settings();
    EXPECT_EQ(s.screenshot_dir, profile / "Desktop");
    EXPECT_EQ(s.theme, "auto");
    EXPECT_EQ(s.click_highlight_color, "#FFEB3B");
    EXPECT_EQ(s.line_width, 3u);
    EXPECT_EQ(s.arrow_style, "Обычная");
    EXPECT_EQ(s.screenshot_hotkey_combo, "alt+printscreen");
    EXPECT_TRUE(s.ocr_language.empty());
    EXPECT_EQ(get_settings_base_folder(), local / "Bramlex");
    EXPECT_EQ(get_settings_file_path(), current());
    {
        // Overrides the fixture's value with an absent variable for this block only; the temporary
        // folder then takes the profile's place.
        test::ScopedEnv no_profile("USERPROFILE", std::nullopt);
        EXPECT_EQ(make_default_settings().screenshot_dir, temp_folder() / "Desktop");
    }
    test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(get_settings_base_folder(), temp_folder() / "Bramlex");
}

TEST_F(SettingsFileTest, DefaultFileHasTheExactBytes) {
    Settings s = make_default_settings();
    // A fixed folder, because the default one lies in the test's temporary folder and would change
    // the expected bytes.
    s.screenshot_dir = path_from_utf8("C:\\Users\\A\\Desktop");
    ASSERT_TRUE(save_settings(s).has_value());
    // Fixes the order of the keys, the two-space indent, the Cyrillic text as plain UTF-8 and the
    // missing line break at the end. A new setting or a new order must be entered here too.
    const std::string expected =
        "{\n"
        "  \"screenshot_dir\": \"C:\\\\Users\\\\A\\\\Desktop\",\n"
        "  \"theme\": \"auto\",\n"
        "  \"screenshot_all_screens\": false,\n"
        "  \"monochrome_icon\": false,\n"
        "  \"click_highlight_color\": \"#FFEB3B\",\n"
        "  \"last_tool\": \"arrow\",\n"
        "  \"line_width\": 3,\n"
        "  \"color\": \"#FF0000\",\n"
        "  \"arrow_style\": \"Обычная\",\n"
        "  \"minimize_to_tray\": true,\n"
        "  \"screenshot_two_buttons_enabled\": true,\n"
        "  \"screenshot_hotkey_enabled\": true,\n"
        "  \"screenshot_hotkey_combo\": \"alt+printscreen\",\n"
        "  \"screenshot_on_tray_click\": false,\n"
        "  \"show_cursor_in_video\": true,\n"
        "  \"show_click_highlight\": false,\n"
        "  \"start_minimized\": false,\n"
        "  \"autostart_enabled\": false,\n"
        "  \"editor_ctrl_c_copy_enabled\": true,\n"
        "  \"editor_ctrl_s_save_enabled\": true,\n"
        "  \"ocr_language\": \"\"\n"
        "}";
    EXPECT_EQ(read_bytes(current()), expected);
    // The temporary file used for saving must be gone after a successful save.
    EXPECT_FALSE(fs::exists(current().parent_path() / "settings.tmp"));
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsFileTest, SaveThenLoadKeepsEveryValueAndEscapes) {
    Settings s = make_default_settings();
    s.screenshot_dir = profile / path_from_utf8("Снимки \"экрана\"");
    s.theme = "dark";
    s.monochrome_icon = true;
    // The largest 32-bit value, which a signed conversion would turn negative.
    s.line_width = 4294967295u;
    // The length of 15 takes in the literal's terminating zero after its 14 characters, so a zero
    // character inside the text is tested as well.
    s.color = std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f/", 15);
    s.autostart_enabled = true;
    s.ocr_language = "ru-RU";
    ASSERT_TRUE(save_settings(s).has_value());
    const std::string bytes = read_bytes(current());
    EXPECT_NE(bytes.find(R"("color": "a\"b\\c\b\t\n\f\r\u0001\u001f)" "\x7f" R"(/\u0000",)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"line_width\": 4294967295,"), std::string::npos);
    // One line break after the opening brace and one after each of the 21 settings; the one inside
    // the colour is escaped and adds none.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 22);
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsFileTest, LegacyFileIsReadWithAutostartOff) {
    Settings old = make_default_settings();
    old.theme = "light";
    // Turned on in the legacy file so that the load visibly turns it off, while the theme is
    // carried over.
    old.autostart_enabled = true;
    write_bytes(legacy(), serialize_settings(old).value());
    Settings got = load_settings();
    EXPECT_EQ(got.theme, "light");
    EXPECT_FALSE(got.autostart_enabled);
    EXPECT_FALSE(fs::exists(current()));  // loading writes nothing

    // Once the current file exists, the legacy file no longer counts.
    Settings now = make_default_settings();
    now.autostart_enabled = true;
    write_bytes(current(), serialize_settings(now).value());
    EXPECT_TRUE(load_settings().autostart_enabled);
    // The two files are not merged: the theme falls back to the current file's "auto" and does not
    // stay "light".
    EXPECT_EQ(load_settings().theme, "auto");
}

TEST_F(SettingsFileTest, MissingOrBrokenFilesGiveDefaults) {
    Settings defaults = make_default_settings();
    EXPECT_EQ(load_settings(), defaults);  // nothing at all

    // One byte-order mark at the start of a file is accepted, and autostart is honoured because
    // this is the current file, not the legacy one.
    write_bytes(current(), "\xEF\xBB\xBF{\"theme\": \"dark\", \"autostart_enabled\": true}");
    Settings with_bom = load_settings();
    EXPECT_EQ(with_bom.theme, "dark");
    EXPECT_TRUE(with_bom.autostart_enabled);

    write_bytes(current(), "{\"theme\": \"dark\"");  // truncated
    Settings truncated = load_settings();
    // The theme stood complete before the cut, yet nothing of it is kept: a document counts as a
    // whole or not at all.
    EXPECT_EQ(truncated, defaults);
}

// A well-formed file padded past the bound by an unknown key would parse; its size alone
// makes it malformed. Loading leaves it as it is, and no temporary file appears.
TEST_F(SettingsFileTest, OversizedFileGivesDefaultsAndIsLeftUntouched) {
    // The padding alone fills the bound, so the 32 bytes of JSON around it push the file over.
    const std::string padding(kMaxSettingsFileBytes, 'x');
    const std::string oversized = "{\"theme\": \"dark\", \"padding\": \"" + padding + "\"}";
    write_bytes(current(), oversized);
    EXPECT_EQ(load_settings(), make_default_settings());
    EXPECT_EQ(read_bytes(current()), oversized);
    EXPECT_FALSE(fs::exists(current().parent_path() / "settings.tmp"));

    // Just under the bound the same kind of file is read.
    const std::string fitting = "{\"theme\": \"dark\", \"padding\": \"" + padding.substr(0, kMaxSettingsFileBytes - 64) + "\"}";
    // The padding is 64 bytes shorter here and the JSON around it takes 32, so the file stays 32
    // bytes under the bound.
    ASSERT_LE(fitting.size(), kMaxSettingsFileBytes);
    write_bytes(current(), fitting);
    EXPECT_EQ(load_settings().theme, "dark");
}

TEST(SettingsJson, DocumentRules) {
    const Settings d = make_default_settings();
    // Keys may be missing or unknown, but not repeated, even when unknown. A line width must be a
    // plain whole number from 0 to 4294967295, and one value of the wrong type refuses the
    // document. An array fills the settings by position, so its 22nd value has no setting to go
    // to.
    struct Case {
        const char* name;
        std::string json;
        bool ok;
    } cases[] = {
        {"object with one key", R"({"theme": "dark"})", true},
        {"unknown key with nested value", R"({"x": [1, {"y": [null]}], "theme": "dark"})", true},
        {"empty array", "[]", true},
        {"array of three", R"(["D:\\shots", "light", true])", true},
        {"trailing white space", "{\"theme\": \"dark\"} \r\n\t", true},
        {"line width at the top", R"({"line_width": 4294967295})", true},
        {"duplicate key", R"({"theme": "dark", "theme": "light"})", false},
        {"duplicate unknown key", R"({"x": 1, "x": 2})", false},
        {"trailing comma", R"({"theme": "dark",})", false},
        {"fractional width", R"({"line_width": 3.0})", false},
        {"negative width", R"({"line_width": -1})", false},
        {"exponent width", R"({"line_width": 3e0})", false},
        {"width too large", R"({"line_width": 4294967296})", false},
        {"null theme", R"({"theme": null})", false},
        {"number as text", R"({"theme": 5})", false},
        {"text as boolean", R"({"monochrome_icon": "true"})", false},
        {"nested value for a known key", R"({"theme": ["dark"]})", false},
        {"22 values", "[" + std::string(R"("a","b",false,false,"c","d",1,"e","f",)") +
                          "true,true,true,\"g\",false,true,false,false,false,true,true,\"h\",1]",
         false},
        {"text after the document", R"({"theme": "dark"} x)", false},
        {"second document", R"({} {})", false},
        {"top-level string", R"("dark")", false},
        {"empty", "", false},
        {"invalid UTF-8", "{\"theme\": \"\xC3\"}", false},
        {"raw control character", "{\"theme\": \"a\tb\"}", false},
        {"invalid escape", R"({"theme": "\q"})", false},
        {"comment", "{/* c */\"theme\": \"dark\"}", false},
        {"second byte-order mark", "\xEF\xBB\xBF{}", false},
    };
    // Very large and deeply nested documents are read without recursion or a crash.
    const std::string deep = "{\"x\": " + std::string(200000, '[') + std::string(200000, ']') + ", \"theme\": \"dark\"}";
    // About 20 MiB in a single string, skipped as the value of an unknown key.
    const std::string big = "{\"x\": \"" + std::string(20 << 20, 'a') + "\", \"theme\": \"dark\"}";
    EXPECT_EQ(parse_settings_json(deep).value().theme, "dark");
    EXPECT_EQ(parse_settings_json(big).value().theme, "dark");
    // The brackets are left open, so this must come back as an error.
    EXPECT_FALSE(parse_settings_json(std::string(200000, '[')).has_value());
    for (const auto& c : cases) {
        auto got = parse_settings_json(c.json);
        EXPECT_EQ(got.has_value(), c.ok) << c.name;
    }
    EXPECT_EQ(parse_settings_json(R"({"theme": "dark"})")->theme, "dark");
    EXPECT_EQ(parse_settings_json("[]").value(), d);
    // Position decides: the three values go to the folder, the theme and the all-screens switch,
    // and the settings after them keep their defaults.
    auto three = parse_settings_json(R"(["D:\\shots", "light", true])").value();
    EXPECT_EQ(three.screenshot_dir, path_from_utf8("D:\\shots"));
    EXPECT_EQ(three.theme, "light");
    EXPECT_TRUE(three.screenshot_all_screens);
    EXPECT_EQ(three.line_width, d.line_width);
    // Unknown keys are read over and not remembered, so they disappear with the next save.
    auto dropped = serialize_settings(*parse_settings_json(R"({"x": [1], "theme": "dark"})")).value();
    EXPECT_EQ(dropped.find("\"x\""), std::string::npos);
}

TEST_F(SettingsFileTest, FailedSavesKeepThePreviousFile) {
    Settings first = make_default_settings();
    ASSERT_TRUE(save_settings(first).has_value());
    const std::string before = read_bytes(current());
    Settings second = first;
    second.theme = "dark";

    // The temporary file cannot be written: it is a folder.
    const auto tmp = current().parent_path() / "settings.tmp";
    // The folder is given content, so that it cannot simply be replaced or removed as an empty one
    // could.
    fs::create_directories(tmp / "blocker");
    auto failed_write = save_settings(second);
    ASSERT_FALSE(failed_write.has_value());
    // Only the marker before the error number is looked for, since the system's text in front of
    // it varies.
    EXPECT_TRUE(failed_write.error().find("(os error ") != std::string::npos) << failed_write.error();
    EXPECT_EQ(read_bytes(current()), before);
    // Each obstacle is cleared away before the next, so that every save fails for its own reason.
    fs::remove_all(tmp);

    // The move cannot replace the target: it is a folder now.
    fs::remove(current());
    // Now the temporary file can be written and the save gets as far as its last step, where a
    // folder with content blocks the target.
    fs::create_directories(current() / "blocker");
    auto failed_move = save_settings(second);
    ASSERT_FALSE(failed_move.has_value());
    EXPECT_TRUE(failed_move.error().find("(os error ") != std::string::npos) << failed_move.error();
    fs::remove_all(current());

    // The folder of the file cannot be created: a file stands in its place.
    fs::remove_all(current().parent_path());
    // Two levels up is the base folder; a plain file there takes the name that the settings folder
    // needs.
    write_bytes(current().parent_path().parent_path() / "Zelmotik", "not a folder");
    auto failed_folder = save_settings(second);
    ASSERT_FALSE(failed_folder.has_value());
    EXPECT_TRUE(failed_folder.error().find("(os error ") != std::string::npos) << failed_folder.error();
}

TEST_F(SettingsFileTest, PathThatIsNotUtf8IsRefused) {
    Settings s = make_default_settings();
#ifdef _WIN32
    // Half of a surrogate pair, which Windows allows in a path but which has no UTF-8 form.
    s.screenshot_dir = fs::path(std::wstring(L"C:\\a") + wchar_t(0xD800));
#else
    // The byte 0xFF does not occur in valid UTF-8.
    s.screenshot_dir = fs::path(std::string("/tmp/a\xFF"));
#endif
    auto r = save_settings(s);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "path contains invalid UTF-8 characters");
    // The refusal comes before anything is written under the settings file's name.
    EXPECT_FALSE(fs::exists(current()));
}

}  // namespace
}  // namespace zelmot
