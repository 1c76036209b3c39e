/*
 * Defines the global tool system and forwards initialisation to the renderer.
 */
#include "ui/VornToolSystem.h"

#include "ui/ViffRenderer.h"

VornToolSystem g_vornToolSystem;

void VornTool::Initialise() { ViffRenderer::Initialise(); }
