#include "main/app_state.h"
#include "capture/grab_win.h"
#include "host/gui_host.h"
#include "base/platform.h"
