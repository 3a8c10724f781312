// The editor's documents as the application builds, configures and pins them.
#pragma once

#include "main/app_services.h"

namespace zelmot {

// The editor-owned settings into a new document: line width (0 reads as 1, above 28 as 28),
// colour when its text parses, and the tool of the last tool and arrow style.
void apply_settings_to_document(EditorDocument& document, const Settings& settings);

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
