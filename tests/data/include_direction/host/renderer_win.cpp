#include "base/rgba_bitmap.h"
#include "host/host_state_win.h"
#  include <editor/document.h>
