/*
 * Builds the developer menu's tree, turns controller input into calls on its root and draws it as
 * debug text. The builder functions allocate nodes and append them to the parent they are given.
 * HandleInput opens and closes the menu, pausing and resuming the game with it, and passes moves
 * to the root while the menu is shown. Its timing rests on shared counters of held steps, so it
 * must run once per logic step.
 */
#include "devtools/debugmenu/DebugMenu.h"

#include <cstdio>

#include "devtools/debugmenu/DebugMenuColours.h"
#include "devtools/DevToolsAppHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"

using namespace debug_menu_colours;

DebugMenu::DebugMenuNode_SubMenu* DebugMenu::g_pMenuRoot = nullptr;
bool DebugMenu::g_showDebugMenu = false;
// Remembers that opening the menu paused the game, so that closing it does not lift a pause that
// came from elsewhere.
bool DebugMenu::g_debugCausedPaused = false;
uint32_t DebugMenu::g_uShowCount = 0;
uint32_t DebugMenu::g_uUpCount = 0;
uint32_t DebugMenu::g_uDownCount = 0;
DebugMenu::ValueChangedCallback DebugMenu::s_pValueChangedCallback = nullptr;
void* DebugMenu::s_pValueChangedCallbackContext = nullptr;

namespace {

// Logic steps the open/close pair may be held for and still count as a tap.
constexpr uint32_t kToggleTapSteps = 20;
// The slowest and fastest key repeat, in logic steps between moves.
constexpr uint32_t kSlowestRepeat = 8;

// Without a parent the returned pointer is the only one to the new node, as for the root.
// Arguments are taken by value, so limits passed by reference are copied on the way.
template <typename Node, typename... Args>
Node* Append(DebugMenu::DebugMenuNode_SubMenu* parent, Args... args)
{
    auto* node = new Node(args...);
    if (parent != nullptr)
        parent->AppendChildNode(node);
    return node;
}

// One held direction's repeat: moves when it fires, then counts on.
void Repeat(uint32_t& count, uint32_t& other, bool (DebugMenu::DebugMenuNode::*move)(bool, bool))
{
    // At least 1, because RepeatFires divides by it and a logic rate of 0 or 1 would give 0.
    const uint32_t halfSecond = GameTime::ms_uiLogicRate / 2 > 0 ? GameTime::ms_uiLogicRate / 2 : 1;
    if (DebugMenu::RepeatFires(count, halfSecond))
        (DebugMenu::g_pMenuRoot->*move)(false, false);
    // Clearing the other direction makes a reversal move at once, as a count of 0 fires.
    other = 0;
    ++count;
}

} // namespace

DebugMenu::DebugMenuNode_SubMenu* DebugMenu::Root(const char* name)
{
    g_pMenuRoot = Append<DebugMenuNode_SubMenu>(nullptr, name);
    return g_pMenuRoot;
}

DebugMenu::DebugMenuNode_SubMenu* DebugMenu::Menu(DebugMenuNode_SubMenu* parent, const char* name)
{
    return Append<DebugMenuNode_SubMenu>(parent, name);
}

void DebugMenu::Int(DebugMenuNode_SubMenu* parent, const char* name, int32_t* value, int32_t minimum, int32_t maximum)
{
    Append<DebugMenuNode_Int>(parent, name, value, minimum, maximum);
}

// The node's default limits apply here, the full range of int32_t.
void DebugMenu::Int(DebugMenuNode_SubMenu* parent, const char* name, int32_t* value)
{
    Append<DebugMenuNode_Int>(parent, name, value);
}

void DebugMenu::Float(DebugMenuNode_SubMenu* parent, const char* name, float* value, float minimum, float maximum,
                      float step)
{
    Append<DebugMenuNode_Float>(parent, name, value, minimum, maximum, step);
}

void DebugMenu::FloatInVec(DebugMenuNode_SubMenu* parent, const char* name, KoFloatInVec* value,
                           const KoFloatInVec& minimum, const KoFloatInVec& maximum, const KoFloatInVec& step)
{
    Append<DebugMenuNode_KoFloatInVec>(parent, name, value, minimum, maximum, step);
}

void DebugMenu::Bool(DebugMenuNode_SubMenu* parent, const char* name, bool* value)
{
    Append<DebugMenuNode_Bool>(parent, name, value);
}

void DebugMenu::Function(DebugMenuNode_SubMenu* parent, const char* name, Callback callback, void* context)
{
    Append<DebugMenuNode_Function>(parent, name, callback, context);
}

void DebugMenu::Text(DebugMenuNode_SubMenu* parent, const char* name) { Append<DebugMenuNode_Text>(parent, name); }

// Unlike the button pair in HandleInput, this neither pauses nor resumes the game. The cleared
// counts make the next held direction move on its first step.
void DebugMenu::Show(bool show)
{
    g_showDebugMenu = show;
    g_uUpCount = g_uDownCount = 0;
}

void DebugMenu::SetValueChangedCallback(ValueChangedCallback callback, void* context)
{
    s_pValueChangedCallback = callback;
    s_pValueChangedCallbackContext = context;
}

void DebugMenu::ValueChanged(DebugMenuNode* node)
{
    if (s_pValueChangedCallback != nullptr)
        s_pValueChangedCallback(s_pValueChangedCallbackContext, node);
}

void DebugMenu::Destroy()
{
    // Deleting a null root does nothing, so this may run with no menu built or twice in a row.
    delete g_pMenuRoot;
    g_pMenuRoot = nullptr;
    g_showDebugMenu = g_debugCausedPaused = false;
    g_uShowCount = g_uUpCount = g_uDownCount = 0;
    SetValueChangedCallback(nullptr, nullptr);
}

// Fires on the first step, waits half a second, then repeats faster the longer the direction is
// held. With `halfSecond` 30, step 0 fires, steps 1 to 37 do not, and 38, 46 and 54 do; from step
// 60 the interval is 7, so the next is 65.
bool DebugMenu::RepeatFires(uint32_t n, uint32_t halfSecond)
{
    if (n == 0)
        return true;
    if (n <= halfSecond)
        return false;
    // Counts the half seconds since the wait. Capping it at 7 keeps the interval between 8 and 1,
    // so the remainder never divides by zero; with `halfSecond` 30, every step fires from step 240
    // on.
    const uint32_t k = (n - halfSecond) / halfSecond;
    const uint32_t interval = kSlowestRepeat - (k < kSlowestRepeat - 1 ? k : kSlowestRepeat - 1);
    return (n - halfSecond) % interval == 0;
}

void DebugMenu::HandleInput()
{
    bool toggle = false;
    if (DevToolsHeld(DevToolsInput::PadLeft) && DevToolsHeld(DevToolsInput::ButtonCancel)) {
        ++g_uShowCount;
    } else {
        // The menu toggles on release, once both have been held for 1 to 19 steps; a longer hold
        // does nothing. The test for 0 keeps steps without the pair from toggling.
        toggle = g_uShowCount != 0 && g_uShowCount < kToggleTapSteps;
        g_uShowCount = 0;
    }
    if (toggle) {
        g_showDebugMenu = !g_showDebugMenu;
        // A network race goes on for the other consoles: never paused here.
        if (RaceHandler::GetGameType() != kGameType_NetworkRace) {
            // A pause already in force is not claimed, or closing the menu would end it.
            if (g_showDebugMenu && !GameTime::ms_bPausedUpdate && !GameTime::ms_bSystemPause) {
                GameTime::ms_bPausedUpdate = true;
                g_debugCausedPaused = true;
                if (GetDevToolsAppHooks().resetVibration != nullptr)
                    GetDevToolsAppHooks().resetVibration();
            } else if (!g_showDebugMenu && g_debugCausedPaused) {
                GameTime::ms_bPausedUpdate = false;
                GameTime::ms_bFrameSteppingMode = false;
                g_debugCausedPaused = false;
            }
        }
        DebugTTYPrint(tty::kGame, "Show debug menu = %d\n", g_showDebugMenu ? 1 : 0);
    }
    // The pair above works without a tree, but navigation needs one, and a visible menu.
    if (g_pMenuRoot == nullptr || !g_showDebugMenu)
        return;
    // Up wins when both directions are held.
    if (DevToolsHeld(DevToolsInput::PadUp)) {
        Repeat(g_uUpCount, g_uDownCount, &DebugMenuNode::Up);
    } else if (DevToolsHeld(DevToolsInput::PadDown)) {
        Repeat(g_uDownCount, g_uUpCount, &DebugMenuNode::Down);
    } else {
        g_uUpCount = g_uDownCount = 0;
    }
    // These act once per press and do not repeat.
    if (DevToolsPressedOnce(DevToolsInput::PadLeft))
        g_pMenuRoot->Left();
    if (DevToolsPressedOnce(DevToolsInput::PadRight))
        g_pMenuRoot->Right();
    if (DevToolsPressedOnce(DevToolsInput::ButtonAccept))
        g_pMenuRoot->Select();
}

void DebugMenu::Render()
{
    if (!IsActive())
        return;
    g_pMenuRoot->Render(2, 6, kBlue, true);
    // Room for the ten digits of the largest 32-bit count and the ending null.
    char logic[16];
    std::snprintf(logic, sizeof(logic), "%u", GameTime::ms_uiLogicFrameCount);
    // The time and date are fixed when this source file is compiled, so they can be older than the
    // rest of the program.
    KoDebugPrint(12, 53, Unpack(kWhite), "Release - Built: %s:%s - Logic:%s", __TIME__, __DATE__, logic);
}
