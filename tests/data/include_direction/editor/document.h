#include "capture/grab_win.h"
