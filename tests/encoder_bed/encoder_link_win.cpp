/*
 * Connects over loopback TCP to the encoder service of the test bed and exchanges raw bytes with
 * it. Opening a link reads the port and token from a file in the system folder, starts Winsock,
 * connects, sends the greeting and waits to be admitted. After that, requests go out as a kind
 * byte and a path, and answers come back as a status code with a text. Each open link owns one
 * socket and one WSAStartup, which are given up together. Errors travel as values holding an
 * HRESULT and a message.
 */
#include "encoder_bed/encoder_link_win.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace zelmot::encoder_bed {

namespace {

constexpr char kMagic[] = "ZMF1";
// The sscanf format that reads the token repeats this number, so the two have to change together.
constexpr size_t kTokenLength = 64;
constexpr uint32_t kMaxStatusText = 4096;

LinkError socket_error(const char* what) {
    // The code is fetched before anything else, since later system calls may overwrite it.
    int code = WSAGetLastError();
    return {HRESULT_FROM_WIN32(static_cast<DWORD>(code)),
            std::string("the test bed's encoder service: ") + what + " failed (" + std::to_string(code) + ")"};
}

LinkError no_service(const std::string& why) {
    return {HRESULT_FROM_WIN32(ERROR_SERVICE_NOT_ACTIVE),
            "the test bed's encoder service is not running (" + why + "); start the bed with scripts/testbed"};
}

struct ServiceInfo {
    uint16_t port;
    std::string token;
};

// Whatever goes wrong in here is reported as a service that is not running, with the reason in
// brackets, because the remedy is the same: start the bed.
std::expected<ServiceInfo, LinkError> read_service_info() {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small, the function returns the size it needs, not 0, so both ends
    // have to be checked.
    if (length == 0 || length >= MAX_PATH) return std::unexpected(no_service("no system folder"));
    std::wstring path = std::wstring(folder, length) + L"\\" + kServiceInfoFile;
    // Sharing deletion lets another process remove or rename the file while it is being read.
    // Writing is not shared, so opening fails while a writer has it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(no_service("no service file"));
    // The zero fill and the one byte held back from the read keep the text terminated for sscanf,
    // however long the file is.
    char text[128] = {};
    DWORD got = 0;
    BOOL ok = ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    unsigned port = 0;
    char token[kTokenLength + 1] = {};
    // The format stops after 64 characters, so a shorter token is caught by the length check and a
    // longer one is cut. The port is checked before it is narrowed to 16 bits.
    if (!ok || std::sscanf(text, "%u %64s", &port, token) != 2 || port == 0 || port > 65535 ||
        std::strlen(token) != kTokenLength) {
        return std::unexpected(no_service("unreadable service file"));
    }
    return ServiceInfo{static_cast<uint16_t>(port), token};
}

}  // namespace

std::expected<EncoderLink, LinkError> EncoderLink::open() {
    auto info = read_service_info();
    if (!info) return std::unexpected(info.error());
    WSADATA data;
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before it has
    // succeeded.
    if (int code = WSAStartup(MAKEWORD(2, 2), &data); code != 0) {
        return std::unexpected(LinkError{HRESULT_FROM_WIN32(static_cast<DWORD>(code)), "WSAStartup failed"});
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        // The error is captured before WSACleanup, which could change the last error code.
        LinkError error = socket_error("socket");
        WSACleanup();
        return std::unexpected(error);
    }
    EncoderLink link(s);  // owns the socket and the WSAStartup from here on
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(info->port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return std::unexpected(no_service("connection refused"));
    }
    // Requests are sent as several small pieces, which the default batching of small packets could
    // hold back. The result is not checked, since the link works without the option, just more
    // slowly.
    BOOL no_delay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
    // Converting to a string drops the terminator of the array, so 4 + 64 = 68 bytes are sent.
    std::string hello = std::string(kMagic) + info->token;
    if (auto sent = link.send(hello.data(), hello.size()); !sent) return std::unexpected(sent.error());
    if (auto admitted = link.receive_status(); !admitted) return std::unexpected(admitted.error());
    // The link is moved into the result, leaving this local with INVALID_SOCKET, so its destructor
    // closes nothing.
    return link;
}

EncoderLink::EncoderLink(EncoderLink&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}

EncoderLink& EncoderLink::operator=(EncoderLink&& other) noexcept {
    // Without this test, moving a link onto itself would close its own socket.
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, INVALID_SOCKET);
    }
    return *this;
}

EncoderLink::~EncoderLink() { close(); }

void EncoderLink::close() {
    if (socket_ != INVALID_SOCKET) {
        // The member is cleared in the same step, so a second close does nothing and WSACleanup
        // stays matched one to one with WSAStartup.
        closesocket(std::exchange(socket_, INVALID_SOCKET));
        WSACleanup();
    }
}

// Repeats until the whole buffer is sent, since one call may take just part of it. Pieces are
// capped at 1 GiB because the socket function counts in int. After an error part of the data may
// already be on its way, so the stream can no longer be trusted to be in step.
std::expected<void, LinkError> EncoderLink::send(const void* data, size_t length) {
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        int chunk = static_cast<int>(length > (1u << 30) ? (1u << 30) : length);
        int sent = ::send(socket_, at, chunk, 0);
        if (sent <= 0) return std::unexpected(socket_error("send"));
        at += sent;
        length -= static_cast<size_t>(sent);
    }
    return {};
}

// On the wire this is the kind byte, a 32-bit length and the path without a terminator: "/tmp/a"
// takes 1 + 4 + 6 = 11 bytes.
std::expected<void, LinkError> EncoderLink::send_path_request(char kind, std::string_view unix_path) {
    if (auto sent = send(&kind, 1); !sent) return sent;
    if (auto sent = send_u32(static_cast<uint32_t>(unix_path.size())); !sent) return sent;
    return send(unix_path.data(), unix_path.size());
}

std::expected<void, LinkError> EncoderLink::receive(void* data, size_t length) {
    char* at = static_cast<char*>(data);
    while (length > 0) {
        int chunk = static_cast<int>(length > (1u << 30) ? (1u << 30) : length);
        int got = recv(socket_, at, chunk, 0);
        // Zero means that the other side closed the connection in an orderly way. That sets no
        // socket error, so it gets a code of its own.
        if (got == 0) {
            return std::unexpected(LinkError{HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE),
                                             "the test bed's encoder service closed the connection"});
        }
        if (got < 0) return std::unexpected(socket_error("recv"));
        at += got;
        length -= static_cast<size_t>(got);
    }
    return {};
}

// Reads a 32-bit code, a 32-bit length and that many bytes of text, with both numbers in the
// machine's own byte order.
std::expected<void, LinkError> EncoderLink::receive_status() {
    int32_t code = 0;
    uint32_t length = 0;
    if (auto got = receive(&code, sizeof code); !got) return got;
    if (auto got = receive(&length, sizeof length); !got) return got;
    // Checked before the string is allocated, so a stream out of step cannot ask for up to 4 GiB.
    if (length > kMaxStatusText) {
        return std::unexpected(LinkError{E_UNEXPECTED, "the test bed's encoder service sent a garbled answer"});
    }
    std::string text(length, '\0');
    // The text is read even when the code is 0; left behind, it would be taken for the start of
    // the next answer.
    if (auto got = receive(text.data(), length); !got) return got;
    if (code != 0) return std::unexpected(LinkError{code, "the test bed's encoder service: " + text});
    return {};
}

bool EncoderLink::has_unread() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    // A zero timeout makes select a poll that returns at once. A connection closed by the other
    // side also counts as readable, while an error in select counts as nothing to read.
    timeval now = {0, 0};
    return select(0, &readable, nullptr, nullptr, &now) > 0;
}

std::expected<std::string, LinkError> unix_path_of(const wchar_t* windows_path) {
    // Wine's own translation, exported by its kernel32 for exactly this kind of bridge.
    using Translate = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because Windows' own kernel32 lacks this function; linking to it
    // directly would keep the program from starting there.
    auto translate = reinterpret_cast<Translate>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (translate == nullptr) {
        return std::unexpected(LinkError{HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
                                         "the test bed's encoder needs Wine (no wine_get_unix_file_name)"});
    }
    char* path = translate(windows_path);
    if (path == nullptr) {
        return std::unexpected(
            LinkError{HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "Wine has no Unix path for the file"});
    }
    // The returned text lives on the process heap and belongs to the caller, so it is copied first
    // and then freed with HeapFree.
    std::string result(path);
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

}  // namespace zelmot::encoder_bed
