// One image being annotated: the untouched source, the finished annotations, the result of
// drawing them cut to the crop rectangle, the editor's tool settings, the undo and redo
// history and the state the canvas keeps between frames.
//
// Two pixel spaces: base pixels (of `base`; annotation points and the crop are stored in
// them) and rendered pixels (of `rendered`; rendered (x, y) is base (x + crop.x, y + crop.y)).
//
// `rendered` is handed to the save and recognition workers as it is (SharedBitmap): a later
// edit draws into a private copy while a worker still holds the old one.
//
// The document holds no GPU objects. `generation` changes whenever `rendered` does; the GUI
// layer uploads its texture again when the generation it uploaded differs; generations are
// unique in the process, so they also tell documents apart.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "editor/annotation.h"
#include "editor/font_face.h"
#include "base/rgba_bitmap.h"
#include "base/shared_bitmap.h"

namespace zelmot {

// The part of `base` that `rendered` shows, in base pixels.
using CropRect = Rect;

// Annotations are shared between the document and its snapshots and never changed while
// shared: a change goes through annotation_for_edit (copy on write).
using AnnotationPtr = std::shared_ptr<Annotation>;

struct UndoSnapshot {
    std::vector<AnnotationPtr> annotations;
    CropRect crop;
    int32_t next_number = 1;
};

inline constexpr size_t kUndoSteps = 48;

// Defaults of a new document (the editor host then applies the settings).
inline constexpr Tool kDefaultTool = Tool::ArrowNormal;
inline constexpr Rgba8 kDefaultColor{240, 65, 65, 255};
inline constexpr uint32_t kDefaultLineWidth = 4;
inline constexpr float kDefaultBlurStrength = 20.0f;

struct TextEditState {
    bool open = false;
    ImagePoint anchor;  // rendered pixels
    bool focus_request = false;
    std::optional<size_t> annotation;  // the text annotation being edited again
};

struct NumberEditState {
    bool open = false;
    size_t annotation = 0;
    int32_t number = 0;
};

struct MoveDrag {
    size_t annotation = 0;
    int32_t dx = 0, dy = 0;  // accumulated offset, base pixels
};

struct ResizeDrag {
    size_t annotation = 0;
    int32_t corner = 0;                            // 0 to 3
    float left = 0, top = 0, right = 0, bottom = 0;  // the object's screen box at the start
};

struct FrameDrag {
    CropRect start_crop;
    int32_t dir_x = 0, dir_y = 0;   // -1, 0 or 1 each
    float start_x = 0, start_y = 0;  // pointer at the start
};

// The shape being drawn over its padded box of `rendered`, made again when the stroke grows.
struct ShapePreview {
    RgbaBitmap pixels;
    int32_t x0 = 0, y0 = 0;   // its top-left corner in rendered pixels
    uint64_t generation = 0;  // changes with every new preview
};

struct EditorDocument {
    // Images
    RgbaBitmap base;        // never drawn into
    SharedBitmap rendered;  // base with every annotation drawn in, cut to crop
    CropRect crop;
    std::optional<ScreenRect> capture_area;  // where base lay on the desktop, for a capture
    uint64_t generation = 0;                 // changes with every change of `rendered`

    // Content, in drawing order
    std::vector<AnnotationPtr> annotations;

    // Tool state
    Tool tool = kDefaultTool;
    Rgba8 color = kDefaultColor;  // premultiplied
    uint32_t line_width = kDefaultLineWidth;
    float blur_strength = kDefaultBlurStrength;
    int32_t next_number = 1;
    FontPtr font;

    // History
    std::deque<UndoSnapshot> undo;  // oldest first
    std::vector<UndoSnapshot> redo;  // next to redo last

    // Interaction state of the canvas
    std::vector<ImagePoint> stroke;  // rendered pixels
    std::string text_buffer;
    TextEditState text_edit;
    bool press_took_text_focus = false;  // the canvas press under way began with the text editor open
    NumberEditState number_edit;
    std::optional<size_t> selection;
    std::optional<MoveDrag> move_drag;
    std::optional<ResizeDrag> resize_drag;
    std::optional<FrameDrag> frame_drag;
    std::optional<CropRect> frame_preview;
    std::optional<ShapePreview> preview;
};

// A number no other image of this process had: generations of `rendered` and of previews.
uint64_t next_image_generation();

// The common constructor: the given images, crop and capture area, the system font, default
// tool settings, empty history and no interaction.
EditorDocument build_editor_document(RgbaBitmap base, RgbaBitmap rendered, CropRect crop,
                                     std::optional<ScreenRect> capture_area);
// `area` is the captured area on the desktop; the selection is clamped to the capture, and
// nothing left of it is an error.
std::expected<EditorDocument, std::string> make_document_from_capture(RgbaBitmap capture, Rect selection_in_capture,
                                                                      ScreenRect area);
// An empty image is an error.
std::expected<EditorDocument, std::string> make_document_from_file(RgbaBitmap image);

// The part of the bitmap inside the rectangle; empty when nothing is.
CropRect clamp_crop(const CropRect& crop, int32_t width, int32_t height);

// An annotation of the current tool state at the given points.
Annotation make_annotation(const EditorDocument& document, std::vector<ImagePoint> points);
// Turns the stroke into an annotation (drawn into `rendered` at once) or, for the crop tool,
// into a new crop.
void commit_stroke(EditorDocument& document);
// Records the state before a stored change and empties redo.
void push_undo_snapshot(EditorDocument& document);
// Rebuilds `rendered` from base, every annotation and the crop.
void rerender_document(EditorDocument& document);
// The annotation at a valid index, made private first when a snapshot shares it.
Annotation& annotation_for_edit(EditorDocument& document, size_t index);

// A stroke being drawn, an object or frame handle being dragged, or an inline editor holding
// text: a change that is not in `rendered` yet.
bool has_edit_under_way(const EditorDocument& document);

void undo_last_change(EditorDocument& document);
void redo_last_change(EditorDocument& document);
void clear_annotations(EditorDocument& document);
// The document's colour becomes `color`; with the select tool and a valid selection the
// selected annotation is recoloured as a stored change.
void recolor_selected(EditorDocument& document, Rgba8 color);

}  // namespace zelmot
