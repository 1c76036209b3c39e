// The AI profile windows: one profile of a kind at a time, stepped through
// with "<<" and ">>", its values edited in place in the profile record that
// every controller using it reads.
#include <cstdint>
#include <span>

#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"

// Four tuning windows are generated here from constant tables, in which a row pairs a label and
// widget ids with a pointer to a member of a profile type. A window descriptor joins such a table
// to a profile list, a current index and the ids of the window's own widgets. Building creates the
// widgets with null value pointers, and a separate rebinding step then aims them at the members of
// the profile the index selects. Stepping changes the index and rebinds, so the widgets stay and
// only the addresses they hold change. The four indexes are globals that a build sets back to
// zero.
int32_t g_iProfileBehaviourIdx = 0;
int32_t g_iProfileGeneralIdx = 0;
int32_t g_iProfileAggressionIdx = 0;
int32_t g_iProfileHandlingIdx = 0;

namespace {

constexpr uint32_t kPfWhite = 0xFFFFFFFF;
constexpr uint32_t kPfInactive = 0x808080FF;
// Takes the place of the profile name when a rebind finds no profile at the index. A window built
// without profiles has no name text at all, so this shows only if the lookup fails after a
// successful build.
constexpr const char* kPfNoProfile = "Error - Null behavior ptr";

// The kind selects the widget PfBuild creates and tells PfRebind which member pointers of the row
// it may apply. The two header kinds and PlainText carry no member, so rebinding passes over them.
enum class PfKind : uint8_t { Header, SpacedHeader, PlainText, Float, Integer, Pair, Check };

// One row of a profile window, bound to members of a profile P.
template <class P>
struct PfRow {
    // Must agree with the member pointers set below: applying a null member pointer is undefined
    // behaviour, and PfRebind goes by the kind without testing the pointers.
    PfKind kind;
    const char* label;
    float P::*first = nullptr; // a float or a pair's minimum
    float P::*second = nullptr; // a pair's maximum
    int32_t P::*whole = nullptr;
    bool P::*flag = nullptr;
    // Kept as floats for integer rows too, and cast when the box is built. The whole numbers used
    // by those rows, such as -2 to 8, convert exactly.
    float step = 0, lower = 0, upper = 0;
    // Rows without a value keep -1. Nothing reads it there, because PfBuild passes a literal -1
    // for header and plain text widgets.
    int32_t id = -1, secondId = -1;
};

template <class P>
constexpr PfRow<P> Head(const char* label, bool spaced = false)
{
    // Aggregate initialisation fills the members in declaration order and leaves the rest at their
    // defaults, so reordering the members of PfRow would break all these helpers.
    return {spaced ? PfKind::SpacedHeader : PfKind::Header, label};
}
template <class P>
constexpr PfRow<P> Fl(const char* label, float P::*m, float step, float lower, float upper, int32_t id)
{
    // After the label come the four member pointer slots: first, second, whole and flag. A float
    // row uses the first slot and nulls the other three.
    return {PfKind::Float, label, m, nullptr, nullptr, nullptr, step, lower, upper, id};
}
template <class P>
constexpr PfRow<P> In(const char* label, int32_t P::*m, float step, float lower, float upper, int32_t id)
{
    // The integer member belongs in the third pointer slot, hence the two nulls before it.
    return {PfKind::Integer, label, nullptr, nullptr, m, nullptr, step, lower, upper, id};
}
template <class P>
constexpr PfRow<P> Pr(const char* label, float P::*min, float P::*max, float step, float lower, float upper,
                      int32_t id, int32_t secondId)
{
    // Both bounds share one step and one range. Nothing in the row makes the minimum stay below
    // the maximum.
    return {PfKind::Pair, label, min, max, nullptr, nullptr, step, lower, upper, id, secondId};
}
template <class P>
constexpr PfRow<P> Ck(const char* label, bool P::*m, int32_t id)
{
    // A check box has no range, but the three zeros are needed so that the id lands in its own
    // slot and not in step.
    return {PfKind::Check, label, nullptr, nullptr, nullptr, m, 0, 0, 0, id};
}

using PfBeh = AIProfile_Behaviour;
// Table order is display order. The ids need not ascend, as the catch-up timeout's 33164 and 33165
// after 33166 and 33167 show, but they must differ within a window, since PfRebind finds the boxes
// by id.
const PfRow<PfBeh> kPfBehaviour[] = {
    Head<PfBeh>("--- Boosting ---"),
    Pr<PfBeh>("Boost timeout", &PfBeh::m_fBoostTimeoutMin, &PfBeh::m_fBoostTimeoutMax, 1, 0, 60, 33160, 33161),
    Head<PfBeh>("--- Catchup ---", true),
    Pr<PfBeh>("Human leader range", &PfBeh::m_fCatchupRangeMin, &PfBeh::m_fCatchupRangeMax, 1, 0, 1000, 33162, 33163),
    Pr<PfBeh>("Near any human range", &PfBeh::m_fCatchupNearAnyHumanRangeMin, &PfBeh::m_fCatchupNearAnyHumanRangeMax, 1, 0,
          1000, 33166, 33167),
    Pr<PfBeh>("Catchup boost t/o", &PfBeh::m_fPlyBoostedCatchUpTimeoutMin, &PfBeh::m_fPlyBoostedCatchUpTimeoutMax, 0.1f, 0, 10,
          33164, 33165),
    Head<PfBeh>("--- Packing ---", true),
    In<PfBeh>("Relative To", &PfBeh::m_iRelativeTo, 1, -2, 8, 33168),
    Fl<PfBeh>("Aim ahead of player", &PfBeh::m_fAimAheadDistance, 1, 0, 100, 33169),
    Fl<PfBeh>("Aim ahead slow down range", &PfBeh::m_fAheadSlowDownRange, 1, 0, 500, 33170),
    Fl<PfBeh>("Aim ahead slow down mph", &PfBeh::m_fAheadSlowDownAmoutMPH, 1, 0, 300, 33171),
    Fl<PfBeh>("Aim ahead slow down min", &PfBeh::m_fAheadSlowDownAmoutMin, 0.01f, 0, 1, 33172),
    Fl<PfBeh>("Max catchup", &PfBeh::m_fMaxCatchup, 0.1f, 0, 1, 33173),
    Fl<PfBeh>("Last lap slow down dist", &PfBeh::m_fLastLapSlowDownDist, 0.01f, 0, 1, 33174),
    Fl<PfBeh>("Last lap slow down speed", &PfBeh::m_fLastLapSlowDownSpeed, 0.01f, 0, 1, 33175),
    Fl<PfBeh>("Last lap slow down catch-up", &PfBeh::m_fLastLapSlowDownCatchup, 0.01f, 0, 1, 33176),
    Head<PfBeh>("--- Other settings ---", true),
    Pr<PfBeh>("Racing line swap time min", &PfBeh::m_fSwapRacingLineTimeMin, &PfBeh::m_fSwapRacingLineTimeMax, 1, 0, 120, 33177,
          33178),
    Head<PfBeh>("--- Human catchup ---", true),
    Pr<PfBeh>("Range", &PfBeh::m_fHumanCatchupRangeMin, &PfBeh::m_fHumanCatchupRangeMax, 1, 0, 9999, 33181, 33182),
    Fl<PfBeh>("Max catchup", &PfBeh::m_fHumanCatchupMax, 0.01f, 0, 1, 33183),
    Head<PfBeh>("--- Stunts ---", true),
    Fl<PfBeh>("Air time min", &PfBeh::m_fStuntsAirTimeMin, 0.01f, 0, 5, 33206),
    Fl<PfBeh>("Chance", &PfBeh::m_fStuntsChance, 0.01f, 0, 1, 33207),
    Pr<PfBeh>("Timeout", &PfBeh::m_fStuntsTimeoutMin, &PfBeh::m_fStuntsTimeoutMax, 1, 0, 300, 33208, 33209),
    Head<PfBeh>("--- Starting grid ---", true),
    Fl<PfBeh>("Boost start chance", &PfBeh::m_fAIBoostStartChance, 0.01f, 0, 1, 33192),
    In<PfBeh>("Max boost start racers", &PfBeh::m_iAIMaxBoostStartRacers, 1, 0, 8, 33193),
    Fl<PfBeh>("Starting accel delay", &PfBeh::m_fStartingAccelDelayMax, 0.01f, 0, 1, 33194),
    Fl<PfBeh>("Starting dezozer time", &PfBeh::m_fStartingDezozerTime, 0.1f, 0, 10, 33195),
    Head<PfBeh>("--- AI Abilities ---"),
    Ck<PfBeh>("Can use boost", &PfBeh::m_bCanUseBoost, 33187),
    Ck<PfBeh>("Can use gadgets", &PfBeh::m_bCanUseGadgets, 33188),
    Ck<PfBeh>("Can use drift", &PfBeh::m_bCanUseDrift, 33189),
    Ck<PfBeh>("Can boost start", &PfBeh::m_bCanBoostStart, 33190),
    Ck<PfBeh>("Can slipstream", &PfBeh::m_bCanSlipStream, 33191),
};

using PfGen = AIProfile_General;
// The horn's beep limits are two integer rows because a pair row can hold float members only.
const PfRow<PfGen> kPfGeneral[] = {
    Head<PfGen>("--- Racer behind icons ---", true),
    Fl<PfGen>("Range racers down track", &PfGen::m_fRangeRacers, 1, -500, 0, 33196),
    Fl<PfGen>("Width across track", &PfGen::m_fSide, 1, 0, 100, 33197),
    Head<PfGen>("--- Horn ---", true),
    In<PfGen>("Beeps min", &PfGen::m_iHornBeepsMin, 1, 0, 10, 33200),
    In<PfGen>("Beeps max", &PfGen::m_iHornBeepsMax, 1, 0, 10, 33201),
    Pr<PfGen>("Timeout", &PfGen::m_fHornTimeoutMin, &PfGen::m_fHornTimeoutMax, 1, 0, 300, 33198, 33199),
    Pr<PfGen>("Length", &PfGen::m_fHornLengthMin, &PfGen::m_fHornLengthMax, 0.01f, 0, 5, 33202, 33203),
    Pr<PfGen>("Pause", &PfGen::m_fHornPauseMin, &PfGen::m_fHornPauseMax, 0.01f, 0, 5, 33204, 33205),
};

using PfAgg = AIProfile_Aggression;
// Labels such as "FOV deg" and "Range" repeat between the weapon sections. That is harmless,
// because a box is found by its id and not by its label.
const PfRow<PfAgg> kPfAggression[] = {
    Head<PfAgg>("--- Revenge ---"),
    Fl<PfAgg>("Chance", &PfAgg::m_fRevengeFireChance, 0.01f, 0, 1, 33213),
    Head<PfAgg>("--- Weapons ---"),
    Pr<PfAgg>("Timeout", &PfAgg::m_fWeaponTimeoutMin, &PfAgg::m_fWeaponTimeoutMax, 1, 0, 60, 33214, 33215),
    Fl<PfAgg>("Speed min (mps)", &PfAgg::m_fWeaponSpeedMpsMin, 1, 0, 100, 33216),
    Fl<PfAgg>("Chance", &PfAgg::m_fWeaponFireChance, 0.01f, 0, 1, 33217),
    Fl<PfAgg>("Used Delay Attacks", &PfAgg::m_fWeaponUsedDelayAttacks, 1, 0, 60, 33218),
    Fl<PfAgg>("Dump timeout", &PfAgg::m_fWeaponDumpTimeout, 1, 0, 300, 33219),
    Fl<PfAgg>("Front/back dump timeout", &PfAgg::m_fWeaponFrontBackDumpTimeout, 1, 0, 300, 33220),
    Fl<PfAgg>("Lock-on timeout multiplier", &PfAgg::m_fWeaponLockonTimeoutMultiplier, 0.1f, 0, 10, 33221),
    Fl<PfAgg>("Multi-shot pause", &PfAgg::m_fWeaponMultishotPauseTime, 0.1f, 0, 10, 33222),
    Head<PfAgg>("--- Bullits ---"),
    Fl<PfAgg>("FOV deg", &PfAgg::m_fWeaponMissileFOVdeg, 1, 0, 90, 33223),
    Fl<PfAgg>("Blocked width (m)", &PfAgg::m_fWeaponMissileBlockedWidth, 1, 0, 20, 33224),
    Pr<PfAgg>("Range", &PfAgg::m_fWeaponMissileForwardsMin, &PfAgg::m_fWeaponMissileForwardsMax, 10, 0, 1000, 33225, 33226),
    Head<PfAgg>("--- Rockets ---"),
    Fl<PfAgg>("FOV deg", &PfAgg::m_fWeaponHomingMissileFOVdeg, 1, 0, 90, 33227),
    Fl<PfAgg>("Blocked width (m)", &PfAgg::m_fWeaponHomingMissileBlockedWidth, 1, 0, 20, 33228),
    Pr<PfAgg>("Range", &PfAgg::m_fWeaponHomingMissileForwardsMin, &PfAgg::m_fWeaponHomingMissileForwardsMax, 10, 0, 1000, 33229,
          33230),
    Head<PfAgg>("--- Mines ---"),
    Fl<PfAgg>("FOV deg", &PfAgg::m_fWeaponMineFOVdeg, 1, 0, 90, 33231),
    Fl<PfAgg>("Blocked width (m)", &PfAgg::m_fWeaponMineBlockedWidth, 1, 0, 20, 33232),
    Pr<PfAgg>("Range", &PfAgg::m_fWeaponMineBackwardsMin, &PfAgg::m_fWeaponMineBackwardsMax, 10, 0, 1000, 33233, 33234),
    Head<PfAgg>("--- Super Horn ---"),
    Fl<PfAgg>("Range", &PfAgg::m_fWeaponHornRange, 1, 0, 250, 33235),
    // The manual rocket is tuned from the debug menu.
    {PfKind::PlainText, "--- Manual Rocket ---"},
    {PfKind::PlainText, "Not added yet... please use old menu"},
};

using PfHan = AIProfile_Handling;
// The drift time ids, 33179 and 33180, lie apart from the 33239 to 33260 run of the other rows, so
// check the other tables too before taking a new id.
const PfRow<PfHan> kPfHandling[] = {
    Head<PfHan>("--- Steering ---"),
    Fl<PfHan>("Target time", &PfHan::m_fSteeringTargetTime, 0.1f, 0, 5, 33239),
    Pr<PfHan>("Target dist", &PfHan::m_fSteeringTargetDistMin, &PfHan::m_fSteeringTargetDistMax, 1, 0, 200, 33240, 33241),
    Fl<PfHan>("Target blend", &PfHan::m_fSteeringTargetBlend, 0.01f, 0, 1, 33242),
    Fl<PfHan>("Steering Scale factor", &PfHan::m_fSteeringScaleFactor, 0.1f, 0, 100, 33243),
    Fl<PfHan>("Drifting extra dist", &PfHan::m_fSteeringDriftingExtraDist, 1, 0, 100, 33244),
    Fl<PfHan>("Jumping min dist", &PfHan::m_fSteeringJumpingMinDist, 1, 0, 500, 33245),
    Fl<PfHan>("Jumping dist inc", &PfHan::m_fSteeringJumpingDistInc, 1, 0, 100, 33246),
    Fl<PfHan>("Jumping dist max", &PfHan::m_fSteeringJumpingDistMax, 1, 0, 500, 33247),
    Head<PfHan>("--- Stuck Recovery ---"),
    Pr<PfHan>("Speed (mps)", &PfHan::m_fTrappedSpeedMpsMin, &PfHan::m_fTrappedSpeedMpsMax, 0.1f, 0, 10, 33248, 33249),
    Fl<PfHan>("Timeout", &PfHan::m_fTrappedTimeout, 1, 0, 20, 33250),
    Head<PfHan>("--- Drifting ---"),
    Fl<PfHan>("Ignore chance", &PfHan::m_fDriftIgnoreChance, 0.01f, 0, 1, 33251),
    Fl<PfHan>("Steering scale factor", &PfHan::m_fDriftSteeringScaleFactor, 0.1f, 0, 100, 33252),
    Fl<PfHan>("Min speed (mph)", &PfHan::m_fDriftMinSpeedMPH, 1, 0, 500, 33253),
    Fl<PfHan>("Abort speed (mph)", &PfHan::m_fDriftAbortSpeedMPH, 1, 0, 500, 33254),
    Pr<PfHan>("Drift time", &PfHan::m_fDriftTimeMin, &PfHan::m_fDriftTimeMax, 0.1f, 0, 10, 33179, 33180),
    Fl<PfHan>("Abort for jump time", &PfHan::m_fDriftAbortForJumpTime, 0.1f, 0, 10, 33255),
    Fl<PfHan>("Wrong way steer threshold", &PfHan::m_fDriftAbortWrongWaySteerThreshold, 0.01f, -1, 1, 33256),
    Fl<PfHan>("Abort wrong way time", &PfHan::m_fDriftAbortWrongWayTime, 0.01f, 0, 10, 33257),
    Head<PfHan>("--- Acceleration ---"),
    Fl<PfHan>("Look ahead time", &PfHan::m_fAccelLookAheadTime, 0.1f, 0, 60, 33258),
    Pr<PfHan>("Look ahead dist", &PfHan::m_fAccelLookAheadDistMin, &PfHan::m_fAccelLookAheadDistMax, 1, 0, 1000, 33259, 33260),
};

// One kind's window: where its profiles are, which is shown, its ids.
template <class P>
struct PfWindow {
    // The address of the manager's list pointer, not a copy of it. It is read again at each
    // lookup, so a list that has been replaced is picked up by the next rebind.
    P** list;
    int32_t* index;
    int32_t window;
    UIRect rect;
    const char* title;
    // Shared with the box in the options window that opens this one. AIOptionsGenericCallback maps
    // the id to the window, so either box shows or hides it.
    int32_t closeId;
    bool* shown;
    // Handles of the "<<" button, the name text and the ">>" button. PfStep compares a clicked id
    // with the first and the last.
    int32_t previous, name, next;
    // A span owns nothing, so it must refer to a table that lives as long as the window
    // descriptor, as the namespace-scope tables here do.
    std::span<const PfRow<P>> rows;
};

// The window id and close id must match a row of the callback's table in AIWindows.cpp: box 32936
// shows window 32943. All four profile windows start at the same position, so they cover one
// another when opened together.
const PfWindow<PfBeh> kPfBehaviourWindow{&AIProfileManager::ms_pBehaviors,
                                     &g_iProfileBehaviourIdx,
                                     32943,
                                     {450, 100, 420, 700},
                                     "PROFILES - BEHAVIOUR",
                                     32936,
                                     &g_bAIProfilesBehaviourVisible,
                                     33157,
                                     33159,
                                     33158,
                                     kPfBehaviour};
const PfWindow<PfGen> kPfGeneralWindow{&AIProfileManager::ms_pGeneral,
                                   &g_iProfileGeneralIdx,
                                   32944,
                                   {450, 100, 420, 380},
                                   "PROFILES - GENERAL",
                                   32937,
                                   &g_bAIProfilesGeneralVisible,
                                   33184,
                                   33186,
                                   33185,
                                   kPfGeneral};
const PfWindow<PfAgg> kPfAggressionWindow{&AIProfileManager::ms_pAggression,
                                      &g_iProfileAggressionIdx,
                                      32945,
                                      {450, 100, 420, 630},
                                      "PROFILES - AGGRESSION",
                                      32938,
                                      &g_bAIProfilesAggressionVisible,
                                      33210,
                                      33212,
                                      33211,
                                      kPfAggression};
const PfWindow<PfHan> kPfHandlingWindow{&AIProfileManager::ms_pHandling,
                                    &g_iProfileHandlingIdx,
                                    32946,
                                    {450, 100, 420, 520},
                                    "PROFILES - HANDLING",
                                    32939,
                                    &g_bAIProfilesHandlingVisible,
                                    33236,
                                    33238,
                                    33237,
                                    kPfHandling};

template <class P>
P* PfProfile(const PfWindow<P>& kind)
{
    // The cast down to P is unchecked and relies on the descriptor naming a list that holds P
    // records. The index must not be negative, as it would turn into a huge unsigned number.
    // Callers test the result for null.
    return static_cast<P*>(AIProfileManager::FindByIndex(*kind.list, static_cast<uint32_t>(*kind.index)));
}

template <class P>
void PfRebind(const PfWindow<P>& kind)
{
    // Looked up afresh on each call, because the boxes hold plain addresses into one record.
    // Anything that changes the index has to rebind afterwards, or the boxes would go on editing
    // the previous profile.
    P* profile = PfProfile(kind);
    UIWidget* found = g_pUI != nullptr ? g_pUI->FindWidget(kind.window) : nullptr;
    // The lookup returns the base widget type, so the kind is tested before the downcast. A window
    // that has not been built yet ends the call here.
    if (found == nullptr || found->m_kind != UIWidgetKind::Window)
        return;
    auto* window = static_cast<UIWindow*>(found);
    // The text is either the name in the profile record or a literal, and both outlast this call.
    // The racer status window, which formats into a stack buffer, passes true instead.
    if (UIWidget* name = window->FindChild(kind.name); name != nullptr && name->m_kind == UIWidgetKind::StaticText)
        static_cast<UIStaticText*>(name)->SetText(profile != nullptr ? profile->m_szName : kPfNoProfile, false);
    if (profile == nullptr)
        return;
    for (const PfRow<P>& row : kind.rows) {
        switch (row.kind) {
        // Applying the member pointer to the profile gives the address of that float inside this
        // record. For the row with id 33173 the box ends up at the profile's own m_fMaxCatchup.
        case PfKind::Float: SetFloatEditboxValuePointer(window, row.id, &(profile->*row.first)); break;
        // One row but two boxes, each with its own id, so both need a new address.
        case PfKind::Pair:
            SetFloatEditboxValuePointer(window, row.id, &(profile->*row.first));
            SetFloatEditboxValuePointer(window, row.secondId, &(profile->*row.second));
            break;
        case PfKind::Integer: SetIntegerEditboxValuePointer(window, row.id, &(profile->*row.whole)); break;
        case PfKind::Check: SetCheckboxValuePointer(window, row.id, &(profile->*row.flag)); break;
        default: break;
        }
    }
}

template <class P>
void PfBuild(const PfWindow<P>& kind)
{
    // The running vertical position. NewAIWindow sets it and the Add helpers move it down by
    // reference, so the order of the calls below is the layout.
    int y = 0;
    // The title is passed as null because this window adds its own further down, once a profile is
    // known to exist.
    UIWindow* window = NewAIWindow(kind.rect, kind.window, nullptr, kind.shown, kind.closeId,
                                   DebugMenuSetup::AIOptionsGenericCallback, y);
    *kind.index = 0;
    P* profile = PfProfile(kind);
    if (profile == nullptr)
        return; // only the close box
    AddStaticTextToWindow(16, y, window, kind.title, false, -1);
    // The last child is the text just added, so this has to follow the add directly.
    static_cast<UIStaticText*>(window->m_children.back())->m_color = kPfWhite;
    // All four windows give their stepper buttons the same callback, which tells them apart by
    // widget id.
    AddStepperRow(window, y, kind.previous, profile->m_szName, 0, kind.name, kind.next, AIProfile_ChangeProfileCallback);
    for (const PfRow<P>& r : kind.rows) {
        switch (r.kind) {
        // Adds 4 to the gap above the header, then falls through to share the code that creates
        // the text.
        case PfKind::SpacedHeader: y += 4; [[fallthrough]];
        case PfKind::Header:
        case PfKind::PlainText:
            AddStaticTextToWindow(16, y, window, r.label, false, -1);
            // Plain text keeps the colour the widget was created with, which sets it apart from a
            // header.
            if (r.kind != PfKind::PlainText)
                static_cast<UIStaticText*>(window->m_children.back())->m_color = kPfWhite;
            break;
        case PfKind::Float:
            // The null is the value pointer. It stays null until the PfRebind call at the end of
            // the build.
            AddLabelledFloatEditboxToWindow(16, y, window, 100, 20, r.label, 190, nullptr, r.step, r.lower, r.upper, 12,
                                            kPfInactive, kPfWhite, r.id);
            break;
        case PfKind::Integer:
            // The casts cut off fractions, so an integer row needs a whole step: 0.1 would become
            // 0.
            AddLabelledIntegerEditboxToWindow(16, y, window, 100, 20, r.label, 190, nullptr,
                                              static_cast<int32_t>(r.step), static_cast<int32_t>(r.lower),
                                              static_cast<int32_t>(r.upper), 12, kPfInactive, kPfWhite, r.id);
            break;
        case PfKind::Pair:
            AddLabelledFloatEditboxToWindowMinMax(16, y, window, 100, 20, r.label, 190, nullptr, nullptr, r.step,
                                                  r.lower, r.upper, 12, r.id, r.secondId);
            break;
        case PfKind::Check:
            // The callback has no case for the ids 33187 to 33191, so a click on one of these
            // boxes has no effect there.
            AddCheckboxToWindow(16, y, window, r.label, false, nullptr, r.id, DebugMenuSetup::AIOptionsGenericCallback,
                                nullptr);
            break;
        }
    }
    // Has to come last, since it searches the window for the widgets created above.
    PfRebind(kind);
}

// "<<" or ">>" of the kind's window; a kind without profiles stays put.
template <class P>
bool PfStep(const PfWindow<P>& kind, int32_t id)
{
    // False means the id belongs to another window and the caller should try the next. A match
    // returns true even when there is no profile to step to.
    if (id != kind.previous && id != kind.next)
        return false;
    // Signed on purpose: the step back below relies on the index being able to reach -1 before it
    // is wrapped.
    const auto count = static_cast<int32_t>(AIProfileManager::Count(*kind.list));
    // Also keeps the modulo below from dividing by zero.
    if (count > 0) {
        int32_t& index = *kind.index;
        // Wraps at both ends. With 3 profiles, "<<" at index 0 gives -1, then -1 + 3 = 2, and ">>"
        // at index 2 gives 3 % 3 = 0.
        index = id == kind.previous ? (index - 1 < 0 ? index - 1 + count : index - 1) : (index + 1) % count;
    }
    PfRebind(kind);
    return true;
}

} // namespace

// Aims the boxes at whatever record now sits at the current index, without moving the index. It
// does nothing if the window has not been built.
void AIProfileBehaviour_UpdateValues() { PfRebind(kPfBehaviourWindow); }
void AIProfileAggression_UpdateValues() { PfRebind(kPfAggressionWindow); }
void AIProfileHandling_UpdateValues() { PfRebind(kPfHandlingWindow); }

void AIProfile_ChangeProfileCallback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    // The handle is the id given to the button when it was created.
    const int32_t id = widget->m_controlHandle;
    // The || chain is used for its short circuit: the first window that owns the id handles it and
    // the rest are skipped. The button ids differ between the windows, so the order does not
    // matter.
    PfStep(kPfBehaviourWindow, id) || PfStep(kPfGeneralWindow, id) || PfStep(kPfAggressionWindow, id) ||
        PfStep(kPfHandlingWindow, id);
}

// Needs g_pUI to be set, because NewAIWindow uses it without a test. A further call would create a
// second window with the same ids, so build once per desktop.
void DebugMenuSetup::SetupAIProfileBehaviourUI() { PfBuild(kPfBehaviourWindow); }
void DebugMenuSetup::SetupAIProfileGeneralUI() { PfBuild(kPfGeneralWindow); }
void DebugMenuSetup::SetupAIProfileAggressionUI() { PfBuild(kPfAggressionWindow); }
void DebugMenuSetup::SetupAIProfileHandlingUI() { PfBuild(kPfHandlingWindow); }
