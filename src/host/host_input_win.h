// The platform half's input: the window procedure of the host's windows turns mouse,
// keyboard, cursor, size, DPI and close messages into the toolkit's input and frame requests.
#pragma once

#include <windows.h>

#include <imgui.h>

namespace zelmot {

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The virtual keys the toolkit asks for by its own key names.
void map_keys(ImGuiIO& io);

}  // namespace zelmot
