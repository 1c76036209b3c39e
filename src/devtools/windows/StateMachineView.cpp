// The state-machine viewer: one live state machine at a time, its name,
// owner, stack and last update, chosen with "<<" and ">>" among all of them.
#include <cstdio>

#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIScrollingTextBox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "framework/StateBase.h"
#include "framework/StateMachine.h"

// Holds the choice of one live state machine and redraws a window from it. Setup builds the
// controls under fixed ids; after that, StateMachineView_Select moves the choice, and the update
// finds the controls again by id and rewrites their text. The two share s_pViewSM, a plain pointer
// that owns nothing, so both check it with StateMachine::IsValid before reading through it. Setup
// has to come first, since an update without the window does nothing.
StateMachine* s_pViewSM = nullptr;

namespace {

constexpr int32_t kSmWindow = 33281;
constexpr int32_t kSmName = 33282;
constexpr int32_t kSmTrace = 33285;
constexpr int32_t kSmAutoFocus = 33286;
constexpr int32_t kSmAddress = 33287;
constexpr int32_t kSmOwner = 33288;
constexpr int32_t kSmStackSize = 33289;
constexpr int32_t kSmLastUpdate = 33290;
// Base of eight consecutive ids, one per row: addresses take 33291 to 33298, state ids 33299 to
// 33306 and names 33307 to 33314. Raising kSmRows without moving the bases would make the ranges
// overlap and run the names into the trace box at 33315.
constexpr int32_t kSmStateAddress = 33291;
constexpr int32_t kSmStateId = 33299;
constexpr int32_t kSmStateName = 33307;
constexpr int kSmRows = 8;

UIStaticText* SmText(UIWindow* window, int32_t id)
{
    // The kind is checked before the cast, so a control of another kind counts as missing.
    UIWidget* widget = window->FindChild(id);
    return widget != nullptr && widget->m_kind == UIWidgetKind::StaticText ? static_cast<UIStaticText*>(widget)
                                                                          : nullptr;
}

// A formatted text, copied; nothing when the control is missing.
template <typename... Args>
void SmPrint(UIWindow* window, int32_t id, const char* format, Args... args)
{
    if (UIStaticText* text = SmText(window, id)) {
        char line[64];
        // Text past 63 characters is cut. The buffer ends with this block, hence the true passed
        // to SetText to ask for a copy.
        std::snprintf(line, sizeof line, format, args...);
        text->SetText(line, true);
    }
}

void SmFixed(UIWindow* window, int32_t id, const char* fixed)
{
    if (UIStaticText* text = SmText(window, id))
        text->SetText(fixed, false);
}

} // namespace

// With keep set, a machine still alive stays chosen and the call is just a refresh; otherwise step
// picks the neighbour. A null step, or a choice that has died, starts again from an end of the
// list: the last machine when stepping back, the first otherwise.
void StateMachineView_Select(StateMachine* (*step)(const StateMachine*), bool keep)
{
    if (!StateMachine::IsValid(s_pViewSM))
        s_pViewSM = nullptr;
    if (s_pViewSM == nullptr || !keep) {
        StateMachine* next = s_pViewSM != nullptr && step != nullptr ? step(s_pViewSM) : nullptr;
        // Either end wraps round to the other.
        if (next == nullptr)
            next = step == &StateMachine::GetPrevStateMachine ? StateMachine::GetLastStateMachine()
                                                              : StateMachine::ms_pStateMachines;
        s_pViewSM = next;
    }
    DebugMenuSetup::StateMachineView_UpdateUI();
}

void DebugMenuSetup::SetupStateMachineView()
{
    int y = 0;
    UIWindow* window = NewAIWindow({50, 250, 682, 400}, kSmWindow, "STATE MACHINE VIEW", &g_bStateMachineViewVisible,
                                   33280, AIOptionsGenericCallback, y);
    AddStepperRow(window, y, 33283, "No state machines", 4, kSmName, 33284, AIOptionsGenericCallback);
    for (const auto& [text, id] : {std::pair{"Address:", kSmAddress}, std::pair{"Owner:", kSmOwner},
                                   std::pair{"Stack Size:", kSmStackSize}, std::pair{"Last Update:", kSmLastUpdate}})
        AddStaticTextToWindow(16, y, window, text, false, id);
    AddCheckboxToWindow(16, y, window, "Trace", false, nullptr, kSmTrace, AIOptionsGenericCallback, nullptr);
    AddCheckboxToWindow(16, y, window, "Auto-focus trace window", false, nullptr, kSmAutoFocus,
                        AIOptionsGenericCallback, nullptr);

    // The stack, top first, beside the header.
    int stackY = 16;
    AddStaticTextToWindow(250, stackY, window, "--- Stack ---", false, -1);
    // Relies on the header being the last child, so the colour has to be set before anything else
    // is added.
    static_cast<UIStaticText*>(window->m_children.back())->m_color = 0xFFFFFFFF;
    for (int i = kSmRows - 1; i >= 0; --i) {
        // The add moves the y it is given, so two cells use a copy and the third moves stackY
        // itself, which keeps all three on one line.
        int cell = stackY;
        AddStaticTextToWindow(250, cell, window, "-", false, kSmStateAddress + i);
        cell = stackY;
        AddStaticTextToWindow(330, cell, window, "-", false, kSmStateId + i);
        AddStaticTextToWindow(370, stackY, window, "-", false, kSmStateName + i);
    }
    // The trace starts under the taller column and its height makes up the rest: at y = 200 it is
    // 176 high and ends at 376, inside the window's 400.
    y = stackY > y ? stackY : y;
    AddStaticTextToWindow(16, y, window, "--- Trace ---", false, -1);
    static_cast<UIStaticText*>(window->m_children.back())->m_color = 0xFFFFFFFF;
    // Nothing writes the trace; the box is there for a tracing build.
    auto* trace = new UIScrollingTextBox({8, y, 656, 376 - y}, 33315, 0xFFFFFFFF, 16384, true);
    trace->m_bDraggable = false;
    window->AddChild(trace);
    trace->m_TextPad.m_bAutoFocus = true;
    // The checkbox was created before the trace existed, so it is tied to the flag here.
    SetCheckboxValuePointer(window, kSmAutoFocus, &trace->m_TextPad.m_bAutoFocus);
}

void DebugMenuSetup::StateMachineView_UpdateUI()
{
    UIWidget* found = g_pUI != nullptr ? g_pUI->FindWidget(kSmWindow) : nullptr;
    // A hidden window is not redrawn, so a choice made meanwhile shows at the next update after it
    // opens.
    if (found == nullptr || found->m_kind != UIWidgetKind::Window || !found->m_bVisible)
        return;
    auto* window = static_cast<UIWindow*>(found);
    // Machines come and go: a destroyed one is dropped before any read.
    if (!StateMachine::IsValid(s_pViewSM))
        s_pViewSM = nullptr;
    const StateMachine* sm = s_pViewSM;
    if (sm != nullptr) {
        SmPrint(window, kSmName, "%s", sm->m_szDebugName);
        SmPrint(window, kSmAddress, "Address:     %p", static_cast<const void*>(sm));
        SmPrint(window, kSmOwner, "Owner:       %p", sm->m_pOwnerObject);
        SmPrint(window, kSmStackSize, "Stack Size:  %u", sm->m_uiStackSize);
        SmPrint(window, kSmLastUpdate, "Last Update: %u", sm->m_uiLastUpdateFrame);
    } else {
        SmFixed(window, kSmName, "No state machines");
        SmFixed(window, kSmAddress, "Address:");
        SmFixed(window, kSmOwner, "Owner:");
        SmFixed(window, kSmStackSize, "Stack Size:");
        SmFixed(window, kSmLastUpdate, "Last Update:");
    }
    // Rebinds the box to the flag inside the chosen machine, or to nothing when there is none.
    SetCheckboxValuePointer(window, kSmTrace, s_pViewSM != nullptr ? &s_pViewSM->m_bTrace : nullptr);
    const uint32_t size = sm != nullptr ? sm->m_uiStackSize : 0;
    for (uint32_t i = 0; i < kSmRows; ++i) {
        // Row 0 takes the highest index. With a size of 3, rows 0, 1 and 2 read indices 2, 1 and 0
        // and the rest show dashes; a stack of 10 shows indices 9 to 2. Testing i < size first
        // keeps the unsigned subtraction from wrapping.
        const StateBase* state =
            i < size ? sm->GetStateIndex(static_cast<int>(size - 1 - i)) : nullptr;
        if (state == nullptr) {
            SmFixed(window, kSmStateAddress + static_cast<int32_t>(i), "-");
            SmFixed(window, kSmStateId + static_cast<int32_t>(i), "-");
            SmFixed(window, kSmStateName + static_cast<int32_t>(i), "-");
            continue;
        }
        SmPrint(window, kSmStateAddress + static_cast<int32_t>(i), "%p", static_cast<const void*>(state));
        SmPrint(window, kSmStateId + static_cast<int32_t>(i), "%d", static_cast<int>(state->m_eState));
        SmPrint(window, kSmStateName + static_cast<int32_t>(i), "%s", StateBase::GetName(state->m_eState));
    }
}
