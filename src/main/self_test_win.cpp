#include "main/self_test_win.h"

#include <windows.h>

#include <expected>
#include <string>

#include "record_overlay/mp4_writer_win.h"
#include "capture/screen_capture_win.h"
#include "base/image_codecs.h"
#include "editor/font_face.h"
#include "main/ocr_self_test.h"
#include "ocr/ocr_engine_win.h"
#include "main/app_icon.h"
#include "main/native_ops_win.h"
#include "base/platform.h"

namespace zelmot {

namespace {

constexpr int32_t kGrabSide = 16;

std::expected<void, std::string> check_screen_grab() {
    const ScreenRect desk = get_virtual_screen_rect();
    const ScreenRect rect{desk.x(), desk.y(), kGrabSide, kGrabSide};
    auto surface = create_capture_surface(rect);
    if (!surface) return std::unexpected(surface.error());
    auto pixels = grab_screen_into(*surface, rect, false, ClickHighlight{});
    if (!pixels) return std::unexpected(pixels.error());
    if (pixels->size() != size_t(kGrabSide) * kGrabSide * 4) return std::unexpected("Неожиданный размер кадра");
    return {};
}

std::expected<void, std::string> check_icon_png(const std::filesystem::path& folder) {
    auto icon = load_app_icon();
    if (!icon) return std::unexpected("Не удалось загрузить иконку");
    return write_image_file(folder / "image.png", *icon);
}

std::expected<void, std::string> check_text_recognition() { return run_ocr_self_test(read_system_font(), recognize_text); }

}  // namespace

int run_self_test(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return 2;
    std::expected<void, std::string> result = create_folders(*folder);
    if (result) {
        // Set before the grab, so that screen coordinates are real pixels and not values scaled
        // for the monitor's DPI.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        result = check_screen_grab();
    }
    if (result) result = check_icon_png(*folder);
    if (result) result = write_test_video(*folder / "video.mp4");
    if (result) result = check_text_recognition();
    // Reached after a failure as well, even that of creating the folder. The result of writing the
    // verdict is ignored, and the exit code still tells the outcome.
    const std::string verdict = result ? "OK" : result.error();
    (void)write_whole_file(*folder / "result.txt", verdict);
    return result ? 0 : 1;
}

}  // namespace zelmot
