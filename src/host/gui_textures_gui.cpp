/*
 * Keeps the process-wide texture service as a bare pointer that it never deletes.
 */
#include "host/gui_textures.h"

namespace zelmot {

namespace {
TextureService* g_texture_service = nullptr;
}

TextureService* gui_texture_service() { return g_texture_service; }
void set_gui_texture_service(TextureService* service) { g_texture_service = service; }

}  // namespace zelmot
