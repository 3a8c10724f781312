// The two versions of the settings the kill-during-save test switches between; of different
// lengths, so a file cut short or mixed from both is told apart from either.
#pragma once

#include "settings/settings.h"

namespace zelmot::test {

inline Settings settings_version(int which) {
    Settings s = make_default_settings();
    if (which == 1) {
        s.color = "#123456";
        s.line_width = 17;
        s.last_tool = "text";
        s.ocr_language = "ru-RU";
        s.screenshot_dir = L"C:\\Снимки экрана\\Зельмот\\очень длинное имя папки для проверки";
    }
    return s;
}

}  // namespace zelmot::test
