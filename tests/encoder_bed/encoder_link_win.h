// The Windows side of the loopback link to the test bed's encoder service
// (mf_encoder_service.py, whose header describes the requests). Used by the stand-in sink
// writer and by the tests that look into the files it wrote. Depends on nothing of the
// program, so that a fault of the program is never mirrored here.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zelmot::encoder_bed {

// An HRESULT with the words that explain it.
struct LinkError {
    HRESULT code;
    std::string text;
};

// "PORT TOKEN", written by the service into the prefix's system folder.
inline constexpr wchar_t kServiceInfoFile[] = L"zelmot-encoder-service.txt";

class EncoderLink {
public:
    // Connects to the service named by the prefix's info file and shows it the token.
    static std::expected<EncoderLink, LinkError> open();

    EncoderLink(EncoderLink&& other) noexcept;
    EncoderLink& operator=(EncoderLink&& other) noexcept;
    EncoderLink(const EncoderLink&) = delete;
    EncoderLink& operator=(const EncoderLink&) = delete;
    ~EncoderLink();

    std::expected<void, LinkError> send(const void* data, size_t length);
    std::expected<void, LinkError> send_u32(uint32_t value) { return send(&value, sizeof value); }
    // A request's kind byte followed by the path's length and UTF-8 bytes.
    std::expected<void, LinkError> send_path_request(char kind, std::string_view unix_path);
    std::expected<void, LinkError> receive(void* data, size_t length);
    // The service's answer: success, or its failure as an error.
    std::expected<void, LinkError> receive_status();
    // True when the service has sent something unasked (a failure while frames arrive).
    bool has_unread();

private:
    explicit EncoderLink(SOCKET socket) : socket_(socket) {}
    void close();
    SOCKET socket_ = INVALID_SOCKET;
};

// The Unix path Wine gives a Windows path (the same mapping the program's file calls use).
std::expected<std::string, LinkError> unix_path_of(const wchar_t* windows_path);

}  // namespace zelmot::encoder_bed
