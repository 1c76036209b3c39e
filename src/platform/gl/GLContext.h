#pragma once

#include <cstddef>

// The OpenGL context the gl back end draws with: EGL on Mesa's surfaceless
// platform, so no display or window is needed (a GPU's driver where there is
// one, the software rasteriser where there is none). Desktop OpenGL 4.5 core.
namespace host_gl {

// Makes the context current on the calling thread. False, with the reason in
// `error`, when no EGL device or no suitable context can be had.
bool CreateContext(char* error, size_t errorSize);
void DestroyContext();
// The driver's renderer string, for the start-up line.
const char* RendererName();

} // namespace host_gl
