/*
 * Sorts a path into video or image by its extension alone. A video path is passed on unread, while
 * every other path is decoded here into an image, with a failed decode returned as text.
 */
#include "main/opened_file.h"

#include <array>
#include <new>

#include "base/image_codecs.h"
#include "base/text_encoding.h"

namespace zelmot {

bool has_video_extension(const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 6> kVideo = {"mp4", "m4v", "mov", "mkv", "webm", "avi"};
    const std::filesystem::path ext = path.extension();
    if (ext.empty()) return false;
    auto utf8 = path_to_utf8(ext);
    // An extension of a lone dot has nothing to compare and counts as no video. Past this check
    // substr(1) can drop the dot, so ".MP4" is compared as "mp4".
    if (!utf8 || utf8->size() < 2) return false;
    std::string lower = utf8->substr(1);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    for (std::string_view v : kVideo) {
        if (lower == v) return true;
    }
    return false;
}

std::expected<OpenedFile, std::string> load_opened_file(const std::filesystem::path& path) {
    if (has_video_extension(path)) return OpenedFile{OpenedVideo{path}};
    try {
        auto image = read_image_file(path);
        if (!image) return std::unexpected(image.error());
        return OpenedFile{OpenedImage{std::move(*image)}};
    } catch (const std::bad_alloc&) {
        return std::unexpected(kOutOfMemoryText);
    }
}

}  // namespace zelmot
