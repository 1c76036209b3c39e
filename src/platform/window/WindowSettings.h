#pragma once

#include <cstdint>

namespace host_window {

// How the window opens (--window [WxH], --fullscreen).
struct WindowSettings {
    int32_t width = 0; // 0: twice the frame's size
    int32_t height = 0;
    bool fullscreen = false;
};

} // namespace host_window
