// A subsystem's sub-folder is the subsystem: reaching the application is reported.
#include "editor/window/panels_gui.h"
#include "main/app_state.h"
