/*
 * Turns one picker event into a final outcome, or into none while the picker stays open. An
 * outcome is both stored for a later take and returned, so the caller knows at once that the
 * picker has ended.
 */
#include "color_picker/color_picker.h"

namespace zelmot {

std::optional<PickerResult> PickerState::on_event(PickerEvent event, std::optional<Rgba8> pixel) {
    PickerResult outcome;
    switch (event) {
    case PickerEvent::LeftButtonUp:
        outcome = pixel ? PickerResult::picked(pixel->r, pixel->g, pixel->b) : PickerResult::of(PickerKind::Failed);
        break;
    case PickerEvent::RightButtonUp:
    case PickerEvent::EscapeKey:
    case PickerEvent::CloseRequest:
    case PickerEvent::DisplayChange:
        outcome = PickerResult::of(PickerKind::Cancelled);
        break;
    case PickerEvent::Deactivated:
        // A deactivation before arming is ignored and leaves the stored result as it was.
        if (!armed) return std::nullopt;
        outcome = PickerResult::of(PickerKind::Cancelled);
        break;
    case PickerEvent::OtherKey:
    case PickerEvent::OtherActivation:
        return std::nullopt;
    }
    armed = false;
    result = outcome;
    return outcome;
}

}  // namespace zelmot
