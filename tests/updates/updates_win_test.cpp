/*
 * Checks the Windows side of the updater against the real system: hashing, loopback connections,
 * the registry, environment variables and started processes. Helper objects set up a state and
 * undo it in their destructors, so each result depends on which of them are alive at the call. For
 * the installer tests, an uninstall entry naming the test program's own folder makes the running
 * copy count as installed. A probe program is then started in place of an installer, and the file
 * it writes shows the command line it received. The registry entry is shared by the whole user
 * account, so two runs at once would disturb each other.
 */
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/text_encoding.h"
#include "support/test_support.h"
#include "updates/installer.h"
#include "updates/sha256.h"
#include "updates/update_check.h"
#include "updates/updates_win.h"

namespace zelmot {
namespace {

TEST(SystemSha256Test, MatchesKnownDigestsAndThePortableHash) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The lengths exercise the padding. 56 bytes plus the marker byte and the 8-byte length make
    // 65, one more than a 64-byte block, so a second block is needed. 1,000,000 bytes are exactly
    // 15,625 blocks, so the padding fills a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // "failed" can equal no digest, so an error from the system call shows up as a mismatch
        // for that row.
        EXPECT_EQ(system_sha256_hex(c.input).value_or("failed"), c.digest) << "length " << c.input.size();
        EXPECT_EQ(sha256_hex(c.input), c.digest);
    }
}

// A loopback port with nobody listening: bound once to learn a free number, then closed.
uint16_t closed_loopback_port() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zero initialisation leaves sin_port at 0, which asks bind to pick a free port; getsockname
    // then writes the chosen number back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    uint16_t port = 1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        // The port is stored in network byte order: 8443 is the bytes 20 FB, which a little-endian
        // read would take for 0xFB20.
        port = ntohs(address.sin_port);
    }
    closesocket(s);
    WSACleanup();
    return port;
}

TEST(HttpsGetTest, RefusedConnectionIsTheSystemErrorOfTheCall) {
    const HttpsEndpoint site{"localhost", closed_loopback_port()};
    const auto body = https_get_from(site, "/apps/zelmot", "text/html", 1024, 12);
    ASSERT_FALSE(body.has_value());
    // Only the number is matched, since the wording of a system message can change with the
    // display language.
    EXPECT_NE(body.error().find("(os error 12029)"), std::string::npos) << body.error();  // cannot connect

    // The check passes the request's error on unchanged.
    const auto check = check_for_update_at(site, kProgramVersion);
    ASSERT_FALSE(check.has_value());
    EXPECT_NE(check.error().find("(os error 12029)"), std::string::npos) << check.error();
}

TEST(UpdateSiteTest, OnlyALoopbackPortReplacesTheSite) {
    struct Case {
        std::optional<std::filesystem::path> value;
        std::string host;
        uint16_t port;
    };
    // The value may change only the port; the host then becomes localhost, whatever the text says.
    // 65535 is the largest 16-bit port, while 65536 would wrap to 0 if it were narrowed without a
    // range check.
    const Case cases[] = {
        {std::nullopt, "bramlex.ru", 443},
        {"8443", "localhost", 8443},
        {"65535", "localhost", 65535},
        {"0", "bramlex.ru", 443},
        {"65536", "bramlex.ru", 443},
        {"example.org:443", "bramlex.ru", 443},
        {"-1", "bramlex.ru", 443},
        {"", "bramlex.ru", 443},
        {L"８４４３", "bramlex.ru", 443},  // full-width digits are no port
    };
    for (const auto& c : cases) {
        // The variable is set only for this iteration, so update_site has to be called while env
        // is alive.
        test::ScopedEnv env("ZELMOT_UPDATE_TEST_PORT", c.value);
        const HttpsEndpoint site = update_site();
        const std::string shown = c.value ? utf16_to_utf8_lossy(c.value->native()) : "unset";
        EXPECT_EQ(site.host, c.host) << shown;
        EXPECT_EQ(site.port, c.port) << shown;
    }
}

TEST(DownloadInstallerTest, NoInstallerFailsWithoutARequest) {
    // An endpoint that could never answer: the failure must come before any request.
    const HttpsEndpoint nowhere{"localhost", closed_loopback_port()};
    const auto result = download_installer_from(nowhere, UpdateInfo{"27.0.0.0", std::nullopt});
    ASSERT_FALSE(result.has_value());
    // A request to the closed port would give a connection error instead, so this exact text shows
    // that the function returned early.
    EXPECT_EQ(result.error(), kNoInstallerText);
}

TEST(InstallerFileTest, DeletedWhenReleasedUnlessKept) {
    test::TempDir dir;
    const auto dropped = dir.path() / "dropped.exe";
    const auto kept = dir.path() / "kept.exe";
    // The stream is a temporary, closed at the end of the statement; a handle still open could
    // block the deletion tested below.
    for (const auto& path : {dropped, kept}) std::ofstream(path) << "MZ";
    { InstallerFile file(dropped); }
    {
        InstallerFile file(kept);
        file.keep();
    }
    EXPECT_FALSE(std::filesystem::exists(dropped));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

// The uninstall entry in one hive, removed again at the end.
class UninstallEntry {
public:
    // The key is written in the 64-bit registry view, and the destructor names the same view, so
    // both reach the same key whatever the bitness of the test program.
    UninstallEntry(HKEY hive, const std::wstring& location) : hive_(hive) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(hive_, kKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            // The size is in bytes and includes the terminating null: a path of 6 characters is
            // stored as 7 * 2 = 14 bytes.
            RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                           DWORD((location.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    ~UninstallEntry() { RegDeleteKeyExW(hive_, kKey, KEY_WOW64_64KEY, 0); }
    // A copy would delete the key as soon as the first of the two objects was destroyed.
    UninstallEntry(const UninstallEntry&) = delete;
    UninstallEntry& operator=(const UninstallEntry&) = delete;

    static constexpr wchar_t kKey[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7E2A9C41-B3D5-4F68-8A17-C5E09D2B6F34}_is1";

private:
    HKEY hive_;
};

std::wstring upper(std::wstring text) {
    for (auto& c : text) c = towupper(c);
    return text;
}

TEST(InstallScopeTest, UninstallEntriesOfBothHives) {
    const auto folder = program_folder();
    ASSERT_TRUE(folder.has_value());
    const auto canonical = canonical_folder(*folder);
    ASSERT_TRUE(canonical.has_value());
    EXPECT_TRUE(canonical->starts_with(L"\\\\?\\")) << utf16_to_utf8_lossy(*canonical);
    test::TempDir other;

    const std::wstring here = folder->native();
    const std::wstring gone = (other.path() / L"removed").native();
    struct Case {
        const char* name;
        std::optional<std::wstring> machine, user;
        std::optional<std::string_view> scope;
    };
    // A scope is found only when exactly one hive names this folder. With both, the choice is
    // ambiguous and the result is none; an entry for another folder does not count, as the last
    // row shows. The rows with a machine value need the right to write to HKEY_LOCAL_MACHINE.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, std::nullopt},
        {"user only", std::nullopt, here, "/CURRENTUSER"},
        {"machine only", here, std::nullopt, "/ALLUSERS"},
        {"both", here, here, std::nullopt},
        {"trailing backslash", std::nullopt, here + L"\\", "/CURRENTUSER"},
        {"other letter case", std::nullopt, upper(here), "/CURRENTUSER"},
        {"other folder", std::nullopt, other.path().native(), std::nullopt},
        {"folder no longer there", std::nullopt, gone, std::nullopt},
        {"machine here, user elsewhere", here, other.path().native(), "/ALLUSERS"},
    };
    for (const auto& c : cases) {
        // Both entries are destroyed at the end of the iteration, so no row sees the keys of the
        // one before.
        std::optional<UninstallEntry> machine, user;
        if (c.machine) machine.emplace(HKEY_LOCAL_MACHINE, *c.machine);
        if (c.user) user.emplace(HKEY_CURRENT_USER, *c.user);
        EXPECT_EQ(find_install_scope(*canonical), c.scope) << c.name;
        EXPECT_EQ(is_installed_copy(), c.scope.has_value()) << c.name;
    }
}

// Copies the probe program into a temporary installer file and waits for its report.
class ProbeInstaller {
public:
    // dir_ is declared before out_env_, so the folder exists when its path is used here. The
    // variable must be set before the probe starts, because a child process inherits the
    // environment at its creation.
    ProbeInstaller() : out_env_("ZELMOT_PROBE_OUT", dir_.path() / "command-line.txt") {
        const auto folder = program_folder();
        installer_path_ = dir_.path() / "Zelmot_update-probe.exe";
        if (folder) std::filesystem::copy_file(*folder / ZELMOT_INSTALLER_PROBE, installer_path_);
        file_ = std::make_shared<InstallerFile>(installer_path_);
    }
    std::shared_ptr<DownloadedInstaller> installer() const { return file_; }
    // Drops only this object's reference; the InstallerFile is destroyed when the last shared
    // owner lets go.
    void release() { file_.reset(); }
    const std::filesystem::path& installer_path() const { return installer_path_; }
    // The probe's command line, none when it did not report within a generous bound.
    std::optional<std::string> command_line() const {
        const auto out = dir_.path() / "command-line.txt";
        // Polls for up to 300 * 100 ms, about 30 seconds, because the probe runs as a separate
        // process.
        for (int i = 0; i < 300 && !std::filesystem::exists(out); ++i) Sleep(100);
        auto text = read_whole_file(out);
        if (!text) return std::nullopt;
        return *text;
    }

private:
    test::TempDir dir_;
    test::ScopedEnv out_env_;
    std::filesystem::path installer_path_;
    std::shared_ptr<InstallerFile> file_;
};

TEST(StartInstallerTest, InstalledCopyGetsTheSilentSwitchesAndKeepsTheFile) {
    const auto folder = program_folder();
    ASSERT_TRUE(folder.has_value());
    // The entry must exist before start_installer runs, since it is what makes this copy count as
    // installed.
    UninstallEntry user(HKEY_CURRENT_USER, folder->native());
    ProbeInstaller probe;
    ASSERT_TRUE(std::filesystem::exists(probe.installer_path()));

    const auto started = start_installer(probe.installer(), nullptr);
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_TRUE(*started);
    const auto line = probe.command_line();
    ASSERT_TRUE(line.has_value());
    const std::string expected = "/CURRENTUSER /SILENT /NORESTART /NORESTARTAPPLICATIONS /ZELMOTUPDATE=1 /DIR=\"" +
                                 utf16_to_utf8_lossy(folder->native()) + "\"";
    // Only the end is compared, because the reported line may begin with the probe's own path.
    EXPECT_TRUE(line->ends_with(expected)) << *line;
    // Releasing the file would delete it unless it had been marked as kept, so its survival shows
    // that the successful start did so.
    probe.release();
    EXPECT_TRUE(std::filesystem::exists(probe.installer_path()));  // left to the installer
}

TEST(StartInstallerTest, CopyThatIsNotInstalledOpensTheInstallerPlainly) {
    ProbeInstaller probe;
    const auto started = start_installer(probe.installer(), nullptr);
    ASSERT_TRUE(started.has_value()) << started.error();
    // False reports a plain start, without the silent switches; no uninstall entry is created in
    // this test.
    EXPECT_FALSE(*started);
    const auto line = probe.command_line();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->find("/SILENT"), std::string::npos) << *line;
    EXPECT_EQ(line->find("/DIR"), std::string::npos) << *line;
}

TEST(StartInstallerTest, FailedStartDeletesTheFile) {
    test::TempDir dir;
    // No program is registered for this extension, so Windows has nothing to open the file with
    // and the start fails.
    const auto path = dir.path() / "installer.zelmot-no-such-type";
    std::ofstream(path) << "MZ";
    auto file = std::make_shared<InstallerFile>(path);
    const auto started = start_installer(file, nullptr);
    ASSERT_FALSE(started.has_value());
    // The error code between the two checked ends is left open.
    EXPECT_TRUE(started.error().starts_with("Запуск отменён или недоступен (код Windows ")) << started.error();
    EXPECT_TRUE(started.error().ends_with(")")) << started.error();
    // The local pointer still owns the InstallerFile here, so the deletion comes from the failed
    // start and not from the destructor.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zelmot
