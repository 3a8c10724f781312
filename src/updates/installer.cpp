/*
 * Decides whether downloaded bytes are acceptable, names the temporary file, picks the install
 * scope and builds the installer's command line, without calling the system: the digest and the
 * random numbers come in as functions. No state is shared between the functions. A download passes
 * through the size and time limits chunk by chunk, then the body check, then the file naming; a
 * start compares folders, derives the scope and builds the switches from it. Refusals come back as
 * false, an empty optional or an error text.
 */
#include "updates/installer.h"

#include <fmt/format.h>
#include <vector>

namespace zelmot {

namespace {

constexpr std::string_view kInstallerFilePrefix = "Zelmot_update-";
constexpr std::string_view kInstallerFileSuffix = ".exe";
constexpr std::string_view kFileNameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomCharacters = 6;
// Begins with a space because the scope switch stands before it, and ends in "=" because the
// quoted folder follows directly.
constexpr std::string_view kSilentSwitches = " /SILENT /NORESTART /NORESTARTAPPLICATIONS /ZELMOTUPDATE=1 /DIR=";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The prefix ("\\?\C:", "\\?\UNC\server\share") and the names after it.
struct PathParts {
    std::string prefix;
    // Views into the path that was split, so they must not outlive it; the prefix is a copy
    // because its separators are rewritten as backslashes.
    std::vector<std::string_view> names;
};

// For example, "\\?\C:\Apps\.\Zelmot\" gives the prefix "\\?\C:" and the names "Apps" and
// "Zelmot": the "." and the empty name after the last separator are dropped. A ".." is kept as an
// ordinary name.
PathParts split_windows_path(std::string_view path) {
    PathParts parts;
    size_t at = 0;
    auto next_name = [&]() {
        while (at < path.size() && is_separator(path[at])) ++at;
        const size_t start = at;
        while (at < path.size() && !is_separator(path[at])) ++at;
        return path.substr(start, at - start);
    };
    // Leading separators and "?" or "." device markers, then a drive or UNC server and share.
    std::string prefix;
    size_t leading = 0;
    while (leading < path.size() && is_separator(path[leading])) ++leading;
    prefix.append(leading, '\\');
    at = leading;
    if (leading >= 2) {
        std::string_view first = next_name();
        prefix += first;
        if (first == "?" || first == ".") {
            std::string_view device = next_name();
            prefix += '\\';
            prefix += device;
            // Here the server and share belong to the prefix too: "\\?\UNC\srv\data\x" has the
            // prefix "\\?\UNC\srv\data" and the single name "x".
            if (device == "UNC") {
                prefix += '\\';
                prefix += next_name();
                prefix += '\\';
                prefix += next_name();
            }
        } else {
            prefix += '\\';
            prefix += next_name();  // the share of \\server\share
        }
    } else if (leading == 0 && path.size() >= 2 && path[1] == ':') {
        prefix = std::string(path.substr(0, 2));
        at = 2;
    }
    parts.prefix = std::move(prefix);
    while (at < path.size()) {
        const std::string_view name = next_name();
        if (!name.empty() && name != ".") parts.names.push_back(name);
    }
    return parts;
}

}  // namespace

std::expected<void, std::string> verify_installer_body(
    std::string_view body, std::string_view expected_sha256,
    const std::function<std::expected<std::string, std::string>(std::string_view)>& digest) {
    // The length test comes first, so the two indexed reads stay inside the body, and a body that
    // is no executable is refused without computing a digest.
    if (body.size() < 2 || body[0] != 'M' || body[1] != 'Z')
        return std::unexpected(std::string(kInstallerDigestMismatchText));
    auto actual = digest(body);
    if (!actual) return std::unexpected(std::move(actual.error()));
    // Compared as text, so an expected digest in upper case would not match.
    if (*actual != expected_sha256) return std::unexpected(std::string(kInstallerDigestMismatchText));
    return {};
}

std::string installer_file_name(const std::function<uint32_t()>& random) {
    std::string name(kInstallerFilePrefix);
    // The remainder maps any value onto the 62 characters: 26 picks "a", and 63 wraps round to 1,
    // which is "B".
    for (int i = 0; i < kRandomCharacters; ++i) name += kFileNameAlphabet[random() % kFileNameAlphabet.size()];
    name += kInstallerFileSuffix;
    return name;
}

std::optional<std::string_view> install_scope(bool machine_matches, bool user_matches) {
    // Equal flags cover both refusals: no entry names the folder, or both do and the scope is
    // ambiguous.
    if (machine_matches == user_matches) return std::nullopt;
    return machine_matches ? kAllUsersScope : kCurrentUserScope;
}

std::optional<std::string> silent_installer_parameters(std::string_view scope, std::string_view program_folder) {
    // The folder must stay one argument: a quote or a control character could end it and
    // start switches of its own, so such a folder gets no silent start at all.
    if (program_folder.empty()) return std::nullopt;
    for (char c : program_folder) {
        // Without the cast, bytes of non-ASCII UTF-8 letters would be negative where char is
        // signed, and a folder with a Cyrillic name would be refused as a control character.
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    }
    // Backslashes before the closing quote would escape it ("C:\" is a drive's root):
    // doubled, they read as one backslash and the quote still closes the argument.
    std::string folder(program_folder);
    size_t trailing = 0;
    while (trailing < folder.size() && folder[folder.size() - 1 - trailing] == '\\') ++trailing;
    folder.append(trailing, '\\');
    return fmt::format("{}{}\"{}\"", scope, kSilentSwitches, folder);
}

// Names are compared byte for byte, so a difference in letter case counts as a different folder,
// and "C:\Apps" does not equal "\\?\C:\Apps". Both paths should come from the same canonical form.
bool same_windows_folder(std::string_view a, std::string_view b) {
    const PathParts pa = split_windows_path(a);
    const PathParts pb = split_windows_path(b);
    return pa.prefix == pb.prefix && pa.names == pb.names;
}

std::string file_error_text(std::string_view error, std::string_view path) {
    std::string quoted;
    quoted.reserve(path.size() + 8);
    for (char c : path) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return fmt::format("{} at path \"{}\"", error, quoted);
}

bool body_within_limits(uint64_t body_bytes, uint64_t chunk_bytes, uint64_t max_bytes, uint64_t elapsed_ms,
                        uint64_t max_seconds) {
    // Subtracting after the first test avoids a sum that could wrap round. With a limit of 100 and
    // 60 bytes held, a chunk of 40 passes and one of 41 is refused.
    if (chunk_bytes > max_bytes || body_bytes > max_bytes - chunk_bytes) return false;
    // The limit itself is already too late: for 90 seconds, 89999 ms passes and 90000 ms does not.
    return elapsed_ms < max_seconds * 1000;
}

std::string format_http_status_error(uint32_t status) { return fmt::format("Сайт вернул HTTP {}", status); }

}  // namespace zelmot
