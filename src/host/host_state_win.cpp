#include "host/host_state_win.h"

#include <cassert>

#include "host/gui_textures.h"
#include "host/host_windows_win.h"

namespace zelmot {
namespace {

HostState* g_state = nullptr;  // set by the one HostStateScope of the run

}  // namespace

HostState::HostState() : fonts(renderer) {}

HostState::~HostState() {
    set_gui_texture_service(nullptr);
    while (!windows.empty()) close_window(windows.begin()->first);
    renderer.release_deferred_textures();
}

HostState& host_state() {
    assert(g_state && "the window host is not running");
    return *g_state;
}

HostStateScope::HostStateScope() {
    assert(!g_state && "one window host at a time");
    g_state = new HostState();
}

HostStateScope::~HostStateScope() {
    // Window destruction during the state's teardown still reaches host_state().
    delete g_state;
    g_state = nullptr;
}

}  // namespace zelmot
