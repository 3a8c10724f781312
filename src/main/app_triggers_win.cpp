/*
 * Adapts the native tray icon, hotkey window and mouse polling thread to the interfaces the
 * application logic works with. Each factory makes the native object first and wraps it only on
 * success, so a null result means that trigger is unavailable. The installed handlers are closures
 * owning their command sender, flags and repaint handle; they pass each event on to a shared
 * handling function, while the mouse thread's callback sends its command itself.
 */
#include "main/app_triggers_win.h"

#include "main/hotkey.h"
#include "main/hotkey_win.h"
#include "main/mouse_chord_win.h"
#include "main/tray_icon_event.h"
#include "main/tray_icon_win.h"

namespace zelmot {
namespace {

constexpr const char* kTrayTooltip = "Zelmot";

class NotifyTrayIcon final : public TrayIcon {
public:
    explicit NotifyTrayIcon(std::unique_ptr<NotifyAreaIcon> icon) : icon_(std::move(icon)) {}
    void set_monochrome(bool monochrome) override { icon_->set_image(load_tray_icon(monochrome)); }

private:
    std::unique_ptr<NotifyAreaIcon> icon_;
};

class SystemHotkeyRegistry final : public HotkeyRegistry {
public:
    explicit SystemHotkeyRegistry(std::unique_ptr<HotkeyWindow> window) : window_(std::move(window)) {}

    // Copies the window's result into the platform-free record. The caller has to keep that
    // record, because its id is what unregister hands back to the window.
    std::expected<RegisteredHotkey, std::string> register_combo(std::string_view combo) override {
        auto registered = window_->register_combo(combo);
        if (!registered) return std::unexpected(registered.error());
        return RegisteredHotkey{registered->modifiers, registered->key, registered->id};
    }
    void unregister(const RegisteredHotkey& hotkey) override { window_->unregister(hotkey.id); }

private:
    std::unique_ptr<HotkeyWindow> window_;
};

}  // namespace

std::unique_ptr<TrayIcon> create_notify_tray_icon(bool monochrome) {
    TrayIconImage image = load_tray_icon(monochrome);
    if (!image) return nullptr;
    auto icon = NotifyAreaIcon::create(std::move(image), kTrayTooltip);
    if (!icon) return nullptr;
    return std::make_unique<NotifyTrayIcon>(std::move(icon));
}

void install_notify_tray_handler(CommandSender commands, RepaintHandle repaint, SharedFlag tray_click) {
    // The captures are moved into the closure because events arrive after this function has
    // returned and its parameters are gone.
    set_tray_event_handler([commands = std::move(commands), repaint = std::move(repaint),
                            tray_click = std::move(tray_click)](const TrayIconEvent& event) {
        handle_tray_icon_event(event, commands, repaint, tray_click);
    });
}

std::unique_ptr<HotkeyRegistry> create_system_hotkey_registry() {
    auto window = HotkeyWindow::create();
    if (!window) return nullptr;
    return std::make_unique<SystemHotkeyRegistry>(std::move(window));
}

void install_system_hotkey_handler(CommandSender commands, SharedFlag capture_busy, RepaintHandle repaint) {
    set_hotkey_event_handler([commands = std::move(commands), capture_busy = std::move(capture_busy),
                              repaint = std::move(repaint)](const HotkeyEvent& event) {
        handle_hotkey_event(event, commands, capture_busy, repaint);
    });
}

std::thread start_mouse_chord_thread(CommandSender commands, SharedFlag stop, SharedFlag enabled,
                                     SharedFlag capture_busy, RepaintHandle repaint) {
    // The three flags have the same type, so swapping them would still compile: the order is stop,
    // enabled, capture busy.
    return start_mouse_chord_polling(std::move(stop), std::move(enabled), std::move(capture_busy),
                                     [commands = std::move(commands), repaint = std::move(repaint)] {
                                         // The command is queued before the repaint is requested,
                                         // so the frame it wakes can already find it.
                                         commands.send(command(AppCommandTag::CaptureScreenshot));
                                         repaint.repaint();
                                     });
}

}  // namespace zelmot
