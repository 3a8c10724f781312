// The editor's documents as the application builds, configures and pins them.
#pragma once

#include "editor/tool_settings.h"
#include "main/app_services.h"

namespace zelmot {

// Implements the application's document interface on top of the editor, so that the application
// logic can build, configure and read documents without knowing their contents. It holds no state:
// each call works only on its arguments.
class EditorDocumentOps final : public DocumentOps {
public:
    std::expected<DocumentPtr, std::string> from_capture(RgbaBitmap image, ScreenRect selection,
                                                         ScreenRect area) override;
    std::expected<DocumentPtr, std::string> from_file(RgbaBitmap image) override;
    void apply_settings(EditorDocument& document, const Settings& settings) override;
    std::optional<ScreenRect> capture_area(const EditorDocument& document) const override;
    RgbaBitmap rendered_image(const EditorDocument& document) const override;
};

}  // namespace zelmot
