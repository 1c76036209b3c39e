/*
 * Runs the toolkit's set-up, desktop, focus and input. Update is the per-frame entry: it turns the
 * debug mouse's state into move, down, drag and up messages, and RoutePointerMessage offers them
 * to the capturing widget first and then to the desktop list. Keyboard events follow, then the
 * fade. The active instance, the texture pointer and the texel buffer are static and shared
 * between instances, while the desktop, focus, capture and pointer position belong to one
 * instance.
 */
#include "devtools/widgets/KoGui.h"

#include <algorithm>

#include "devtools/debugmenu/DebugMouse.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGuiSkin.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/WiiKeyboard.h"
#include "foundation/memory/GlobalAllocation.h"

KoGui* g_pUI = nullptr;
KoGui* g_pSimpleUI = nullptr;

KoGui* KoGui::s_pActiveGui = nullptr;
const GXTexObj* KoGui::ms_pUITexture = nullptr;
// Made by the first Initialize that succeeds and reused by later ones; the destructor leaves it
// alone, since another instance's texture object may still refer to it.
uint8_t* KoGui::s_pSwizzledTexture = nullptr;

namespace {

// The desktop rectangle handed to top-level widgets with pointer messages.
UIRect s_desktopRect = {0, 0, 1280, 720};

constexpr uint32_t kFadeDelaySteps = 60;
constexpr float kFadeStep = 0.05f;
constexpr float kMinAlpha = 0.25f;
// 256 x 256 texels of 4 bytes, 262,144 bytes.
constexpr uint32_t kTextureBytes = kSkinTextureSize * kSkinTextureSize * 4;

// Skin y counts from texture row 128, hence kSkinTop. The checked box {33, 66, 16, 16} becomes u
// 33/256 to 49/256 and v 194/256 to 210/256.
WidgetUVRect ToUV(const KoGuiSkinRect& r)
{
    constexpr float kScale = 1.0f / kSkinTextureSize;
    return {static_cast<float>(r.x) * kScale, static_cast<float>(r.y + kSkinTop) * kScale,
            static_cast<float>(r.x + r.width) * kScale, static_cast<float>(r.y + kSkinTop + r.height) * kScale};
}

template <size_t N>
void ToUVs(const KoGuiSkinRect (&from)[N], WidgetUVRect (&to)[N])
{
    for (size_t i = 0; i < N; ++i)
        to[i] = ToUV(from[i]);
}

void ConvertSkin()
{
    ToUVs(kWindowSkin, KoGui::windowUVs);
    ToUVs(kButtonSkin, KoGui::buttonUVs);
    ToUVs(kEditboxSkin, KoGui::editboxUVs);
    ToUVs(kSeparatorSkin, KoGui::separatorUVs);
    KoGui::checkboxUnchecked = ToUV(kCheckboxUncheckedSkin);
    KoGui::checkboxChecked = ToUV(kCheckboxCheckedSkin);
    KoGui::arrowDown = ToUV(kArrowDownSkin);
    KoGui::arrowUp = ToUV(kArrowUpSkin);
    KoGui::mousePointerUVs = ToUV(kMousePointerSkin);
}

} // namespace

KoGui::KoGui() = default;

namespace {

// A window owns its controls, and they may be windows in turn.
void DeleteWidgetTree(UIWidget* widget)
{
    // Children are deleted before their window. The loop takes the front child until none is left,
    // so it relies on a deleted child leaving m_children.
    if (widget->m_kind == UIWidgetKind::Window) {
        auto* window = static_cast<UIWindow*>(widget);
        while (!window->m_children.empty())
            DeleteWidgetTree(window->m_children.front());
    }
    delete widget;
}

} // namespace

KoGui::~KoGui()
{
    // The desktop owns the windows on it.
    while (!m_widgets.empty()) {
        // Taken off the list before the delete, so the desktop does not hold a dangling pointer
        // while the widget's destructor runs.
        UIWidget* widget = m_widgets.front();
        m_widgets.pop_front();
        DeleteWidgetTree(widget);
    }
    // The statics are cleared only when they point into this instance; another instance's stay
    // valid.
    if (s_pActiveGui == this)
        s_pActiveGui = nullptr;
    if (ms_pUITexture == &m_texture)
        ms_pUITexture = nullptr;
}

bool KoGui::Initialize(bool mainInstance)
{
    if (!mainInstance)
        ConvertSkin();
    // Needed per instance, since the font block pointers are members; the texels further down are
    // prepared just once.
    if (!LoadFontDef(uifont, uifont_size))
        return false;
    if (!WiiKeyboard::g_keyboardInitialized)
        WiiKeyboard::Start();
    if (s_pSwizzledTexture == nullptr) {
        auto* texels = static_cast<uint8_t*>(mem::Mem2MemAlign(32, kTextureBytes));
        if (!PrepareTexture(uifontWii, uifontWii_size, texels)) {
            // The static is assigned only after success, so a failed try frees its buffer and a
            // later Initialize can start over.
            mem::Mem2Free(texels);
            return false;
        }
        s_pSwizzledTexture = texels;
    }
    GXInitTexObj(&m_texture, s_pSwizzledTexture, kSkinTextureSize, kSkinTextureSize, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP,
                 GX_FALSE);
    m_bHasTexture = true;
    // The instance initialized last supplies the texture object that both draw with; the texels
    // behind it are the same.
    ms_pUITexture = &m_texture;
    return true;
}

void KoGui::Shutdown() { WiiKeyboard::Stop(); }

UIWidget* KoGui::FindWidget(int32_t id) const
{
    const auto found =
        std::find_if(m_widgets.begin(), m_widgets.end(), [id](const UIWidget* w) { return w->m_controlHandle == id; });
    return found != m_widgets.end() ? *found : nullptr;
}

void KoGui::AddWidgetToDesktop(UIWidget* widget)
{
    // There is no check for a widget that is already listed; adding it twice makes it receive
    // messages twice, and RemoveWidgetFromDesktop takes both entries off.
    m_widgets.push_front(widget);
    s_pActiveGui = this;
}

void KoGui::RemoveWidgetFromDesktop(UIWidget* widget) { m_widgets.remove(widget); }

void KoGui::BringToFront(UIWidget* widget)
{
    // Removing first avoids a duplicate. A widget that was not on the desktop ends up on it.
    m_widgets.remove(widget);
    m_widgets.push_front(widget);
}

bool KoGui::IsWidgetOnTop(const UIWidget* widget) const { return !m_widgets.empty() && m_widgets.front() == widget; }

void KoGui::SetFocusWidget(UIWidget* widget)
{
    // The old widget is told while it is still the focus, the new one once it has become it, so
    // IsFocusWidget answers true inside both handlers. Setting the same widget again sends it both
    // messages.
    if (m_pFocusWidget != nullptr)
        m_pFocusWidget->MessageHandler(UIMSG_KILL_FOCUS, 0, 0, nullptr);
    m_pFocusWidget = widget;
    if (widget != nullptr)
        widget->MessageHandler(UIMSG_SET_FOCUS, 0, 0, nullptr);
}

void KoGui::ToggleActive()
{
    m_bActive = !m_bActive;
    const DevToolsAppHooks& hooks = GetDevToolsAppHooks();
    // The remote's pointer is read, and its sensor on, exactly while the toolkit shows.
    if (hooks.enableKpadReading != nullptr)
        hooks.enableKpadReading(m_bActive);
    if (hooks.setControllerPointerOnHW != nullptr)
        hooks.setControllerPointerOnHW(m_bActive, 0);
}

void KoGui::SetModifiers(bool control, bool shift, bool alt)
{
    m_bControlPressed = control;
    m_bShiftPressed = shift;
    m_bAltPressed = alt;
}

void KoGui::RoutePointerMessage(uint32_t msg, int32_t x, int32_t y)
{
    m_bMouseCommandProcessed = false;
    // A capturing widget that returns 0 declines the message, which then goes to the desktop like
    // any other.
    if (m_pMouseCapturer != nullptr && m_pMouseCapturer->MessageHandler(msg, x, y, &s_desktopRect) != 0) {
        m_bMouseCommandProcessed = true;
        return;
    }
    m_bMouseCommandProcessed = DispatchMessageToWidgetList(msg, x, y, &s_desktopRect, m_widgets);
}

void KoGui::Update()
{
    if (m_bActive) {
        s_pActiveGui = this;
        g_debugMouse.Read();
        const int32_t x = g_debugMouse.sX;
        const int32_t y = g_debugMouse.sY;
        // (0, 0) is the pointer reporting nothing.
        if (x != 0 || y != 0) {
            // The previous position changes only with a real reading; the drag test below compares
            // against it.
            m_previousMouseX = m_mouseX;
            m_previousMouseY = m_mouseY;
            m_mouseX = x;
            m_mouseY = y;
            RoutePointerMessage(UIMSG_MOUSE_MOVE, x, y);
        }
        // The stored flag turns the button's level into edges: down on the first frame held, drag
        // on later frames if the pointer moved, up on the first frame released.
        if (g_debugMouse.m_lmb && !m_bMouseLButtonDown) {
            m_bMouseLButtonDown = true;
            RoutePointerMessage(UIMSG_LBUTTON_DOWN, m_mouseX, m_mouseY);
            m_lButtonDownX = m_mouseX;
            m_lButtonDownY = m_mouseY;
        } else if (g_debugMouse.m_lmb) {
            if (m_mouseX != m_previousMouseX || m_mouseY != m_previousMouseY)
                RoutePointerMessage(UIMSG_MOUSE_DRAG, m_mouseX, m_mouseY);
        } else if (m_bMouseLButtonDown) {
            // The release uses the last known position, so it is still delivered when the pointer
            // reports nothing.
            RoutePointerMessage(UIMSG_LBUTTON_UP, m_mouseX, m_mouseY);
            m_bMouseLButtonDown = false;
        }
    }
    WiiKeyboard::ProcessEvents(*this);
    // Tested again because the toggle key handled in ProcessEvents may have changed it.
    if (m_bActive)
        UpdateFade();
}

void KoGui::UpdateFade()
{
    bool over = false;
    for (UIWidget* widget : m_widgets) {
        // Skipped only when both flags are off; a widget that is visible but disabled still keeps
        // the toolkit from fading.
        if (!widget->m_bEnabled && !widget->m_bVisible)
            continue;
        UIRect rect;
        widget->GetGlobalRect(rect);
        over = over || IsPointInRect(rect, m_mouseX, m_mouseY);
    }
    if (over) {
        m_uNumFramesMouseNotOverAControl = 0;
        m_fCurrentAlpha += kFadeStep;
    } else if (m_uNumFramesMouseNotOverAControl < kFadeDelaySteps) {
        // After leaving the widgets the alpha holds for 60 updates, then falls by 0.05 an update,
        // taking about 15 more to go from 1.0 to 0.25.
        ++m_uNumFramesMouseNotOverAControl;
    } else {
        m_fCurrentAlpha -= kFadeStep;
    }
    m_fCurrentAlpha = std::clamp(m_fCurrentAlpha, kMinAlpha, 1.0f);
    // At the 0.25 floor this gives 63 (63.75 cut off), and 31 for inactive controls.
    m_uCurrentActiveAlpha = static_cast<uint32_t>(255.0f * m_fCurrentAlpha);
    m_uCurrentInactiveAlpha = m_uCurrentActiveAlpha / 2;
}
