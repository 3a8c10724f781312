// The editor's tool settings and the four editor-owned keys of Settings: applied to a new
// document, and described for the write-back when the user changes tool, colour, arrow
// style or line width.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace zelmot {

struct EditorDocument;

// The line width field's range; the settings are read into it too.
inline constexpr uint32_t kMinLineWidth = 1;
inline constexpr uint32_t kMaxLineWidth = 28;

// The editor's tool settings waiting to be written into Settings.
struct EditorSettingsUpdate {
    std::string tool_id;      // settings id of the tool, such as "arrow"
    std::string arrow_style;  // empty for tools other than arrows
    std::string color;        // "#RRGGBB"
    uint32_t line_width = 0;
    bool operator==(const EditorSettingsUpdate&) const = default;
};

// Line width (0 reads as 1, above 28 as 28), colour when its text parses, and the tool of the
// last tool and arrow style (the normal arrow when no row matches).
void apply_settings_to_document(EditorDocument& document, const Settings& settings);
// The document's tool, arrow style, colour (un-premultiplied) and line width as settings.
EditorSettingsUpdate make_editor_settings_update(const EditorDocument& document);

}  // namespace zelmot
