// Where the settings file lives, how it is read at start-up and written on every save.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace zelmot {

// LOCALAPPDATA (else the temporary folder) joined with "Bramlex".
std::filesystem::path get_settings_base_folder();
// <base>/Zelmotik/settings.json
std::filesystem::path get_settings_file_path();
// <base>/Zelmot/settings.json, read only when the current file is absent.
std::filesystem::path get_legacy_settings_file_path();

// A real file holds a few hundred bytes (a long folder path adds a few kilobytes at most);
// anything larger is not read and counts as malformed.
inline constexpr uint64_t kMaxSettingsFileBytes = 1024 * 1024;

// Never fails: a missing, unreadable, malformed or oversized file gives the defaults. When
// the current file is absent, autostart is forced off.
Settings load_settings();
// Writes the whole record through settings.tmp and a replacing move.
std::expected<void, std::string> save_settings(const Settings& settings);

// The document rules of the file, apart from the file system (a BOM already removed).
std::optional<Settings> parse_settings_json(std::string_view text);
// The exact bytes of the file.
std::expected<std::string, std::string> serialize_settings(const Settings& settings);

}  // namespace zelmot
