#include "editor/document.h"
#include "host/gui_host.h"
#include "base/platform.h"
#include "main/app_state.h"
