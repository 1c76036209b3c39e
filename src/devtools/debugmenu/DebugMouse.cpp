#include "devtools/debugmenu/DebugMouse.h"

#include "devtools/DevToolsAppHooks.h"

DebugMouse g_debugMouse;

namespace {

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

} // namespace

void DebugMouse::Read()
{
    DevToolsPointer pointer;
    if (const DevToolsAppHooks& hooks = GetDevToolsAppHooks(); hooks.readPointer != nullptr)
        hooks.readPointer(pointer);
    sX = Clamp16(pointer.x);
    sY = Clamp16(pointer.y);
    sWheel = 0;
    ucButtons = 0;
    ucIsConnected = 0;
    m_lmb = pointer.button1 || pointer.buttonC;
    m_rmb = pointer.button2;
    m_mmb = m_x1 = m_x2 = false;
}
