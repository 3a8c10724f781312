// The update requests against the local HTTPS server that https_test.sh starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/platform.h"
#include "support/test_support.h"
#include "updates/installer.h"
#include "updates/sha256.h"
#include "updates/update_check.h"
#include "updates/updates_win.h"

namespace zelmot {
namespace {

// Without the variable, or with a text that isn't a number, the port is 0. The first test turns
// that into a hint on how to run the program.
HttpsEndpoint local_site() {
    const char* port = std::getenv("ZELMOT_TEST_HTTPS_PORT");
    return HttpsEndpoint{"localhost", uint16_t(port ? std::atoi(port) : 0)};
}

std::expected<std::string, std::string> get(std::string_view path, uint64_t max_bytes = 1'048'576,
                                            uint64_t max_seconds = 12) {
    // The defaults of get, 1 MiB and 12 seconds, are the limits most of the cases below use.
    return https_get_from(local_site(), path, "text/html", max_bytes, max_seconds);
}

using Body = std::expected<std::string, std::string>;

TEST(HttpsGetLocalTest, Answers) {
    ASSERT_NE(local_site().port, 0) << "run through https_test.sh";
    struct Case {
        const char* path;
        uint64_t max_bytes;
        uint64_t max_seconds;
        Body body;
    };
    // A body exactly as long as the limit must still be accepted; the next case is one byte longer
    // and must fail.
    const std::string page_cap(1'048'576, 'x');
    const Case cases[] = {
        {"/empty", 1'048'576, 12, std::string()},
        {"/bytes/1048576", 1'048'576, 12, page_cap},
        {"/bytes/1048577", 1'048'576, 12, std::unexpected(std::string(kBodyLimitText))},
        {"/redirect", 1'048'576, 12, std::unexpected(std::string("Сайт вернул HTTP 302"))},
        {"/missing", 1'048'576, 12, std::unexpected(std::string("Сайт вернул HTTP 404"))},
        // Three chunks 0.8 s apart against a one-second reading cap: the third one fails.
        {"/slow", 1'048'576, 1, std::unexpected(std::string(kBodyLimitText))},
        {"/slow", 1'048'576, 12, std::string(300, 'y')},
    };
    // Comparing whole expected values checks the body of a success and the exact text of a failure
    // in one step. Too many bytes and too much time share the text kBodyLimitText.
    for (const auto& c : cases) EXPECT_EQ(get(c.path, c.max_bytes, c.max_seconds), c.body) << c.path;
    // The redirect was not followed.
    EXPECT_EQ(get("/hits?/redirect-target"), Body("0"));
}

// The server answers with the headers it received. Accept comes from the argument given here,
// while the other two are added by https_get_from itself.
TEST(HttpsGetLocalTest, FixedHeaders) {
    const auto headers = https_get_from(local_site(), "/headers", "application/octet-stream", 65536, 12);
    ASSERT_TRUE(headers.has_value()) << headers.error();
    for (const char* line : {"User-Agent: Zelmot Update", "Accept: application/octet-stream", "Cache-Control: no-cache"})
        EXPECT_NE(headers->find(line), std::string::npos) << *headers;
}

// The installer body the server serves, and its digest.
std::string served_installer() {
    // "MZ" and then each byte value 64 times over, 2 + 64 * 256 = 16386 bytes. Zero bytes and line
    // ends are among them, so a download treated as text would not compare equal.
    std::string body = "MZ";
    for (int i = 0; i < 64; ++i) {
        for (int b = 0; b < 256; ++b) body.push_back(char(b));
    }
    return body;
}

TEST(UpdateCheckLocalTest, NewerVersionWithItsInstallerIsDownloadedAndVerified) {
    const auto check = check_for_update_at(local_site(), kProgramVersion);
    ASSERT_TRUE(check.has_value()) << check.error();
    // Two layers: the outer one says that the check itself worked, the inner one that it found a
    // newer version.
    ASSERT_TRUE(check->has_value());
    const UpdateInfo& info = **check;
    EXPECT_EQ(info.version, "27.0.0.0");
    ASSERT_TRUE(info.installer.has_value());
    // The digest is computed here from the expected body, so the value the server announces is
    // compared with an independent one.
    const std::string digest = sha256_hex(served_installer());
    EXPECT_EQ(info.installer->sha256, digest);

    const auto installer = download_installer_from(local_site(), info);
    ASSERT_TRUE(installer.has_value()) << installer.error();
    const std::filesystem::path path = (*installer)->path();
    EXPECT_EQ(path, temp_folder() / path.filename());
    const std::string name = path.filename().string();
    // The prefix has 14 characters and ".exe" has 4, so a length of 24 leaves 6 that vary from one
    // download to the next.
    EXPECT_TRUE(name.starts_with("Zelmot_update-") && name.ends_with(".exe") && name.size() == 24) << name;
    EXPECT_EQ(read_whole_file(path).value_or("unreadable"), served_installer());

    // The first result is still held here, so its file is in place while the second name is
    // chosen.
    const auto second = download_installer_from(local_site(), info);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_NE((*second)->path(), path);  // a fresh name for each download
}

// Downloaded installers in the temporary folder (other test programs share the folder).
size_t temp_file_count() {
    size_t count = 0;
    // Counts by name prefix alone. The tests therefore compare a count taken before with one taken
    // after, and don't expect a fixed number.
    for (const auto& entry : std::filesystem::directory_iterator(temp_folder()))
        count += entry.path().filename().wstring().starts_with(L"Zelmot_update-");
    return count;
}

// Each case breaks one condition and keeps the other: the first body starts with "MZ" but doesn't
// have the digest asked for, the second has the right digest but starts with "ZM". Both end in the
// same error text, and the temporary folder must hold as many installers as before.
TEST(UpdateCheckLocalTest, AnInstallerThatFailsVerificationLeavesNoFile) {
    const std::string not_exe = "ZM" + served_installer().substr(2);
    std::string other;
    // "ab" 32 times makes 64 hex digits, the length of a real SHA-256 digest.
    for (int i = 0; i < 32; ++i) other += "ab";
    const UpdateInstaller cases[] = {
        {"/api/app-releases/file/zelmot-" + other + ".exe", other},  // "MZ", another digest
        {"/api/app-releases/file/zelmot-" + sha256_hex(not_exe) + ".exe", sha256_hex(not_exe)},  // not "MZ"
    };
    for (const auto& installer : cases) {
        const size_t before = temp_file_count();
        const auto result = download_installer_from(local_site(), UpdateInfo{"27.0.0.0", installer});
        ASSERT_FALSE(result.has_value()) << installer.path;
        EXPECT_EQ(result.error(), kInstallerDigestMismatchText);
        EXPECT_EQ(temp_file_count(), before) << installer.path;
    }
}

// The workers as the application starts them, pointed at the local server.
TEST(UpdateWorkersLocalTest, CheckThenDownloadAndTheFileFollowsItsOwner) {
    // The workers take no endpoint as an argument, so the port reaches them through the
    // environment. The old value comes back when the test ends.
    test::ScopedEnv site("ZELMOT_UPDATE_TEST_PORT", std::to_string(local_site().port));

    auto [check_tx, check_rx] = make_channel<UpdateCheckOutcome>();
    // Called directly and not on a new thread, so the outcome is already in the channel on return
    // and try_recv needs no waiting.
    run_update_check_thread(std::move(check_tx), RepaintHandle());
    auto checked = check_rx.try_recv();
    ASSERT_TRUE(checked.has_value());
    auto* available = std::get_if<UpdateAvailable>(&*checked.value);
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->info.version, "27.0.0.0");
    // The sender was moved into the worker and went away with it: one outcome, then a closed
    // channel.
    EXPECT_TRUE(check_rx.try_recv().closed());

    const size_t before = temp_file_count();
    {
        // The channel and the outcome live in this block. Leaving it destroys them, and the count
        // after the block shows that the file's life is tied to the outcome's.
        auto [download_tx, download_rx] = make_channel<UpdateDownloadOutcome>();
        run_update_download_thread(available->info, std::move(download_tx), RepaintHandle());
        auto downloaded = download_rx.try_recv();
        ASSERT_TRUE(downloaded.has_value());
        auto* file = std::get_if<UpdateDownloaded>(&*downloaded.value);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(temp_file_count(), before + 1);
    }
    EXPECT_EQ(temp_file_count(), before);  // the outcome was dropped, and the file with it

    // Nobody receives the outcome: the downloaded file goes at once.
    auto [orphan_tx, orphan_rx] = make_channel<UpdateDownloadOutcome>();
    // The receiver goes before the worker runs, so the outcome can't be delivered, and the
    // finished download must be gone by the time the worker returns.
    orphan_rx.reset();
    run_update_download_thread(available->info, std::move(orphan_tx), RepaintHandle());
    EXPECT_EQ(temp_file_count(), before);
}

}  // namespace
}  // namespace zelmot
