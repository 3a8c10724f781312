/*
 * Moves the tool, arrow style, colour and line width between Settings and an editor document.
 * Loading forces the colour opaque and the width into range; saving divides the alpha out of the
 * colour and looks the tool up in the settings table.
 */
#include "editor/tool_settings.h"

#include <algorithm>
#include <cmath>

#include "base/color_text.h"
#include "editor/editor_document.h"

namespace zelmot {

namespace {

// Single precision, as the colour was stored: 255 / a scales a premultiplied channel back.
uint8_t unpremultiply(uint8_t c, uint8_t a) {
    // Zero alpha would divide by zero, and full alpha needs no scaling.
    if (a == 0 || a == 255) return c;
    // For example c = 64 with a = 128 gives 127.5 + 0.5, stored as 128; the clamp catches a
    // channel larger than its alpha.
    const float v = float(c) * (255.0f / float(a)) + 0.5f;
    return uint8_t(std::floor(std::clamp(v, 0.0f, 255.0f)));
}

}  // namespace

void apply_settings_to_document(EditorDocument& document, const Settings& settings) {
    document.line_width = std::clamp(settings.line_width, kMinLineWidth, kMaxLineWidth);
    if (auto color = parse_color_text(settings.color)) document.color = Rgba8{color->r, color->g, color->b, 255};
    document.tool = tool_from_settings(settings.last_tool, settings.arrow_style);
}

EditorSettingsUpdate make_editor_settings_update(const EditorDocument& document) {
    const auto& rows = tool_settings_table();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ToolSettingsRow& r) { return r.tool == document.tool; });
    const Rgba8 c = document.color;
    EditorSettingsUpdate update;
    // Without a matching row both texts stay empty, while colour and width are still reported.
    if (row != rows.end()) {
        update.tool_id = row->settings_id;
        update.arrow_style = row->arrow_style;
    }
    update.color = format_color_text({unpremultiply(c.r, c.a), unpremultiply(c.g, c.a), unpremultiply(c.b, c.a)});
    update.line_width = document.line_width;
    return update;
}

}  // namespace zelmot
