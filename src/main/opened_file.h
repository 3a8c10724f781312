// Classifying and loading a path that the user opens (command line or open-file dialog).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/error_text.h"
#include "main/worker_outcomes.h"

namespace zelmot {

// mp4, m4v, mov, mkv, webm, avi in any ASCII letter case.
bool has_video_extension(const std::filesystem::path& path);

// A video by its extension, else the image decoded by the codecs (their error text). A
// system short of memory for the image gives an error text too, not an exception.
std::expected<OpenedFile, std::string> load_opened_file(const std::filesystem::path& path);

}  // namespace zelmot
