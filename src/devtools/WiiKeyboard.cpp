/*
 * Turns USB keyboard events into toolkit messages, focus moves and hot keys. Start opens the HID
 * stack, waits for its callback and then starts the keyboard library, whose attach and detach
 * callbacks keep a bit mask of the channels in use. ProcessEvents drains the queues of those
 * channels into HandleEvent, which updates the shared key table first, because the modifiers given
 * to the toolkit are read from it. Events are read only between a successful Start and the next
 * Stop.
 */
#include "devtools/WiiKeyboard.h"

#include <algorithm>
#include <iterator>

#include "camera/BKTCameraManager.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/viewers/UpdatePause.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/controllers/HID.h"
#include "platform/os/OSThread.h"

bool WiiKeyboard::g_keyboardInitialized = false;
uint8_t WiiKeyboard::g_installedKeyboards = 0;
void* WiiKeyboard::g_pHIDMem = nullptr;
bool WiiKeyboard::g_hidSetup = false;
int32_t WiiKeyboard::g_hidError = 0;
WiiKeyboard::KeyState WiiKeyboard::g_keyStates[256];

namespace {

constexpr int kChannels = 4;
constexpr uint8_t kUsageTab = 0x2B;
constexpr uint8_t kUsageCapsLock = 0x39;
constexpr uint8_t kUsageNumLock = 0x53;
constexpr uint8_t kNoKey = 0xFF;
constexpr uint16_t kScrollLockCharacter = 0xF021;
constexpr uint8_t kToggleCharacter = 0x60; // the backquote

alignas(32) uint8_t g_kbdMem[kKBDWorkMemorySize];

// Characters a widget may be typed: printable ASCII but the backquote, and
// the pound sign; zero elsewhere.
constexpr bool TypesCharacter(uint16_t code)
{
    return (code >= 0x20 && code <= 0x5F) || (code >= 0x61 && code <= 0x7E) || code == 0xA3;
}

// Left and right keys count as one modifier, whichever keyboard they are held on.
bool HeldOnAnyChannel(uint8_t left, uint8_t right)
{
    return WiiKeyboard::IsHeld(left) || WiiKeyboard::IsHeld(right);
}

void HotKey(uint8_t character)
{
    switch (character) {
    case 'p':
    case 'P':
        ToggleUpdatePause();
        break;
    case 'f':
    case 'F':
        BKTCameraManager::ToggleFreeCameraMode(nullptr);
        break;
    case 'm':
    case 'M':
        if (const DevToolsAppHooks& hooks = GetDevToolsAppHooks(); hooks.openHeapBrowser != nullptr)
            hooks.openHeapBrowser();
        break;
    default:
        break;
    }
}

} // namespace

void WiiKeyboard::HIDSetupHandlerCallback(int32_t result, void*)
{
    g_hidSetup = true;
    g_hidError = result;
}

void WiiKeyboard::KeyboardAttachCallback(KBDDevEvent event)
{
    g_installedKeyboards = static_cast<uint8_t>(g_installedKeyboards | (1u << event.channel));
    // Num lock is switched on both in the library's state and on the keyboard's light, so that the
    // two agree from the start.
    KBDSetModState(event.channel, KBD_MS_NUM_LOCK);
    KBDSetLedsRetry(event.channel, KBD_LED_NUM_LOCK);
}

// Lets go of every key held on the unplugged channel, since no key-up will follow. Channel 2
// clears mask 0x4 only, so the same key held on another keyboard stays down.
void WiiKeyboard::KeyboardDetachCallback(KBDDevEvent event)
{
    const uint32_t bit = 1u << event.channel;
    g_installedKeyboards = static_cast<uint8_t>(g_installedKeyboards & ~bit);
    for (KeyState& key : g_keyStates)
        key.down &= ~bit;
}

void WiiKeyboard::Start()
{
    // Forgets keys and keyboards of an earlier run before the attach callback can fill the mask
    // again.
    for (KeyState& key : g_keyStates)
        key = KeyState{};
    g_installedKeyboards = 0;
    // Stop does not free this block, so a later start uses it again.
    if (g_pHIDMem == nullptr)
        g_pHIDMem = mem::Mem2MemAlign(32, kHIDWorkMemorySize);
    // Must be cleared before the open: the callback may come at any time after it, and clearing
    // the flag then would leave the loop below waiting for ever.
    g_hidSetup = false;
    if (HIDOpenAsync(g_pHIDMem, HIDSetupHandlerCallback, nullptr) != 0)
        return;
    while (!g_hidSetup)
        OSYieldThread();
    const KBDEc result = KBDInit(g_kbdMem, KeyboardAttachCallback, KeyboardDetachCallback, nullptr);
    KBDInitRegionUS();
    KBDInitRegionJP();
    KBDInitRegionEU();
    g_keyboardInitialized = result == KBD_SUCCESS;
}

void WiiKeyboard::Stop()
{
    if (!g_keyboardInitialized)
        return;
    // The lights go out before KBDExit, while the library is still running.
    for (uint8_t channel = 0; channel < kChannels; ++channel)
        KBDSetLeds(channel, 0);
    KBDExit();
    g_keyboardInitialized = false;
}

void WiiKeyboard::ProcessEvents(KoGui& gui)
{
    if (!g_keyboardInitialized)
        return;
    OSYieldThread();
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        // Every queued event, within the queue's length: a channel always empties.
        for (;;) {
            // Tested again before each event, because a keyboard may be detached between two of
            // them.
            if ((g_installedKeyboards & (1u << channel)) == 0)
                break;
            _KBDKeyEvent event{};
            // A usage of 0 ends the channel's turn like a failed read, whereas 0xFF is skipped and
            // reading goes on.
            if (KBDGetKey(channel, &event) != KBD_SUCCESS || event.hid == 0)
                break;
            if (event.hid != kNoKey)
                HandleEvent(gui, event);
        }
    }
}

void WiiKeyboard::HandleEvent(KoGui& gui, const _KBDKeyEvent& event)
{
    const uint32_t bit = 1u << event.channel;
    // Repeats leave the held keys and the lights alone, but still go on to the toolkit below as
    // key-downs.
    if ((event.mode & KBD_KM_REPEAT) == 0) {
        if (event.hid == kUsageCapsLock || event.hid == kUsageNumLock || event.unicode == kScrollLockCharacter) {
            KBDModState state = 0;
            KBDGetModState(event.channel, &state);
            // Bits 8 to 10 of the modifier state become the light mask, so 0x0300 gives 3.
            KBDSetLedsRetry(event.channel, static_cast<uint8_t>((state >> 8) & 7));
        }
        if ((event.mode & KBD_KM_DOWN) != 0)
            g_keyStates[event.hid].down |= bit;
        else
            g_keyStates[event.hid].down &= ~bit;
    }
    // HID usages 0xE0 to 0xE2 are the left control, shift and alt keys, and adding 4 gives the
    // right-hand ones. This runs for key-ups too, so that a released modifier is noticed.
    gui.SetModifiers(HeldOnAnyChannel(0xE0, 0xE4), HeldOnAnyChannel(0xE1, 0xE5), HeldOnAnyChannel(0xE2, 0xE6));
    if ((event.mode & KBD_KM_DOWN) == 0)
        return;

    const auto character = static_cast<uint8_t>(event.unicode & 0xFF);
    // Comes before the active test, so that the same key can bring an inactive toolkit back.
    if (character == kToggleCharacter) {
        gui.ToggleActive();
        return;
    }
    UIWidget* focus = gui.GetFocusWidget();
    if (!gui.IsActive() || focus == nullptr) {
        HotKey(character);
        return;
    }
    if (event.hid == kUsageTab) {
        MoveFocus(gui);
        return;
    }
    focus->MessageHandler(UIMSG_KEY_DOWN, event.hid, 0, nullptr);
    // The key-down handler may have moved or dropped the focus.
    if (UIWidget* now = gui.GetFocusWidget(); now != nullptr && event.unicode < 256 && TypesCharacter(event.unicode))
        now->MessageHandler(UIMSG_CHAR, event.unicode, 0, nullptr);
}

// Walks the window's children from the focused one, wrapping at both ends, and focuses the first
// tab stop. With children A, B and C and the focus on C, A is tried first, or B while shift is
// held. If no other child qualifies, the walk ends on the start, which is focused again only if it
// is a tab stop itself.
void WiiKeyboard::MoveFocus(KoGui& gui)
{
    UIWidget* start = gui.GetFocusWidget();
    auto* window = static_cast<UIWindow*>(start->m_pParent);
    if (window == nullptr || g_pUI == nullptr)
        return;
    UIWidgetList& children = window->m_children;
    auto at = std::find(children.begin(), children.end(), start);
    if (at == children.end())
        return;
    const bool backwards = g_pUI->m_bShiftPressed;
    // One pass over the children at most, ending on the start itself.
    for (size_t step = 0; step < children.size(); ++step) {
        if (backwards) {
            at = at == children.begin() ? std::prev(children.end()) : std::prev(at);
        } else {
            at = std::next(at);
            if (at == children.end())
                at = children.begin();
        }
        if ((*at)->IsTabStop()) {
            g_pUI->SetFocusWidget(*at);
            return;
        }
        if (*at == start)
            return;
    }
}
