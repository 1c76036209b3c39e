// The AI behaviour monitor: a live table of up to eight racers' controllers
// (race position, profile, the AI racing state's distances, gadget, state,
// speed and catch-up) and three lines on the AI pack manager.
#include <cstdio>
#include <cstring>

#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ai/State_Control_AIRacing.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"

// The check box is bound to this flag directly, so a toggle shows at the next update. False lists
// racers by race position, true by racer ID.
bool g_bAIBehaviourViewSortByRacerID = false;

namespace {

constexpr int32_t kBvWindow = 32970;
// Tied to the ids in kBvHeaders: neighbouring columns are 9 apart, one for the caption and eight
// for the cells. More rows would run into the next column's ids, and in the last column into the
// check box's 33115.
constexpr int kBvRows = 8;

// The values index kBvHeaders, so a new column must be inserted at the same place in both.
enum BvColumn : int { kColPos, kColName, kColId, kColBehaviour, kColRelTo, kColRaceDist, kColDistToHm, kColTgtOffset, kColDistToTgt, kColGadget,
                      kColState, kColSpd, kColCat, kColBst, kColGdtHeld, kColGdtTout, kColCount };

// `id` belongs to the caption; the cells below it use the ids that follow.
struct BvHeader {
    const char* caption;
    int x;
    int32_t id;
};
const BvHeader kBvHeaders[kColCount] = {
    {"Pos", 16, 32971},       {"Name", 48, 32980},      {"ID", 144, 32989},       {"Behaviour", 168, 32998},
    {"RelTo", 248, 33007},    {"RaceDist", 288, 33016}, {"DistToHm", 336, 33025}, {"TgtOffset", 408, 33034},
    {"DistToTgt", 488, 33043}, {"Gadget", 568, 33052},  {"State", 688, 33061},    {"Spd", 850, 33070},
    {"Cat", 898, 33079},      {"Bst", 940, 33088},      {"Gdt Held", 970, 33097}, {"Gdt Tout", 1050, 33106},
};

// The held gadget's text; a format with %d takes the ammunition left.
struct BvGadget {
    uint32_t hash;
    const char* text;
};
const BvGadget kBvGadgets[] = {
    {Hash("Gadget_Bullit_Single"), "Bullit"},          {Hash("Gadget_Bullit_3_Shot"), "Bullit x%d"},
    {Hash("Gadget_Rocket_Single"), "Rocket"},          {Hash("Gadget_Rocket_3_Shot"), "Rocket x%d"},
    {Hash("Gadget_Rocket_Manual"), "Rocket Manual"},   {Hash("Gadget_Rocket_Detonator"), "Detonator"},
    {Hash("Gadget_Screen_Flip_Single"), "Screen Flip"}, {Hash("Gadget_Mortar_Single"), "Mortar"},
    {Hash("Gadget_Mortar_3_Shot"), "Mortar x%d"},      {Hash("Gadget_Mine_Single"), "Mine"},
    {Hash("Gadget_Mine_3_Shot"), "Mine x%d"},          {Hash("Gadget_Rainbow_Single"), "Rainbow"},
    {Hash("Gadget_Dash_Single"), "Dash"},              {Hash("Gadget_Dash_3_Shot"), "Dash x%d"},
    {Hash("Gadget_Dash_Super"), "Dash Super"},         {Hash("Gadget_Super_Horn_Single"), "Super Horn"},
    {Hash("Gadget_Shield"), "Shield-"},                {Hash("Gadget_Item_Seal"), "Item Seal"},
    {Hash("Gadget_Revenge"), "Revenge"},               {Hash("Gadget_Randomiser"), "Randomiser"},
    {Hash("Gadget_Showtime"), "Show time"},            {Hash("Gadget_Ticking_Bomb"), "Ticking bomb"},
    {Hash("Gadget_MissionObject"), "Mission Obj"},
};

// Writes to the existing cells of one table row. It creates nothing and holds no text, and a cell
// that is missing or of the wrong kind is skipped.
class BvRow {
public:
    BvRow(UIWindow* window, int row) : m_window(window), m_row(row) {}

    UIStaticText* Cell(BvColumn column) const
    {
        // The caption's id, plus 1 to step past the caption, plus the row: Name in row 2 is 32980
        // + 1 + 2 = 32983.
        UIWidget* widget = m_window->FindChild(kBvHeaders[column].id + 1 + m_row);
        return widget != nullptr && widget->m_kind == UIWidgetKind::StaticText ? static_cast<UIStaticText*>(widget)
                                                                              : nullptr;
    }
    void Dash(BvColumn column) const
    {
        // A literal lives for the whole program, so the cell may borrow it.
        if (UIStaticText* cell = Cell(column))
            cell->SetText("-", false);
    }
    template <typename... Args>
    void Print(BvColumn column, const char* format, Args... args) const
    {
        if (UIStaticText* cell = Cell(column)) {
            char text[48];
            std::snprintf(text, sizeof text, format, args...);
            // Must be copied, since the buffer ends with this block. Longer output has been cut to
            // 47 characters.
            cell->SetText(text, true);
        }
    }

private:
    UIWindow* m_window;
    int m_row;
};

// Counterpart of BvRow::Print for the lines below the table, addressed by their full id and cut at
// 63 characters.
template <typename... Args>
void BvLine(UIWindow* window, int32_t id, const char* format, Args... args)
{
    UIWidget* widget = window->FindChild(id);
    if (widget == nullptr || widget->m_kind != UIWidgetKind::StaticText)
        return;
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    static_cast<UIStaticText*>(widget)->SetText(text, true);
}

// The racer listed on row `row`, or null.
Racer* BvRacer(const RaceManager& race, int row)
{
    if (row >= static_cast<int>(race.GetNumActiveRacers()))
        return nullptr;
    // In this mode the row number itself serves as the racer ID, so row 3 shows racer 3.
    if (g_bAIBehaviourViewSortByRacerID)
        return race.GetRacer(static_cast<uint32_t>(row));
    const RacePosition* place = RaceHandler::GetRacerInPosition(row);
    return place != nullptr ? race.GetRacer(place->racer_id) : nullptr;
}

// Fills a row from three sources that may each be missing: the racer, its controller and the AI
// racing state. The control, top and ai pointers narrow step by step, each null when the one
// before it is, so the cells need to test only the one they read.
void BvFill(const BvRow& row, const Racer& racer)
{
    const RacerControlBase* base = racer.m_pControl;
    // Only a controller with states is the AI's controller; the plain one
    // has a tracker and nothing else.
    const auto* control = base != nullptr && base->GetCurrentStateID() != STATE_Undefined
                              ? static_cast<const Control*>(base)
                              : nullptr;
    const StateBase* top = control != nullptr ? control->m_StateMachine.m_pStack : nullptr;
    // The AI racing state's figures show only while it is on top.
    const auto* ai = top != nullptr && top->m_eState == STATE_Control_AIRacing
                         ? static_cast<const State_Control_AIRacing*>(top)
                         : nullptr;
    const AIProfile_Behaviour* behaviour = control != nullptr ? control->GetProfileBehaviour() : nullptr;
    // Positions count from 0 internally and from 1 on screen.
    row.Print(kColPos, "%d", static_cast<int>(RaceHandler::GetCurrentPosition(racer.m_uRacerID)) + 1);
    if (const RacerSetup* setup = racer.GetRacerSetup())
        row.Print(kColName, "%.13s", setup->m_sName);
    row.Print(kColId, "%d", static_cast<int>(racer.m_uRacerID));
    if (behaviour != nullptr) {
        row.Print(kColBehaviour, "%s", behaviour->m_szName);
        row.Print(kColRelTo, "%d", behaviour->m_iRelativeTo);
    } else {
        row.Dash(kColBehaviour);
        row.Dash(kColRelTo);
    }
    // The dash goes in first and is overwritten only when there is a value, so no figure from an
    // earlier update stays behind. Gadget and State below work the same way.
    row.Dash(kColRaceDist);
    if (const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID))
        row.Print(kColRaceDist, "%6.1f", static_cast<double>(info->GetCurrentTrackDistance()));
    // The pairs are built before the loop body tests `ai`, so each needs its own null check. The
    // 0.0f is a filler that is not shown, as the body prints a dash in that case.
    for (const auto& [column, value] :
         {std::pair{kColDistToHm, ai != nullptr ? ai->m_fStats_DistanceToHuman : 0.0f},
          std::pair{kColTgtOffset, ai != nullptr ? ai->m_fStats_TargetOffset : 0.0f},
          std::pair{kColDistToTgt, ai != nullptr ? ai->m_fStats_DistanceToTarget : 0.0f}}) {
        if (ai != nullptr)
            row.Print(column, "%6.1f", static_cast<double>(value));
        else
            row.Dash(column);
    }
    row.Dash(kColGadget);
    // A gadget whose hash is not in the table leaves the dash. The ammunition count is passed for
    // each match; formats without %d ignore the extra argument.
    for (const BvGadget& gadget : kBvGadgets)
        if (gadget.hash == racer.m_uGadgetTypeHash)
            row.Print(kColGadget, gadget.text, racer.m_iGadgetAmmoCount);
    row.Dash(kColState);
    if (top != nullptr) {
        // The prefix is 14 characters long, so State_Control_AIRacing shows as "AIRacing". A name
        // without the prefix is printed whole.
        const char* name = StateBase::GetName(top->m_eState);
        const char* prefixed = name != nullptr ? std::strstr(name, "State_Control_") : nullptr;
        row.Print(kColState, "%s", prefixed != nullptr ? name + 14 : (name != nullptr ? name : "-"));
    }
    // The tracker's maximum speed may be 0: no percentage of it then.
    const float maxSpeed = base != nullptr ? base->m_RacingLineTracker.m_fMaxSpeed : 0.0f;
    // The speed is divided by the logic time before it is compared with the maximum: 0.5 / 0.02 =
    // 25 against a maximum of 50 prints 50. The cast drops the fraction.
    if (maxSpeed != 0.0f)
        row.Print(kColSpd, "%d", static_cast<int>(100.0f * (racer.m_fSpeed.v / GameTime::ms_fLogicTime.v) / maxSpeed));
    else
        row.Dash(kColSpd);
    row.Print(kColCat, "%2.2f", static_cast<double>(racer.GetCatchupScore().v));
    if (racer.GetIsBoosting())
        row.Print(kColBst, "%s", "B");
    else
        row.Dash(kColBst);
    if (ai != nullptr) {
        row.Print(kColGdtHeld, "%4.2f", static_cast<double>(ai->m_fGadgetHeldTime));
        row.Print(kColGdtTout, "%4.2f", static_cast<double>(ai->m_fGadgetTimeout));
    } else {
        row.Dash(kColGdtHeld);
        row.Dash(kColGdtTout);
    }
}

} // namespace

// Creates the window and its cells with placeholder texts. AIBehaviour_UpdateUI later finds them
// by id, so the ids used here and there must agree.
void DebugMenuSetup::SetupAIBehaviourView()
{
    int y = 0;
    UIWindow* window = NewAIWindow({50, 250, 1200, 200}, kBvWindow, "AI BEHAVIOUR VIEW", &g_bAIBehaviourViewVisible,
                                   32969, AIOptionsGenericCallback, y);
    for (const BvHeader& header : kBvHeaders) {
        // Restarted for each column, because adding the caption moves it down.
        int row = 32;
        AddStaticTextToWindow(header.x, row, window, header.caption, false, header.id);
        for (int r = 0; r < kBvRows; ++r) {
            // Set afresh for each cell, as the table uses a pitch of 10 and not the 12 the helper
            // adds. Row 2 gives 65, and the helper places the text at 68.
            row = 45 + 10 * r;
            AddStaticTextToWindow(header.x, row, window, "-", false, header.id + 1 + r);
        }
    }
    // Continues below the last row, at 125. The check box then moves y to 143, and the three lines
    // follow from there.
    y = 45 + 10 * kBvRows;
    AddCheckboxToWindow(16, y, window, "Sort by racer ID", false, &g_bAIBehaviourViewSortByRacerID, 33115,
                        AIOptionsGenericCallback, nullptr);
    AddStaticTextToWindow(16, y, window, "Human Performance:", false, 33116);
    AddStaticTextToWindow(16, y, window, "Progress:", false, 33117);
    AddStaticTextToWindow(16, y, window, "Game Style:", false, 33118);
}

void DebugMenuSetup::AIBehaviour_UpdateUI()
{
    UIWidget* found = g_pUI != nullptr ? g_pUI->FindWidget(kBvWindow) : nullptr;
    // Nothing is updated while the window is hidden, so its cells keep their old texts until the
    // first update after it is shown. The kind check guards the cast below.
    if (found == nullptr || found->m_kind != UIWidgetKind::Window || !found->m_bVisible)
        return;
    auto* window = static_cast<UIWindow*>(found);
    BvLine(window, 33116, "Human Performance: %3.3f", static_cast<double>(AIRacing_PackManager::GetHumanPerformance()));
    BvLine(window, 33117, "Progress: %3.3f", static_cast<double>(AIRacing_PackManager::ms_fProgress));
    const AIProfile_GameStyle* style = AIRacing_PackManager::ms_pGameStyle;
    BvLine(window, 33118, "Game Style: %s", style != nullptr ? style->m_szName : "-");
    const RaceManager* race = RaceManager::s_pInstance;
    // Runs over all eight rows and not just the active racers, so that the row of a racer who has
    // dropped out, or the whole table when there is no race, goes back to dashes.
    for (int r = 0; r < kBvRows; ++r) {
        const BvRow row(window, r);
        const Racer* racer = race != nullptr ? BvRacer(*race, r) : nullptr;
        if (racer != nullptr) {
            BvFill(row, *racer);
            continue;
        }
        for (int column = 0; column < kColCount; ++column)
            row.Dash(static_cast<BvColumn>(column));
    }
}
