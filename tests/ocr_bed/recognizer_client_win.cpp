/*
 * Sends one picture to a recognition service on the loopback address and returns its text lines as
 * UTF-16. Each call finds the port, opens its own connection, writes a header and the raw pixels,
 * then reads a 12-byte answer head and a body whose length that head gives. Numbers on the wire
 * are little-endian, and the order of writes and reads is the protocol, so both sides must change
 * together.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ocr_bed/recognizer_client_win.h"

#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "base/text_encoding.h"

namespace zelmot::ocr_bed {
namespace {

constexpr char kMagic[4] = {'Z', 'O', 'B', '1'};
constexpr DWORD kSocketTimeoutMs = 180'000;  // beyond the service's own limit on the engine
constexpr uint32_t kMaxAnswer = 16u << 20;
constexpr wchar_t kPortKey[] = L"Software\\Zelmot Test Bed\\Recognizer";
constexpr wchar_t kPortVariable[] = L"ZELMOT_OCR_BED_PORT";

HRESULT last_socket_error() { return HRESULT_FROM_WIN32(static_cast<DWORD>(WSAGetLastError())); }

// The test bed writes the service's port into the prefix's registry; a test may name another.
std::optional<uint16_t> service_port() {
    wchar_t text[16];
    // The result is the text's length when it fits, the needed size when it doesn't, and 0 when
    // the variable is missing. Only 1 to 15 counts as a value; otherwise the registry decides.
    DWORD n = GetEnvironmentVariableW(kPortVariable, text, 16);
    if (n > 0 && n < 16) {
        std::string digits = utf16_to_utf8_lossy(std::wstring_view(text, n));
        unsigned value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text must be a number from 1 to 65535: "80a" stops short of the end, "70000"
        // is out of range. Such a value gives no port at all; the registry isn't tried.
        if (ec == std::errc{} && end == digits.data() + digits.size() && value > 0 && value < 65536)
            return static_cast<uint16_t>(value);
        return std::nullopt;
    }
    DWORD port = 0;
    DWORD size = sizeof port;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kPortKey, L"Port", RRF_RT_REG_DWORD, nullptr, &port, &size) != ERROR_SUCCESS ||
        port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

class Socket {
public:
    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // The socket is closed before WSACleanup ends this use of Winsock, and the flag pairs the
    // cleanup with a start-up that succeeded.
    ~Socket() {
        if (s_ != INVALID_SOCKET) closesocket(s_);
        if (started_) WSACleanup();
    }

    HRESULT connect_to(uint16_t port) {
        WSADATA data;
        if (int rc = WSAStartup(MAKEWORD(2, 2), &data); rc != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(rc));
        started_ = true;
        s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s_ == INVALID_SOCKET) return last_socket_error();
        DWORD timeout = kSocketTimeoutMs;
        setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        setsockopt(s_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return last_socket_error();
        return S_OK;
    }

    HRESULT send_all(const void* data, size_t size) {
        auto* p = static_cast<const char*>(data);
        while (size > 0) {
            // send takes an int, so a piece is at most 1 MiB. It may accept less than offered,
            // hence the advance by what it reports.
            int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
            int sent = send(s_, p, chunk, 0);
            if (sent <= 0) return last_socket_error();
            p += sent;
            size -= static_cast<size_t>(sent);
        }
        return S_OK;
    }

    HRESULT receive_all(void* data, size_t size) {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            int got = recv(s_, p, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
            if (got < 0) return last_socket_error();
            // Zero means the service closed the connection before the full size arrived. That sets
            // no socket error, so it gets its own code.
            if (got == 0) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
            p += got;
            size -= static_cast<size_t>(got);
        }
        return S_OK;
    }

private:
    SOCKET s_ = INVALID_SOCKET;
    bool started_ = false;
};

void put_u32(std::string& out, uint32_t v) {
    // Lowest byte first whatever the host's order: 800 (0x320) goes out as 20 03 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t get_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void complain(const std::string& text) {
    std::string line = "ocr bed: " + text + "\n";
    OutputDebugStringA(line.c_str());
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

std::expected<std::vector<std::wstring>, HRESULT> recognize_on_host(std::span<const uint8_t> pixels, int32_t width,
                                                                    int32_t height,
                                                                    const std::string& engine_languages) {
    auto port = service_port();
    if (!port) {
        complain("no recognition service: the test bed sets its port (or ZELMOT_OCR_BED_PORT does)");
        return std::unexpected(HRESULT_FROM_WIN32(ERROR_SERVICE_NOT_ACTIVE));
    }
    Socket socket;
    if (HRESULT hr = socket.connect_to(*port); FAILED(hr)) {
        complain(fmt::format("cannot reach the recognition service on port {} (0x{:08X})", *port,
                             static_cast<uint32_t>(hr)));
        return std::unexpected(hr);
    }
    std::string head(kMagic, 4);
    put_u32(head, static_cast<uint32_t>(width));
    put_u32(head, static_cast<uint32_t>(height));
    head.push_back(static_cast<char>(engine_languages.size() & 0xFF));
    head.push_back(static_cast<char>((engine_languages.size() >> 8) & 0xFF));
    head += engine_languages;
    if (HRESULT hr = socket.send_all(head.data(), head.size()); FAILED(hr)) return std::unexpected(hr);
    // The pixels follow with no length of their own; the width and height in the header are all
    // that tells their amount.
    if (HRESULT hr = socket.send_all(pixels.data(), pixels.size()); FAILED(hr)) return std::unexpected(hr);

    unsigned char answer[12];
    if (HRESULT hr = socket.receive_all(answer, sizeof answer); FAILED(hr)) return std::unexpected(hr);
    if (std::memcmp(answer, kMagic, 4) != 0) {
        complain("the recognition service answered something else");
        return std::unexpected(E_UNEXPECTED);
    }
    uint32_t status = get_u32(answer + 4);
    uint32_t length = get_u32(answer + 8);
    // The length comes from the other side, so it is capped at 16 MiB before a buffer that large
    // is allocated.
    if (length > kMaxAnswer) return std::unexpected(E_UNEXPECTED);
    std::string body(length, '\0');
    if (HRESULT hr = socket.receive_all(body.data(), body.size()); FAILED(hr)) return std::unexpected(hr);
    // Judged only after the body is read, because on a refusal the body holds the reason.
    if (status != 0) {
        complain("the recognition service refused: " + body);
        // Only a value with the top bit set reads as a failed HRESULT: 0x80004005 is passed on,
        // while 5 becomes E_FAIL.
        return std::unexpected(static_cast<HRESULT>(status & 0x80000000u ? status : E_FAIL));
    }
    std::vector<std::wstring> lines;
    // An empty body gives no lines, not one empty line. A newline at the very end adds an empty
    // last line. After the final piece `at` is size + 1, which ends the loop.
    for (size_t at = 0; !body.empty() && at <= body.size();) {
        size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        lines.push_back(utf8_to_utf16_lossy(std::string_view(body).substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

}  // namespace zelmot::ocr_bed
