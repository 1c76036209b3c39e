// The race-host window: the race statistics' interval and the heat-gauge
// ("rage") tuning of the race host, edited live.
#include <cstdint>

#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "race/BKTHost.h"

namespace {

constexpr int32_t kRhWindow = 32802;
constexpr uint32_t kRhWhite = 0xFFFFFFFF;
constexpr uint32_t kRhInactive = 0x808080FF;

enum class RhKind : uint8_t { Check, Labelled, Heading };

// One row for RhAdd. `value` carries no type, so the kind must match what it points at: a Check
// row needs a bool and a Labelled one a float, and the compiler can't tell a mix-up. Members left
// out keep their defaults, so a heading gives only its text and place.
struct RhRow {
    RhKind kind;
    const char* text;
    int textX;
    void* value = nullptr; // bool* for a check box, float* for a box
    int boxX = 0;
    // Given in the order step, lower, upper. Limits may be negative: "Position Gained" runs from
    // -10000 to 0 in steps of 100.
    float step = 0, lower = 0, upper = 0;
    uint32_t inactive = kRhInactive, active = kRhWhite;
};

// The eight per-place rows, labelled by place, follow this table.
const RhRow kRhRows[] = {
    {RhKind::Check, "Show debug data", 16, &BKTHost::ms_bShowHostDebugData},
    {RhKind::Labelled, "Stats Frame Interval", 16, &BKTHost::ms_fFrameInteval, 156, 1, 1, 300},
    {RhKind::Heading, "--- Rage Settings ---", 16},
    {RhKind::Check, "Affect Gadget Weighting", 32, &BKTHost::ms_bRage_AffectGadgetWeighting},
    {RhKind::Check, "Clamp Rage Values", 32, &BKTHost::ms_bRage_ClampValues},
    {RhKind::Labelled, "Valtorx Bonus (%)", 32, &BKTHost::ms_fRage_GadgetWeightingAdd, 172, 0.05f, 0.1f, 1,
     0xFF7F00FF, 0xFFFF00FF},
    {RhKind::Heading, "--- Heat Guage Vals ---", 16},
    {RhKind::Labelled, "Flipout", 32, &BKTHost::ms_fRage_Flipout, 172, 100, 0, 10000},
    {RhKind::Labelled, "Spinout", 32, &BKTHost::ms_fRage_Spinout, 172, 100, 0, 10000},
    {RhKind::Labelled, "Respot", 32, &BKTHost::ms_fRage_Respot, 172, 100, 0, 10000},
    {RhKind::Labelled, "Flatten", 32, &BKTHost::ms_fRage_Flatten, 172, 100, 0, 10000},
    {RhKind::Labelled, "Position Lost", 32, &BKTHost::ms_fRage_PositionLost, 172, 100, 0, 10000},
    {RhKind::Labelled, "Position Gained", 32, &BKTHost::ms_fRage_PositionGained, 172, 100, -10000, 0},
};

// Sized by kMaxRacers: a value above eight would leave null labels at the end, and one below eight
// wouldn't compile.
const char* const kRhPlaces[kMaxRacers] = {"PerFrame in 1st", "PerFrame in 2nd", "PerFrame in 3rd",
                                           "PerFrame in 4th", "PerFrame in 5th", "PerFrame in 6th",
                                           "PerFrame in 7th", "PerFrame in 8th"};

// Label and box share a row: the box moves the control row on, the label
// goes where the row was.
void RhAdd(UIWindow* window, int& controlY, int& labelY, const RhRow& row)
{
    switch (row.kind) {
    case RhKind::Check:
        AddCheckboxToWindow(row.textX, controlY, window, row.text, false, static_cast<bool*>(row.value), -1, nullptr,
                            nullptr);
        break;
    case RhKind::Labelled:
        // The box call moves controlY on, so its row is saved first; otherwise the label would
        // land a row below its box.
        labelY = controlY;
        AddFloatEditboxToWindow(row.boxX, controlY, window, 100, 20, static_cast<float*>(row.value), row.step,
                                row.lower, row.upper, 6, row.inactive, row.active, -1);
        AddStaticTextToWindow(row.textX, labelY, window, row.text, false, -1);
        break;
    case RhKind::Heading:
        labelY = controlY;
        AddStaticTextToWindow(row.textX, labelY, window, row.text, false, -1);
        // Counts from labelY as the text call left it, so that the next control starts below the
        // heading.
        controlY = labelY + 20;
        break;
    }
}

} // namespace

void DebugMenuSetup::SetupBKTHostUI()
{
    if (g_pUI == nullptr)
        return;
    auto* window = new UIWindow({400, 50, 300, 1}, kRhWindow, kRhWhite);
    // Starts hidden and disabled, and nothing in this function shows it. Its height of 1 is
    // replaced once the rows are laid out.
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    int controlY = 16;
    int labelY = 16;
    for (const RhRow& row : kRhRows)
        RhAdd(window, controlY, labelY, row);
    // Each place edits its own element of ms_fRage_PositionPerFrame, from -10 to 10 in steps of
    // 0.1. The row is a temporary, which is enough because RhAdd hands its members on one by one
    // and keeps no pointer to it.
    for (uint32_t place = 0; place < kMaxRacers; ++place)
        RhAdd(window, controlY, labelY,
              {RhKind::Labelled, kRhPlaces[place], 32, &BKTHost::ms_fRage_PositionPerFrame[place], 172, 0.1f, -10,
               10});
    // labelY was last set for the final label, so it is moved on to the row below the last box.
    labelY = controlY;
    AddStaticTextToWindow(16, labelY, window, "-----------------------", false, -1);
    window->m_rect.height = labelY + 36;
}
