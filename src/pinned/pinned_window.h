// A pinned screenshot window as the application keeps it.
#pragma once

#include <memory>

namespace zelmot {

struct EditorDocument;  // the editor's image being annotated (src/editor)
using DocumentPtr = std::shared_ptr<EditorDocument>;

// A pinned screenshot window; dropping it destroys the window unless it closed itself.
class PinnedWindow {
public:
    virtual ~PinnedWindow() = default;
    // "Вернуть в редактор" was chosen.
    virtual bool return_to_editor_requested() const = 0;
    virtual DocumentPtr take_document() = 0;
    virtual void set_document(DocumentPtr document) = 0;
    virtual bool has_document() const = 0;
    virtual bool closed() const = 0;
};

}  // namespace zelmot
