// The two-button mouse trigger: both buttons seen down in one poll after both had been seen
// up. The detector is the exact rule; the loop adds the flags and the polling rhythm, with
// the button reads and the sleep injected so the rule runs without a mouse.
#pragma once

#include <chrono>
#include <functional>

#include "base/shared_flag.h"

namespace zelmot {

class MouseChordDetector {
public:
    // One poll of both buttons; true when this poll completes a chord (it disarms until
    // both buttons are seen up together again, whether or not the chord is acted on).
    bool poll(bool left_down, bool right_down) {
        if (!left_down) {
            if (!right_down) armed_ = true;
            return false;
        }
        if (right_down && armed_) {
            armed_ = false;
            return true;
        }
        return false;
    }
    bool armed() const { return armed_; }

private:
    bool armed_ = false;
};

// Poll often while the trigger is on, rarely while quiet mode switches it off.
inline constexpr std::chrono::milliseconds kChordPollActive{20};
inline constexpr std::chrono::milliseconds kChordPollQuiet{200};

struct MouseButtonsDown {
    bool left = false;
    bool right = false;
};

struct MouseChordLoop {
    SharedFlag stop;     // set when the application ends
    SharedFlag enabled;  // the two-button trigger switch (off in quiet mode)
    SharedFlag capture_busy;
    std::function<MouseButtonsDown()> read_buttons;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void()> fire;  // sends the screenshot command and asks for a repaint
};

// Polls until `stop` is set.
void run_mouse_chord_loop(const MouseChordLoop& loop);

}  // namespace zelmot
