// Small fixtures shared by tests of both builds.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "base/platform.h"

namespace zelmot::test {

// Sets (or with nullopt, unsets) an environment variable for the scope, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::filesystem::path>& value)
        : name_(name), old_(env_path(name)) {
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::filesystem::path>& value) {
#ifdef _WIN32
        std::wstring wname(name_.begin(), name_.end());
        SetEnvironmentVariableW(wname.c_str(), value ? value->c_str() : nullptr);
#else
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }
    std::string name_;
    std::optional<std::filesystem::path> old_;
};

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& leaf = "zelmot-test") {
        std::random_device rd;
        path_ = temp_folder() / (leaf.native() + std::filesystem::path("-" + std::to_string(rd())).native());
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

#ifdef _WIN32
// CreateProcessW for a test's helper program. On a loaded test bed Wine now and then loses a
// new process while it is still loading (ERROR_INTERNAL_ERROR, before any of its code ran);
// that start is made again, a few times at most. Any other failure is returned at once.
inline bool start_process(std::wstring command_line, PROCESS_INFORMATION& info,
                          const wchar_t* application = nullptr) {
    constexpr int kStarts = 3;
    for (int start = 0; start < kStarts; ++start) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring command = command_line;  // CreateProcessW may write into it
        if (CreateProcessW(application, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
    }
    return false;
}
#endif

}  // namespace zelmot::test
