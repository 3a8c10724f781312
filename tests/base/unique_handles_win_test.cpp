#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <type_traits>

#include "base/unique_handles_win.h"

namespace zelmot {
namespace {

// Move-only, and never a raw handle without get().
template <typename Owner, typename Raw>
constexpr bool owns_strictly() {
    // The last condition demands an explicit constructor, so that a raw handle passed to a
    // function cannot turn into an owner that closes it on return. The owner is tried both as a
    // temporary and as an lvalue, since a conversion could exist for just one of them.
    return !std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner> &&
           std::is_nothrow_move_constructible_v<Owner> && !std::is_convertible_v<Owner, Raw> &&
           !std::is_convertible_v<Owner&, Raw> && !std::is_convertible_v<Raw, Owner>;
}
static_assert(owns_strictly<UniqueWindow, HWND>());
static_assert(owns_strictly<UniqueMenu, HMENU>());
static_assert(owns_strictly<UniqueIcon, HICON>());
static_assert(owns_strictly<UniquePen, HPEN>());
// HGDIOBJ is the generic type that SelectObject takes, so a pen must not slip into that either.
static_assert(owns_strictly<UniquePen, HGDIOBJ>());
static_assert(owns_strictly<UniqueRegion, HRGN>());
static_assert(owns_strictly<UniqueMemoryDc, HDC>());
static_assert(owns_strictly<UniqueHook, HHOOK>());
static_assert(owns_strictly<UniqueHandle, HANDLE>());
static_assert(owns_strictly<UniqueFile, HANDLE>());
static_assert(owns_strictly<UniqueKey, HKEY>());
static_assert(owns_strictly<UniqueCom<IUnknown>, IUnknown*>());
static_assert(!std::is_copy_constructible_v<WindowDc> && !std::is_convertible_v<WindowDc, HDC>);
static_assert(!std::is_copy_constructible_v<SelectedObject> && !std::is_copy_constructible_v<ComApartment>);
// Not even movable: the apartment ends in the scope that entered it.
static_assert(!std::is_move_constructible_v<ComApartment>);

// The query fails for a closed handle. Windows may reuse the value for a later object, so ask
// before opening anything else.
bool kernel_handle_open(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

// Unnamed and never signalled; it merely serves as a kernel handle that is cheap to create.
HANDLE new_event() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

LRESULT CALLBACK pass_on(int code, WPARAM wparam, LPARAM lparam) { return CallNextHookEx(nullptr, code, wparam, lparam); }

// Each kind of owner releases what it holds when dropped, and only then.
template <typename Owner, typename Make, typename Alive>
void expect_released_on_drop(const char* kind, Make make, Alive alive) {
    // Adds the kind to failure messages, as the same lines run for each of them.
    SCOPED_TRACE(kind);
    typename Owner::Handle raw{};
    {
        Owner owner(make());
        // An ASSERT leaves only this helper, so the kinds after a failed one are still tried.
        ASSERT_TRUE(owner);
        raw = owner.get();
        // Shows that the probe can say yes; otherwise its no after the drop would prove nothing.
        EXPECT_TRUE(alive(raw));
    }
    EXPECT_FALSE(alive(raw));
}

TEST(UniqueHandles, EveryKindReleasesWhenDropped) {
    expect_released_on_drop<UniqueHandle>("event", new_event, kernel_handle_open);
    // STATIC is a system window class, so no registration is needed, and without WS_VISIBLE
    // nothing appears on screen.
    expect_released_on_drop<UniqueWindow>(
        "window",
        [] { return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); },
        [](HWND window) { return IsWindow(window) != 0; });
    expect_released_on_drop<UniqueMenu>("menu", CreatePopupMenu, [](HMENU menu) { return IsMenu(menu) != 0; });
    expect_released_on_drop<UniquePen>(
        "pen", [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); },
        [](HPEN pen) { return GetObjectType(pen) == OBJ_PEN; });
    expect_released_on_drop<UniqueRegion>(
        "region", [] { return CreateRectRgn(0, 0, 4, 4); }, [](HRGN region) { return GetObjectType(region) == OBJ_REGION; });
    // A null source makes a memory DC that matches the screen.
    expect_released_on_drop<UniqueMemoryDc>(
        "memory DC", [] { return CreateCompatibleDC(nullptr); }, [](HDC dc) { return GetObjectType(dc) == OBJ_MEMDC; });
    expect_released_on_drop<UniqueKey>(
        "registry key",
        [] {
            HKEY key = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zelmot\\owner-test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr);
            return key;
        },
        [](HKEY key) {
            DWORD subkeys = 0;
            return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        });
    // The subkey goes first, because RegDeleteKeyW refuses a key that still has subkeys; for the
    // same reason the second call spares the parent if it holds others.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmot\\owner-test");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmot");

    // A hook has no query: one that is still set could be removed again.
    HHOOK hook = nullptr;
    {
        // The hook is limited to this thread and its procedure lies in this process, so no module
        // handle is passed.
        const UniqueHook owner(SetWindowsHookExW(WH_CALLWNDPROC, pass_on, nullptr, GetCurrentThreadId()));
        ASSERT_TRUE(owner);
        hook = owner.get();
    }
    // Has to fail: the owner already removed the hook when its scope ended.
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

// A handle whose window is gone may name another window by now: that one must live on.
TEST(UniqueHandles, AWindowAlreadyGoneIsForgottenNotDestroyed) {
    for (const bool gone : {false, true}) {
        UniqueWindow owner(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(owner);
        const HWND window = owner.get();
        drop_window(owner, gone);
        EXPECT_FALSE(owner);
        EXPECT_EQ(IsWindow(window) != 0, gone);
        if (gone) DestroyWindow(window);
    }
}

TEST(UniqueHandles, OwnershipMovesReleasesAndResetsExactlyOnce) {
    const HANDLE first = new_event();
    const HANDLE second = new_event();
    UniqueHandle a(first);
    // The move must empty the source, or both destructors would close the same event.
    UniqueHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);

    UniqueHandle c(second);
    c = std::move(b);  // the second event is closed, the first now held by c
    EXPECT_FALSE(kernel_handle_open(second));
    EXPECT_TRUE(kernel_handle_open(first));
    EXPECT_EQ(c.get(), first);

    // Closing the old handle without comparing would leave c with a dead one.
    c.reset(first);  // the same handle again: kept open
    EXPECT_TRUE(kernel_handle_open(first));

    // Release gives up the handle without closing it; d takes it over below, so it does not leak.
    const HANDLE given_up = c.release();
    EXPECT_FALSE(c);
    EXPECT_TRUE(kernel_handle_open(given_up));

    UniqueHandle d(given_up);
    // Closing also empties the owner, which keeps its destructor from closing a second time.
    EXPECT_TRUE(d.close());
    EXPECT_FALSE(d);
    EXPECT_FALSE(kernel_handle_open(given_up));
    EXPECT_TRUE(d.close());  // nothing held

    const HANDLE third = new_event();
    UniqueHandle e(third);
    // The returned address points at the owner's own slot, cleared to null, so a call that writes
    // nothing leaves e empty.
    HANDLE* out = e.put();  // a call writing a new handle: the old one goes first
    EXPECT_FALSE(kernel_handle_open(third));
    EXPECT_EQ(*out, nullptr);
}

TEST(UniqueHandles, FileHoldsNothingAsInvalidHandleValue) {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE instead of null, so this owner needs
    // its own empty value; a plain null test would take the failed open for a file.
    UniqueFile missing(CreateFileW(L"C:\\no-such-folder-zelmot\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(missing.close());
    EXPECT_FALSE(UniqueFile());
}

TEST(UniqueHandles, WindowDcAndSelectionGiveBackWhatTheyTook) {
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_PEN);
    const UniquePen pen(CreatePen(PS_SOLID, 3, RGB(9, 8, 7)));
    {
        SelectedObject selected(dc.get(), pen.get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());
        SelectedObject moved(std::move(selected));  // only the new owner puts the old pen back
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), original);
    {
        const UniqueMemoryDc other_dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ other_original = GetCurrentObject(other_dc.get(), OBJ_PEN);
        SelectedObject held;
        held = SelectedObject(dc.get(), pen.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());
        held = SelectedObject(other_dc.get(), pen.get());  // the first DC gets its pen back at once
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), original);
        EXPECT_EQ(GetCurrentObject(other_dc.get(), OBJ_PEN), pen.get());
        held.reset();
        EXPECT_EQ(GetCurrentObject(other_dc.get(), OBJ_PEN), other_original);
        EXPECT_FALSE(held);
    }

    WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_NE(GetDeviceCaps(screen.get(), BITSPIXEL), 0);
    WindowDc other(std::move(screen));
    EXPECT_FALSE(screen);
    EXPECT_TRUE(other);
}

// Counts the references the owner takes and gives back.
class CountedObject final : public IUnknown {
public:
    // Starts at one, like an object a COM call has just handed out. Release deletes nothing,
    // because the object lives on the stack and its count is read after the owner is gone.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

TEST(UniqueHandles, ComPointerReleasesItsOneReference) {
    CountedObject object;
    {
        UniqueCom<IUnknown> owner(&object);  // takes the reference over: no AddRef
        UniqueCom<IUnknown> moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(object.references, 1u);
        owner = std::move(moved);  // the reference moves back; it is not copied
        EXPECT_FALSE(moved);
        EXPECT_EQ(object.references, 1u);
        moved = std::move(owner);
        IUnknown** out = moved.put();  // released before a call writes another one
        EXPECT_EQ(object.references, 0u);
        EXPECT_EQ(*out, nullptr);
        object.references = 1;
        *out = &object;
    }
    EXPECT_EQ(object.references, 0u);

    const ComApartment com;
    EXPECT_TRUE(SUCCEEDED(com.result()));
}

}  // namespace
}  // namespace zelmot
