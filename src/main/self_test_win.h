// The self-test mode: "--smoke-test <folder>" checks the grab, the icon and PNG writing, the
// video encoder and text recognition once, writes its results into the folder and exits.
#pragma once

#include <filesystem>
#include <optional>

namespace zelmot {

// Exit code: 0 when every check passed, 1 on the first failure, 2 without a folder.
int run_self_test(const std::optional<std::filesystem::path>& folder);

}  // namespace zelmot
