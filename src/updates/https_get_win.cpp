// Blocking HTTPS GET with WinHTTP: fixed headers and time-outs, no redirects, status 200
// only, and the body capped in size and reading time.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <fmt/format.h>

#include "base/error_text.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "updates/installer.h"
#include "updates/update_site.h"
#include "updates/updates_win.h"

namespace zelmot {

namespace {

constexpr wchar_t kUserAgent[] = L"Zelmot Update";
constexpr int kTimeoutMs = 4000;  // name resolution, connection, sending, receiving each
constexpr size_t kReadChunk = 8192;
#ifdef ZELMOT_TEST_SWITCHES
constexpr char kTestPortVariable[] = "ZELMOT_UPDATE_TEST_PORT";
#endif

// WinHTTP handles have a close function of their own; CloseHandle does not fit them.
struct CloseWinHttp {
    bool operator()(HINTERNET handle) const noexcept { return WinHttpCloseHandle(handle) != 0; }
};
// A WinHTTP handle, closed when dropped.
using WinHttpHandle = Unique<owner_traits::NullEmpty<HINTERNET, CloseWinHttp>>;

// The handle, or the calling thread's last system error when it is null.
std::expected<HINTERNET, std::string> check_winhttp_handle(HINTERNET handle) {
    // Reads the thread's last error, so the handle must come straight from the WinHTTP call with
    // no other system call in between.
    if (!handle) return std::unexpected(last_os_error_text());
    return handle;
}

}  // namespace

HttpsEndpoint update_site() {
#ifdef ZELMOT_TEST_SWITCHES
    // A test bed keeps the program under test off the network by naming a port on this
    // machine; nothing but the loopback host can be chosen this way. Test builds only.
    if (const auto port_text = env_path(kTestPortVariable)) {
        const std::wstring& text = port_text->native();
        uint32_t port = 0;
        // Five digits at most keep the sum below at 99999 or less, far from overflowing; the range
        // test then refuses what is above 65535.
        bool digits = !text.empty() && text.size() <= 5;
        for (wchar_t c : text) {
            // Once false, digits stays false: "80a" stops adding at the "a" and falls through to
            // the normal site. "8443" builds up as 8, 84, 844, 8443.
            digits = digits && c >= L'0' && c <= L'9';
            if (digits) port = port * 10 + uint32_t(c - L'0');
        }
        if (digits && port >= 1 && port <= 65535) return HttpsEndpoint{"localhost", uint16_t(port)};
    }
#endif
    return HttpsEndpoint{std::string(kUpdateSiteHost), kUpdateSitePort};
}

// Each failed step returns its error text at once, and the handles opened so far close themselves.
// A body is returned only after the read loop has reached the end of the data.
std::expected<std::string, std::string> https_get_from(const HttpsEndpoint& site, std::string_view path,
                                                       std::string_view media_type, uint64_t max_bytes,
                                                       uint64_t max_seconds) {
    const std::wstring wide_path = utf8_to_utf16_lossy(path);
    const std::wstring headers =
        utf8_to_utf16_lossy(fmt::format("Cache-Control: no-cache\r\nAccept: {}\r\n", media_type));
    const std::wstring host = utf8_to_utf16_lossy(site.host);

    auto session_handle = check_winhttp_handle(
        WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_handle) return std::unexpected(session_handle.error());
    // Declared in opening order, so they close request, connection, session.
    WinHttpHandle session(*session_handle);
    // Set on the session before anything is opened from it, so the connection and request inherit
    // the values. They limit single operations, not the whole transfer, which is why the read loop
    // keeps its own clock.
    if (!WinHttpSetTimeouts(session.get(), kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs))
        return std::unexpected(last_os_error_text());

    // Only records the host and port; the network is first used when the request is sent.
    auto connect_handle = check_winhttp_handle(WinHttpConnect(session.get(), host.c_str(), site.port, 0));
    if (!connect_handle) return std::unexpected(connect_handle.error());
    WinHttpHandle connection(*connect_handle);

    auto request_handle = check_winhttp_handle(WinHttpOpenRequest(connection.get(), L"GET", wide_path.c_str(), nullptr,
                                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                                  WINHTTP_FLAG_SECURE));
    if (!request_handle) return std::unexpected(request_handle.error());
    WinHttpHandle request(*request_handle);

    // Must be set before sending. A 302 then arrives as an ordinary status and ends as an error
    // below instead of leading to another address.
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof(disable)))
        return std::unexpected(last_os_error_text());
    // A length of -1 lets WinHTTP measure the zero-terminated header text itself.
    if (!WinHttpSendRequest(request.get(), headers.c_str(), DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return std::unexpected(last_os_error_text());
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return std::unexpected(last_os_error_text());

    DWORD status = 0;
    DWORD status_size = sizeof(status);
    // WINHTTP_QUERY_FLAG_NUMBER writes the status as a DWORD rather than text, hence the four-byte
    // buffer.
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX))
        return std::unexpected(last_os_error_text());
    if (status != 200) return std::unexpected(format_http_status_error(status));

    // The clock starts once the headers are in, so connecting does not count towards max_seconds.
    // A steady clock is not disturbed when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    std::string body;
    char chunk[kReadChunk];
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), chunk, sizeof(chunk), &got)) return std::unexpected(last_os_error_text());
        // A successful read of zero bytes marks the end of the response; an empty response gives
        // an empty string, not an error.
        if (got == 0) return body;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        // Tested before appending, so body never grows past max_bytes. With a limit of 10000, a
        // first chunk of 8192 fits and a second one is refused, since only 1808 bytes remain. The
        // time is looked at once per chunk, so one slow read can run past the limit before it is
        // noticed.
        if (!body_within_limits(body.size(), got, max_bytes, uint64_t(elapsed.count()), max_seconds))
            return std::unexpected(std::string(kBodyLimitText));
        body.append(chunk, got);
    }
}

std::expected<std::string, std::string> https_get(std::string_view path, std::string_view media_type,
                                                  uint64_t max_bytes, uint64_t max_seconds) {
    return https_get_from(update_site(), path, media_type, max_bytes, max_seconds);
}

}  // namespace zelmot
