#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "base/native_window_win.h"

namespace zelmot {
namespace {

constexpr wchar_t kTitle[] = L"probe";
constexpr UINT kAnswered = WM_APP + 1;  // the handler answers 42
constexpr LRESULT kFailedAnswer = 7;

// What the handler saw, and whether the record was bound at the ends of the window's life.
struct Probe {
    std::vector<UINT> seen;
    bool bound_at_create = false;
    bool bound_at_destroy = true;
    UINT throws_on = 0;  // the handler throws on this message
};

LRESULT handle_probe(HWND window, Probe& probe, UINT message, WPARAM wparam, LPARAM lparam) {
    probe.seen.push_back(message);
    if (message == WM_NCCREATE) probe.bound_at_create = window_record<Probe>(window) == &probe;
    if (message == WM_NCDESTROY) probe.bound_at_destroy = window_record<Probe>(window) != nullptr;
    if (message == probe.throws_on) throw std::runtime_error("the handler failed");
    if (message == kAnswered) return 42;
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK answer_failure(HWND, UINT, WPARAM, LPARAM) { return kFailedAnswer; }

constexpr wchar_t kDefaultClass[] = L"ZelmotTestRecordWindow";
constexpr wchar_t kAnsweringClass[] = L"ZelmotTestRecordWindowAnswering";

void register_probe_classes() {
    ASSERT_TRUE(ensure_window_class({.name = kDefaultClass, .procedure = &record_window_procedure<Probe, &handle_probe>}));
    ASSERT_TRUE(ensure_window_class(
        {.name = kAnsweringClass, .procedure = &record_window_procedure<Probe, &handle_probe, &answer_failure>}));
}

// An overlapped window: the system asks it for WM_GETMINMAXINFO before WM_NCCREATE.
HWND open_probe(const wchar_t* window_class, Probe* probe) {
    return CreateWindowExW(0, window_class, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), probe);
}

TEST(NativeWindow, ClassIsRegisteredOnceWithWhatItAsks) {
    const HBRUSH background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const WindowClassSpec spec{.name = L"ZelmotTestClassSpec",
                               .procedure = &DefWindowProcW,
                               .cursor = IDC_CROSS,
                               .background = background,
                               .style = CS_HREDRAW};
    EXPECT_TRUE(ensure_window_class(spec));
    EXPECT_TRUE(ensure_window_class(spec));  // already registered: accepted
    WNDCLASSEXW got{};
    got.cbSize = sizeof(got);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), spec.name, &got));
    EXPECT_EQ(got.hCursor, LoadCursorW(nullptr, IDC_CROSS));
    EXPECT_EQ(got.hbrBackground, background);
    EXPECT_EQ(got.style, UINT(CS_HREDRAW));
}

TEST(NativeWindow, RecordIsBoundFromCreationToDestruction) {
    register_probe_classes();
    Probe probe;
    HWND window = open_probe(kDefaultClass, &probe);
    ASSERT_TRUE(window);
    ASSERT_FALSE(probe.seen.empty());
    EXPECT_EQ(probe.seen.front(), UINT(WM_NCCREATE));  // nothing before it reached the handler
    EXPECT_TRUE(probe.bound_at_create);
    EXPECT_EQ(window_record<Probe>(window), &probe);
    EXPECT_EQ(SendMessageW(window, kAnswered, 0, 0), 42);

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(probe.seen.back(), UINT(WM_NCDESTROY));
    EXPECT_FALSE(probe.bound_at_destroy);

    // Without a record every message gets the default handling.
    HWND bare = open_probe(kDefaultClass, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(SendMessageW(bare, kAnswered, 0, 0), 0);
    EXPECT_EQ(SendMessageW(bare, WM_GETTEXTLENGTH, 0, 0), LRESULT(wcslen(kTitle)));
    EXPECT_TRUE(DestroyWindow(bare));
}

TEST(NativeWindow, ThrowingHandlerGetsTheWindowsAnswerForTheMessage) {
    register_probe_classes();
    struct Case {
        const wchar_t* window_class;
        LRESULT answer;  // to WM_GETTEXTLENGTH when its handling throws
    };
    for (const Case& c : {Case{kDefaultClass, LRESULT(wcslen(kTitle))}, Case{kAnsweringClass, kFailedAnswer}}) {
        SCOPED_TRACE(testing::Message() << (c.window_class == kDefaultClass ? "default answer" : "window's answer"));
        Probe probe;
        probe.throws_on = WM_GETTEXTLENGTH;
        HWND window = open_probe(c.window_class, &probe);
        ASSERT_TRUE(window);
        EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), c.answer);
        EXPECT_EQ(SendMessageW(window, kAnswered, 0, 0), 42);  // the window goes on

        probe.throws_on = WM_NCDESTROY;  // still unbound
        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_FALSE(probe.bound_at_destroy);
    }
}

}  // namespace
}  // namespace zelmot
