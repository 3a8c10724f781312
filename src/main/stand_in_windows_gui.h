// A plain body for the text-recognition window until its real one is built: it can be
// closed the way its window closes, so the application's flows work end to end.
#pragma once

#include "main/app_state.h"

namespace zelmot {

void install_stand_in_windows();

}  // namespace zelmot
