/*
 * Tables of inputs and exact results pin down the decisions made around a downloaded installer:
 * whether its bytes are accepted, what file name and command line it gets, which install scope
 * applies, and when a body has grown too large or taken too long. The digest function and the
 * number source are passed in as callables, so a test can force a failure or a repeatable name.
 * Error texts are compared whole, so a change of wording in the updater has to be made here as
 * well.
 */
#include "updates/installer.h"

#include <gtest/gtest.h>

#include "updates/sha256.h"

namespace zelmot {
namespace {

// Gives sha256_hex, which returns a plain string, the callable shape that verify_installer_body
// takes, where a digest may also come back as an error.
std::expected<std::string, std::string> portable_digest(std::string_view body) { return sha256_hex(body); }

TEST(VerifyInstallerBodyTest, Table) {
    const std::string exe = "MZ\x90\x00 program";
    // Used with its own digest in one row, so that the first two bytes alone can be the reason for
    // refusing it.
    const std::string not_exe = "ZM program";
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
        bool ok;
    };
    const Case cases[] = {
        {"executable with its digest", exe, sha256_hex(exe), true},
        {"executable with another digest", exe, sha256_hex(not_exe), false},
        {"digest in capitals is no match", exe, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
        {"not an executable, right digest", not_exe, sha256_hex(not_exe), false},
        {"only M", "M", sha256_hex("M"), false},
        {"empty", "", sha256_hex(""), false},
        {"bare MZ", "MZ", sha256_hex("MZ"), true},
    };
    for (const auto& c : cases) {
        const auto result = verify_installer_body(c.body, c.expected, portable_digest);
        EXPECT_EQ(result.has_value(), c.ok) << c.name;
        // A wrong digest and wrong leading bytes share one text, so a caller can't tell from the
        // error which check refused the body.
        if (!result) {
            EXPECT_EQ(result.error(), kInstallerDigestMismatchText) << c.name;
        }
    }
}

TEST(VerifyInstallerBodyTest, DigestFailureIsReportedAndSkippedForNonExecutables) {
    // Counts how often the digest is asked for, which shows the order of the two checks.
    int calls = 0;
    auto failing = [&](std::string_view) -> std::expected<std::string, std::string> {
        ++calls;
        return std::unexpected("hash unavailable");
    };
    // "MZx" passes the check of the first two bytes, so the digest is computed and its error comes
    // back unchanged, not turned into the mismatch text.
    EXPECT_EQ(verify_installer_body("MZx", "00", failing), std::unexpected(std::string("hash unavailable")));
    EXPECT_EQ(verify_installer_body("xx", "00", failing), std::unexpected(std::string(kInstallerDigestMismatchText)));
    // One call for two bodies: "xx" was refused by its first bytes before any hashing.
    EXPECT_EQ(calls, 1);
}

TEST(InstallerFileNameTest, SixCharactersOfTheAlphabet) {
    // Each number picks one character by its remainder modulo 62. The numbers 0 to 5 give A to F,
    // and 61 gives the last character, 9.
    uint32_t next = 0;
    EXPECT_EQ(installer_file_name([&] { return next++; }), "Zelmot_update-ABCDEF.exe");
    next = 61;
    EXPECT_EQ(installer_file_name([&] { return next++; }), "Zelmot_update-9ABCDE.exe");  // wraps around
    // 4294967295 is 62 * 69273666 + 3, and index 3 is D, six times over.
    EXPECT_EQ(installer_file_name([] { return 0xFFFFFFFFu; }), "Zelmot_update-DDDDDD.exe");
}

// The first argument stands for the machine-wide entry, the second for the user's. With both
// present there is no telling which installation is meant, so the result is the same as with
// neither.
TEST(InstallScopeTest, OnlyOneHiveGivesAScope) {
    EXPECT_EQ(install_scope(true, false), std::optional<std::string_view>("/ALLUSERS"));
    EXPECT_EQ(install_scope(false, true), std::optional<std::string_view>("/CURRENTUSER"));
    EXPECT_EQ(install_scope(true, true), std::nullopt);
    EXPECT_EQ(install_scope(false, false), std::nullopt);
}

TEST(SilentInstallerParametersTest, Table) {
    // Begins with a blank because it is joined straight to the scope; the quoted folder follows
    // the last equals sign directly.
    const std::string switches = " /SILENT /NORESTART /NORESTARTAPPLICATIONS /ZELMOTUPDATE=1 /DIR=";
    struct Case {
        std::string_view scope;
        std::string folder;
        std::optional<std::string> parameters;
    };
    const Case cases[] = {
        {"/CURRENTUSER", R"(C:\Users\Ана\AppData\Local\Programs\Zelmot)",
         "/CURRENTUSER" + switches + R"("C:\Users\Ана\AppData\Local\Programs\Zelmot")"},
        {"/ALLUSERS", R"(C:\Program Files\Zelmot)", "/ALLUSERS" + switches + R"("C:\Program Files\Zelmot")"},
        // A drive's root: the doubled backslash keeps the closing quote a quote.
        {"/ALLUSERS", R"(C:\)", "/ALLUSERS" + switches + R"("C:\\")"},
        {"/ALLUSERS", R"(\\server\share\Zelmot)", "/ALLUSERS" + switches + R"("\\server\share\Zelmot")"},
        // Anything that could close the argument and add switches gets no silent start.
        {"/ALLUSERS", R"(C:\x" /LOG="C:\evil)", std::nullopt},
        {"/ALLUSERS", "C:\\x\n/VERYSILENT", std::nullopt},
        {"/ALLUSERS", "C:\\x\t", std::nullopt},
        {"/ALLUSERS", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(silent_installer_parameters(c.scope, c.folder), c.parameters) << c.folder;
}

// Folders are compared name by name. Doubled, trailing and forward slashes and "." make no
// difference, but letter case does, so both sides must already be in canonical form.
TEST(SameWindowsFolderTest, Table) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    const Case cases[] = {
        {R"(\\?\C:\Program Files\Zelmot)", R"(\\?\C:\Program Files\Zelmot)", true},
        {R"(\\?\C:\Program Files\Zelmot\)", R"(\\?\C:\Program Files\Zelmot)", true},
        {R"(\\?\C:\Program Files\.\Zelmot)", R"(\\?\C:/Program Files//Zelmot)", true},
        {R"(\\?\C:\Program Files\Zelmot)", R"(\\?\C:\Program Files\zelmot)", false},
        {R"(\\?\C:\Program Files\Zelmot)", R"(\\?\D:\Program Files\Zelmot)", false},
        {R"(\\?\C:\Program Files\Zelmot)", R"(\\?\C:\Program Files)", false},
        {R"(\\?\C:\Program Files\Zelmot)", R"(\\?\C:\Program Files\Zelmot\bin)", false},
        {R"(\\?\C:\)", R"(\\?\C:)", true},
        {R"(\\?\UNC\server\share\Zelmot)", R"(\\?\UNC\server\share\Zelmot\)", true},
        {R"(\\?\UNC\server\share\Zelmot)", R"(\\?\UNC\server\other\Zelmot)", false},
        {R"(\\?\UNC\server\share\Zelmot)", R"(\\?\C:\share\Zelmot)", false},
        {R"(\\?\C:\a\..\b)", R"(\\?\C:\b)", false},  // ".." is a name here, canonical paths have none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_windows_folder(c.a, c.b), c.same) << c.a << " vs " << c.b;
        // Asked both ways round, because the answer must not depend on which folder is the longer
        // one.
        EXPECT_EQ(same_windows_folder(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

TEST(FileErrorTextTest, BackslashesDoubled) {
    EXPECT_EQ(file_error_text("Access denied. (os error 5)", R"(C:\Temp\Zelmot_update-abcdef.exe)"),
              R"(Access denied. (os error 5) at path "C:\\Temp\\Zelmot_update-abcdef.exe")");
}

TEST(BodyLimitsTest, Table) {
    struct Case {
        // body is what has already arrived and chunk the piece about to be added. Time is measured
        // in milliseconds but limited in seconds.
        uint64_t body, chunk, max_bytes, elapsed_ms, max_seconds;
        bool within;
    };
    // The size cap is inclusive and the time cap is not: 1048576 bytes of 1048576 pass, while
    // 12000 ms of 12 s fail. In the last row a plain sum would wrap round to 8190 and seem to fit,
    // so the check can't simply add the two sizes.
    const Case cases[] = {
        {1'048'576 - 8192, 8192, 1'048'576, 0, 12, true},  // exactly the cap
        {1'048'576 - 8191, 8192, 1'048'576, 0, 12, false},  // one byte more
        {0, 1, 0, 0, 12, false},
        {0, 8192, 99'000'000, 11'999, 12, true},
        {0, 8192, 99'000'000, 12'000, 12, false},  // reached the time
        {UINT64_MAX - 1, 8192, UINT64_MAX, 0, 12, false},  // no overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(body_within_limits(c.body, c.chunk, c.max_bytes, c.elapsed_ms, c.max_seconds), c.within)
            << c.body << "+" << c.chunk << " of " << c.max_bytes << " after " << c.elapsed_ms << " ms";
    }
}

TEST(HttpStatusErrorTest, Text) { EXPECT_EQ(format_http_status_error(302), "Сайт вернул HTTP 302"); }

}  // namespace
}  // namespace zelmot
