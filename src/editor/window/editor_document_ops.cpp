/*
 * Adapts the editor's document functions to the application's interface. Both ways of making a
 * document end in one step that moves a success into shared ownership and passes an error text
 * through unchanged. The remaining calls act on a document the caller already holds, and the class
 * keeps no state.
 */
#include "editor/window/editor_document_ops.h"

#include "editor/annotation.h"
#include "editor/editor_document.h"

namespace zelmot {

namespace {
std::expected<DocumentPtr, std::string> shared(std::expected<EditorDocument, std::string> made) {
    if (!made) return std::unexpected(made.error());
    return std::make_shared<EditorDocument>(std::move(*made));
}
}  // namespace

std::expected<DocumentPtr, std::string> EditorDocumentOps::from_capture(RgbaBitmap image, Rect selection_in_capture,
                                                                        ScreenRect area) {
    return shared(make_document_from_capture(std::move(image), selection_in_capture, area));
}

std::expected<DocumentPtr, std::string> EditorDocumentOps::from_file(RgbaBitmap image) {
    return shared(make_document_from_file(std::move(image)));
}

void EditorDocumentOps::apply_settings(EditorDocument& document, const Settings& settings) {
    apply_settings_to_document(document, settings);
}

std::optional<ScreenRect> EditorDocumentOps::capture_area(const EditorDocument& document) const {
    return document.capture_area;
}

// Returned by value, so later edits to the document do not reach the caller's image.
RgbaBitmap EditorDocumentOps::rendered_image(const EditorDocument& document) const { return *document.rendered; }

}  // namespace zelmot
