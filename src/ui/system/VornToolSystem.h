#pragma once

// The UI library's own settings: whether the display is 16:9, set by the
// platform at start-up.
struct VornToolSystem {
    bool m_bIsWidescreen = false;
};

extern VornToolSystem g_vornToolSystem;

namespace VornTool {
// The UI library's start-up: its renderer. Scenes, objects and the chunk
// linker need none.
void Initialise();
} // namespace VornTool
