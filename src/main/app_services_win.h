// The Windows implementations of the application's platform interfaces.
#pragma once

#include <memory>

#include "main/app_services.h"

namespace zelmot {

std::unique_ptr<WindowOps> make_window_ops();
std::unique_ptr<TaskLauncher> make_task_launcher();
std::unique_ptr<AppServices> make_app_services();

}  // namespace zelmot
