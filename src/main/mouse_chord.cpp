/*
 * Polls the buttons, fires on an accepted chord and sleeps, until stop is set.
 */
#include "main/mouse_chord.h"

namespace zelmot {

void run_mouse_chord_loop(const MouseChordLoop& loop) {
    MouseChordDetector detector;
    while (!loop.stop.get()) {
        const MouseButtonsDown buttons = loop.read_buttons();
        // Polling first uses up a chord made while disabled or busy.
        if (detector.poll(buttons.left, buttons.right) && loop.enabled.get() && !loop.capture_busy.get()) {
            loop.fire();
        }
        loop.sleep(loop.enabled.get() ? kChordPollActive : kChordPollQuiet);
    }
}

}  // namespace zelmot
