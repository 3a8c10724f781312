/*
 * Decides from the bytes of a product page whether it announces a version newer than the installed
 * one. The page must first pass a UTF-8 check; then its JSON-LD blocks are scanned in order, and
 * the first one that describes this product settles the answer. Its version text becomes four
 * numbers that are compared with the installed ones, and its download link is reduced to a site
 * path and a digest. A bad link only leaves the installer out, while a missing or malformed
 * version is an error. The functions share constants but no mutable state.
 */
#include "updates/update_check.h"

#include <charconv>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text_encoding.h"

namespace zelmot {

namespace {

// Matched byte for byte: a script tag with another attribute, other quotes or extra blanks is not
// seen as a block.
constexpr std::string_view kBlockStart = "<script type=\"application/ld+json\">";
constexpr std::string_view kBlockEnd = "</script>";
constexpr std::string_view kInstallerPrefix = "/api/app-releases/file/zelmot-";
constexpr std::string_view kInstallerSuffix = ".exe";
constexpr size_t kDigestDigits = 64;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts one leading plus and leading zeros, so "+7" and "007" both give 7, while "", "+" and
// "-1" give none.
std::optional<uint16_t> parse_component(std::string_view part) {
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    uint32_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
        // Checked after each digit, not at the end: the value is at most 65535 before the next
        // step, so it peaks at 655359 and a long run of digits cannot wrap the 32-bit sum.
        if (value > 65535) return std::nullopt;
    }
    return uint16_t(value);
}

std::string product_page_url(std::string_view site_host) {
    return fmt::format("https://{}{}", site_host, kProductPagePath);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    text = trim_unicode_space(text);
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    Version version{};
    size_t index = 0;
    while (true) {
        const size_t dot = text.find('.');
        // A fifth part is refused here, before it could be written past the end of the array.
        if (index == version.size()) return std::nullopt;
        // Without a further dot the length is npos and the part runs to the end. A trailing dot,
        // as in "1.2.3.4.", leaves one more round and so is refused as well.
        const auto component = parse_component(text.substr(0, dot));
        if (!component) return std::nullopt;
        version[index++] = *component;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // Too few parts: "1.2.3" leaves the loop with index 3.
    if (index != version.size()) return std::nullopt;
    return version;
}

std::optional<std::string> utf8_error_text(std::string_view bytes) {
    const size_t n = bytes.size();
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // The length counts the bytes accepted before the offending one, lead byte included: E2 82 41
    // at the start reports 2 bytes from index 0. A bad lead byte counts as 1.
    auto invalid = [](size_t len, size_t at) {
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", len, at);
    };
    auto incomplete = [](size_t at) { return fmt::format("incomplete utf-8 byte sequence from index {}", at); };
    while (i < n) {
        const unsigned char first = byte(i);
        if (first < 0x80) {
            ++i;
            continue;
        }
        // The sequence's width from its lead byte; the second byte's range excludes
        // overlong forms, surrogates and code points above U+10FFFF.
        size_t width = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (first >= 0xC2 && first <= 0xDF) {
            width = 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            width = 3;
            if (first == 0xE0) low = 0xA0;
            if (first == 0xED) high = 0x9F;
        } else if (first >= 0xF0 && first <= 0xF4) {
            width = 4;
            if (first == 0xF0) low = 0x90;
            if (first == 0xF4) high = 0x8F;
        } else {
            // Reached by stray continuation bytes, by C0 and C1, and by F5 and above.
            return invalid(1, i);
        }
        for (size_t k = 1; k < width; ++k) {
            // Tested before the byte is read, so it is also the bounds check. A text that ends
            // after E2 82 is incomplete, but E2 41 is invalid because the bad byte comes first.
            if (i + k >= n) return incomplete(i);
            const unsigned char b = byte(i + k);
            const bool ok = k == 1 ? (b >= low && b <= high) : is_continuation(b);
            if (!ok) return invalid(k, i);
        }
        i += width;
    }
    return std::nullopt;
}

// Takes both the absolute link and the path alone, and returns the path form. The digest is
// lowered to match the output of hex_lower, while the path keeps the letter case of the link.
std::optional<UpdateInstaller> installer_from_download_url(std::string_view url, std::string_view site_host) {
    const std::string site_prefix = fmt::format("https://{}", site_host);
    if (url.starts_with(site_prefix)) url.remove_prefix(site_prefix.size());
    if (url.size() != kInstallerPrefix.size() + kDigestDigits + kInstallerSuffix.size() ||
        !url.starts_with(kInstallerPrefix) || !url.ends_with(kInstallerSuffix)) {
        return std::nullopt;
    }
    const std::string_view digits = url.substr(kInstallerPrefix.size(), kDigestDigits);
    std::string digest;
    digest.reserve(kDigestDigits);
    for (char c : digits) {
        if (!is_hex_digit(c)) return std::nullopt;
        digest.push_back(c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c);
    }
    return UpdateInstaller{std::string(url), std::move(digest)};
}

std::expected<std::optional<UpdateInfo>, std::string> read_update_page(std::string_view page,
                                                                      std::string_view installed_version,
                                                                      std::string_view site_host) {
    if (auto error = utf8_error_text(page)) return std::unexpected(std::move(*error));

    const std::string page_url = product_page_url(site_host);
    std::optional<nlohmann::json> deciding;
    for (size_t at = page.find(kBlockStart); at != std::string_view::npos;) {
        const size_t content = at + kBlockStart.size();
        const size_t next = page.find(kBlockStart, content);
        // A block is cut at the next block's start, so one without an end tag cannot swallow its
        // successor; if no end tag is found, the whole cut is parsed.
        std::string_view part = page.substr(content, next == std::string_view::npos ? next : next - content);
        part = part.substr(0, part.find(kBlockEnd));
        // Advanced before the parsing, because the continue statements below would otherwise test
        // the same block forever.
        at = next;

        auto block = nlohmann::json::parse(part.begin(), part.end(), nullptr, /*allow_exceptions=*/false);
        // Broken JSON comes back as a discarded value instead of an exception, and only this block
        // is passed over.
        if (block.is_discarded() || !block.is_object()) continue;
        const auto type = block.find("@type");
        const auto url = block.find("url");
        if (type == block.end() || !type->is_string() || type->get_ref<const std::string&>() != "SoftwareApplication")
            continue;
        if (url == block.end() || !url->is_string() || url->get_ref<const std::string&>() != page_url) continue;
        // The first match is final: if its version turns out unusable, later blocks are not tried.
        deciding = std::move(block);
        break;
    }
    if (!deciding) return std::unexpected(std::string(kNoSiteVersionText));

    const auto version_field = deciding->find("applicationVersion");
    if (version_field == deciding->end() || !version_field->is_string())
        return std::unexpected(std::string(kNoSiteVersionText));
    // A reference into the deciding block, which must stay alive and unchanged until the last use
    // below.
    const std::string& version_text = version_field->get_ref<const std::string&>();
    const auto site_version = parse_version(version_text);
    if (!site_version) return std::unexpected(std::string(kNoSiteVersionText));

    UpdateInfo info{std::string(trim_unicode_space(version_text)), std::nullopt};
    const auto download = deciding->find("downloadUrl");
    if (download != deciding->end() && download->is_string())
        info.installer = installer_from_download_url(download->get_ref<const std::string&>(), site_host);

    const auto installed = parse_version(installed_version);
    if (!installed) return std::unexpected(std::string(kBadInstalledVersionText));
    if (*site_version > *installed) return info;
    return std::nullopt;
}

}  // namespace zelmot
