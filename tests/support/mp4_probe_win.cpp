/*
 * Asks the bed's encoder service about an MP4 file over a link opened afresh for each call. `ask`
 * sends a request letter and the file's Unix path, and the caller then reads the answer off the
 * same link. The reads must keep the order of the stream: status first, then the sizes, then the
 * data they measure. A failure at any step comes back as text.
 */
#include "support/mp4_probe_win.h"

#include <nlohmann/json.hpp>

#include "encoder_bed/encoder_link_win.h"

namespace zelmot::encoder_bed {

namespace {

constexpr uint32_t kMaxAnswer = 64u << 20;

std::string text_of(const LinkError& error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(error.code));
    return error.text + " (" + code + ")";
}

// Opens a link and sends a request about `file`; the link is then ready for the answer.
std::expected<EncoderLink, std::string> ask(char kind, const std::filesystem::path& file) {
    auto link = EncoderLink::open();
    if (!link) return std::unexpected(text_of(link.error()));
    // Made absolute first, since a relative path means something only against this process's
    // current directory.
    auto path = unix_path_of(std::filesystem::absolute(file).c_str());
    if (!path) return std::unexpected(text_of(path.error()));
    auto sent = link->send_path_request(kind, *path);
    if (!sent) return std::unexpected(text_of(sent.error()));
    return std::move(*link);
}

}  // namespace

std::expected<Mp4Facts, std::string> probe_mp4(const std::filesystem::path& file) {
    auto link = ask('P', file);
    if (!link) return std::unexpected(link.error());
    uint32_t length = 0;
    auto got = link->receive_status();
    if (got) got = link->receive(&length, sizeof length);
    if (got && length > kMaxAnswer) return std::unexpected("an answer of " + std::to_string(length) + " bytes");
    // After a failed status, `length` is still 0, so this stays empty and the error is reported
    // below.
    std::string body(length, '\0');
    if (got) got = link->receive(body.data(), length);
    if (!got) return std::unexpected(text_of(got.error()));
    // A missing key or a value of the wrong type throws too, and ends up as the same kind of
    // error.
    try {
        auto json = nlohmann::json::parse(body);
        Mp4Facts facts;
        facts.format = json.at("format").get<std::string>();
        facts.codec = json.at("codec").get<std::string>();
        facts.width = json.at("width").get<int>();
        facts.height = json.at("height").get<int>();
        facts.times = json.at("times").get<std::vector<int64_t>>();
        return facts;
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string("an unreadable answer: ") + e.what());
    }
}

std::expected<DecodedFrame, std::string> decode_mp4_frame(const std::filesystem::path& file, int index) {
    auto link = ask('D', file);
    if (!link) return std::unexpected(link.error());
    // The index completes the request, so it goes out before the status is awaited.
    auto got = link->send_u32(static_cast<uint32_t>(index));
    uint32_t size[2] = {};
    if (got) got = link->receive_status();
    if (got) got = link->receive(size, sizeof size);
    if (!got) return std::unexpected(text_of(got.error()));
    // The limit is 256 MiB of pixels: 8192 x 8192 x 4 meets it exactly and passes, one more row is
    // refused.
    if (uint64_t{size[0]} * size[1] * 4 > kMaxAnswer * 4ull) {
        return std::unexpected("a frame of " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
    }
    DecodedFrame frame;
    frame.width = static_cast<int>(size[0]);
    frame.height = static_cast<int>(size[1]);
    // Four bytes a pixel with no row padding, filled by a single read.
    frame.rgba.resize(size_t{size[0]} * size[1] * 4);
    got = link->receive(frame.rgba.data(), frame.rgba.size());
    if (!got) return std::unexpected(text_of(got.error()));
    return frame;
}

}  // namespace zelmot::encoder_bed
