// The foundation reaching up: both lines are reported.
#include "host/gui_host.h"
#include "capture/screen_capture_win.h"
