/*
 * Follows the update check from the text of a page to its outcome: version numbers, UTF-8 errors
 * and download addresses are tested alone first, then together through read_update_page. That
 * function finds the JSON blocks of a page, takes the version from the first one that describes
 * this program, compares it with the installed version and adds the installer if its address is
 * acceptable. A page therefore ends in an error, in no update, or in an update with or without an
 * installer. Small builders below assemble the pages, so each case shows just the part that
 * matters to it.
 */
#include "updates/update_check.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>

namespace zelmot {
namespace {

// Full addresses must name this host; the cases with other hosts differ from accepted ones in that
// part alone.
constexpr std::string_view kHost = "site.example";
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Must stay below kDigest: objects at namespace scope in one file are initialised in the order of
// their definitions, and this one reads the other.
const std::string kPath = "/api/app-releases/file/zelmot-" + kDigest + ".exe";

TEST(ParseVersionTest, Table) {
    struct Case {
        std::string_view text;
        std::optional<Version> version;
    };
    const Case cases[] = {
        {"26.12.10.133", Version{26, 12, 10, 133}},
        {"v26.12.10.134", Version{26, 12, 10, 134}},
        {"vvv1.2.3.4", Version{1, 2, 3, 4}},
        {"  26.12.10.134\t\n", Version{26, 12, 10, 134}},
        {"\u00a0\u30001.2.3.4\u2028", Version{1, 2, 3, 4}},  // Unicode blanks
        {"26.12.+10.133", Version{26, 12, 10, 133}},
        {"0065535.0.0.00", Version{65535, 0, 0, 0}},
        {"26.12.10", std::nullopt},
        {"26.12.10.133.1", std::nullopt},
        {"26.12.10.70000", std::nullopt},
        {"26.12.10.65536", std::nullopt},
        {"26.12.-10.133", std::nullopt},
        {"26.12.++10.133", std::nullopt},
        {"26.12.+.133", std::nullopt},
        {"26..10.133", std::nullopt},
        {"26.12.10.133.", std::nullopt},
        {"V26.12.10.133", std::nullopt},  // only a lower-case v
        {" v 26.12.10.133", std::nullopt},
        {"26.12.1 0.133", std::nullopt},
        {"26.12.10.１", std::nullopt},  // a full-width digit is no ASCII digit
        {"", std::nullopt},
        {"word", std::nullopt},
        {"99999999999999999999.1.1.1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.version) << "\"" << c.text << "\"";
}

// The index counts the good bytes before the fault, and the length counts the bytes that could
// still have begun a character. In "a\xe2\x82x" the bytes e2 82 open a three-byte character that x
// breaks off, hence 2 bytes from index 1. When the text ends inside a character, the wording
// changes to "incomplete" and gives no length.
TEST(Utf8ErrorTextTest, Table) {
    struct Case {
        std::string bytes;
        std::optional<std::string> text;
    };
    // A hex escape takes in the hex digits that follow it, so a letter after one must lie outside
    // a to f. The x in "\x82x" does; an a there would become part of the escape.
    const Case cases[] = {
        {"plain ascii", std::nullopt},
        {"кириллица €𝄞", std::nullopt},
        {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"a\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},  // overlong lead
        {"a\xe0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 1"},  // overlong
        {"a\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},  // surrogate
        {"a\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 1"},  // above U+10FFFF
        {"a\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"a\xf0\x9d\x84x", "invalid utf-8 sequence of 3 bytes from index 1"},
        {"abc\xe2\x82", "incomplete utf-8 byte sequence from index 3"},
        {"abc\xf0", "incomplete utf-8 byte sequence from index 3"},
        {"\xd0", "incomplete utf-8 byte sequence from index 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_error_text(c.bytes), c.text) << c.bytes;
}

TEST(InstallerFromDownloadUrlTest, Table) {
    // Mixed letter case on purpose: the path must be kept as the site wrote it, since it is
    // requested again, while the digest is lowered to the form the hash functions return.
    const std::string upper = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";
    const std::string upper_path = "/api/app-releases/file/zelmot-" + upper + ".exe";
    struct Case {
        std::string url;
        std::optional<UpdateInstaller> installer;
    };
    // The address has to match as a whole, with 64 hex digits in the name: 63, 65, a letter g, a
    // capital extension or a query at the end each rule it out. A slash after the host gives
    // "//api", which is no match either.
    const Case cases[] = {
        {kPath, UpdateInstaller{kPath, kDigest}},
        {"https://site.example" + kPath, UpdateInstaller{kPath, kDigest}},
        {upper_path, UpdateInstaller{upper_path, kDigest}},
        {"https://other.example" + kPath, std::nullopt},
        {"http://site.example" + kPath, std::nullopt},
        {"https://site.example/" + kPath, std::nullopt},
        {"/api/app-releases/file/zelmot-" + kDigest.substr(1) + ".exe", std::nullopt},
        {"/api/app-releases/file/zelmot-" + kDigest + "0.exe", std::nullopt},
        {"/api/app-releases/file/zelmot-" + kDigest + ".EXE", std::nullopt},
        {"/api/app-releases/file/zelmot-" + kDigest.substr(1) + "g.exe", std::nullopt},
        {kPath + "?x=1", std::nullopt},
        {"x" + kPath, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(installer_from_download_url(c.url, kHost), c.installer) << c.url;
}

// Writes the start tag in the spelling that the reader looks for; another quote style is not
// recognised, as a case below shows. The JSON goes in as an argument, so its braces mean nothing
// to the formatter.
std::string block(std::string_view json) { return fmt::format("<script type=\"application/ld+json\">{}</script>", json); }

// A block that counts for this program. extra is placed right after the version's closing quote,
// so it must be empty or begin with a comma, as with_download does. Doubled braces in the format
// text come out as single ones.
std::string app_block(std::string_view version, std::string_view extra = "") {
    return block(fmt::format(R"({{"@type":"SoftwareApplication","url":"https://site.example/apps/zelmot",)"
                             R"("applicationVersion":"{}"{}}})",
                             version, extra));
}

std::string with_download(std::string_view url) { return fmt::format(R"(,"downloadUrl":"{}")", url); }

TEST(ReadUpdatePageTest, Outcomes) {
    using Result = std::expected<std::optional<UpdateInfo>, std::string>;
    const UpdateInstaller installer{kPath, kDigest};
    // Carries the program's own url but another type, so that the type alone makes the reader pass
    // over it.
    const std::string organisation = block(R"({"@type":"Organization","url":"https://site.example/apps/zelmot"})");
    struct Case {
        const char* name;
        std::string page;
        // An error means that the page gave no usable version, an empty optional that the site has
        // nothing newer, and a value that an update can be offered.
        Result result;
    };
    const Case cases[] = {
        {"newer with installer", "<html>" + app_block("26.12.10.134", with_download(kPath)) + "</html>",
         UpdateInfo{"26.12.10.134", installer}},
        {"v kept in the text", app_block("v26.12.10.134"), UpdateInfo{"v26.12.10.134", std::nullopt}},
        {"blanks trimmed", app_block(" 26.12.10.134 "), UpdateInfo{"26.12.10.134", std::nullopt}},
        {"major newer", app_block("27.0.0.0"), UpdateInfo{"27.0.0.0", std::nullopt}},
        {"older", app_block("26.12.9.999"), std::optional<UpdateInfo>()},
        {"equal", app_block("26.12.10.133"), std::optional<UpdateInfo>()},
        {"plus sign read as number", app_block("26.12.+10.134"), UpdateInfo{"26.12.+10.134", std::nullopt}},
        {"second block decides after another type", organisation + app_block("26.12.10.134"),
         UpdateInfo{"26.12.10.134", std::nullopt}},
        {"invalid JSON block skipped", block("{not json") + app_block("26.12.10.134"),
         UpdateInfo{"26.12.10.134", std::nullopt}},
        {"block without end tag", "<p>" + std::string(R"(<script type="application/ld+json">)") +
                                      R"({"@type":"SoftwareApplication","url":"https://site.example/apps/zelmot",)"
                                      R"("applicationVersion":"30.0.0.0"} )",
         UpdateInfo{"30.0.0.0", std::nullopt}},
        {"first counting block decides", app_block("26.12.10.134") + app_block("30.0.0.0"),
         UpdateInfo{"26.12.10.134", std::nullopt}},
        {"word as version fails even with a later valid block", app_block("latest") + app_block("30.0.0.0"),
         std::unexpected(std::string(kNoSiteVersionText))},
        {"url with trailing slash skipped",
         block(R"({"@type":"SoftwareApplication","url":"https://site.example/apps/zelmot/","applicationVersion":"30.0.0.0"})"),
         std::unexpected(std::string(kNoSiteVersionText))},
        {"url on another host skipped",
         block(R"({"@type":"SoftwareApplication","url":"https://other.example/apps/zelmot","applicationVersion":"30.0.0.0"})"),
         std::unexpected(std::string(kNoSiteVersionText))},
        {"other attribute spelling not recognised",
         R"(<script type='application/ld+json'>{"@type":"SoftwareApplication","url":"https://site.example/apps/zelmot","applicationVersion":"30.0.0.0"}</script>)",
         std::unexpected(std::string(kNoSiteVersionText))},
        {"array block skipped", block(R"([{"@type":"SoftwareApplication"}])"),
         std::unexpected(std::string(kNoSiteVersionText))},
        {"version as number", block(R"({"@type":"SoftwareApplication","url":"https://site.example/apps/zelmot","applicationVersion":26})"),
         std::unexpected(std::string(kNoSiteVersionText))},
        {"no block", "<html></html>", std::unexpected(std::string(kNoSiteVersionText))},
        {"full download address", app_block("26.12.10.134", with_download("https://site.example" + kPath)),
         UpdateInfo{"26.12.10.134", installer}},
        {"foreign installer host", app_block("26.12.10.134", with_download("https://evil.example" + kPath)),
         UpdateInfo{"26.12.10.134", std::nullopt}},
        {"download url not a string", app_block("26.12.10.134", R"(,"downloadUrl":["x"])"),
         UpdateInfo{"26.12.10.134", std::nullopt}},
        {"not UTF-8", app_block("26.12.10.134") + "\xff", std::unexpected(std::string(
                                                              "invalid utf-8 sequence of 1 bytes from index 152"))},
    };
    for (const auto& c : cases) {
        // In the last row the start tag takes 35 bytes, the JSON 108 and the end tag 9, which puts
        // the stray byte at index 152. The page's valid block doesn't help: the encoding of the
        // whole page is judged before the version is used.
        EXPECT_EQ(read_update_page(c.page, kProgramVersion, kHost), c.result) << c.name;
    }
}

TEST(ReadUpdatePageTest, DeeplyNestedBlockIsReadWithoutExhaustingTheStack) {
    // Nearly the whole page cap in one hostile block.
    const std::string nested = std::string(500'000, '[') + std::string(500'000, ']');
    // The brackets form valid JSON that is no object, so the block has to be skipped and the next
    // one read. A parser that called itself once for each of the 500000 levels would run out of
    // stack before that.
    EXPECT_EQ(read_update_page(block(nested) + app_block("26.12.10.134"), kProgramVersion, kHost),
              (std::expected<std::optional<UpdateInfo>, std::string>(UpdateInfo{"26.12.10.134", std::nullopt})));
}

TEST(ReadUpdatePageTest, InstalledVersionMustParse) {
    // "26.12" has two numbers where four are needed. The fault lies with the program and not with
    // the site, so it has a text of its own.
    EXPECT_EQ(read_update_page(app_block("26.12.10.134"), "26.12", kHost),
              std::unexpected(std::string(kBadInstalledVersionText)));
    // The site's version is judged first.
    EXPECT_EQ(read_update_page("", "26.12", kHost), std::unexpected(std::string(kNoSiteVersionText)));
}

}  // namespace
}  // namespace zelmot
