// The editor's documents as the application builds, configures and pins them: the
// interface the application holds and the editor's implementation of it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "base/rgba_bitmap.h"
#include "base/geometry.h"
#include "editor/tool_settings.h"
#include "editor/window/editor_shared.h"
#include "settings/settings.h"

namespace zelmot {

// The editor's documents as the application handles them.
class DocumentOps {
public:
    virtual ~DocumentOps() = default;
    // An error when nothing of the image is left.
    virtual std::expected<DocumentPtr, std::string> from_capture(RgbaBitmap image, Rect selection_in_capture,
                                                                 ScreenRect area) = 0;
    virtual std::expected<DocumentPtr, std::string> from_file(RgbaBitmap image) = 0;
    // Line width, colour, tool and arrow style.
    virtual void apply_settings(EditorDocument& document, const Settings& settings) = 0;
    virtual std::optional<ScreenRect> capture_area(const EditorDocument& document) const = 0;
    // A copy of the annotated image.
    virtual RgbaBitmap rendered_image(const EditorDocument& document) const = 0;
};

class EditorDocumentOps final : public DocumentOps {
public:
    std::expected<DocumentPtr, std::string> from_capture(RgbaBitmap image, Rect selection_in_capture,
                                                         ScreenRect area) override;
    std::expected<DocumentPtr, std::string> from_file(RgbaBitmap image) override;
    void apply_settings(EditorDocument& document, const Settings& settings) override;
    std::optional<ScreenRect> capture_area(const EditorDocument& document) const override;
    RgbaBitmap rendered_image(const EditorDocument& document) const override;
};

}  // namespace zelmot
