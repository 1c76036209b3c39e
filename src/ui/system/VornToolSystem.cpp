/*
 * Starts the UI library's renderer and holds its shared settings.
 */
#include "ui/system/VornToolSystem.h"

#include "ui/viff/ViffRenderer.h"

VornToolSystem g_vornToolSystem;

void VornTool::Initialise() { ViffRenderer::Initialise(); }
