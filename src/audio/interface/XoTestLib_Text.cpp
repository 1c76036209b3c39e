/*
 * Holds the step names, step ranges and type names of the listening tests, and the two lookups
 * that turn numbers into text. Each test has an array whose index is the step number its update
 * function switches on, and a table by test type gathers these arrays with their lengths. The same
 * type number indexes the step ranges and the type names, so all the tables must keep the order of
 * XoTestLib_TestType. A new or moved step has to be changed in the name array, in the range table
 * and in the test's update function alike.
 */
#include <iterator>

#include "audio/interface/XoTestLib.h"

namespace {

// Joins neighbouring string literals at compile time, so both arguments must be literals: "2DPan"
// and "Init" give "XoTestLib_TestType_2DPan_Init".
#define XO_STEP(test, step) "XoTestLib_TestType_" test "_" step

// Steps 1 to 5 must stay in the order of kPans in UpdateType2DPan(), from right to left.
constexpr const char* k2DPan[] = {
    XO_STEP("2DPan", "Init"),        XO_STEP("2DPan", "Play_Right"), XO_STEP("2DPan", "Play_MidRight"),
    XO_STEP("2DPan", "Play_Centre"), XO_STEP("2DPan", "Play_MidLeft"), XO_STEP("2DPan", "Play_Left"),
    XO_STEP("2DPan", "PanLToR"),     XO_STEP("2DPan", "PanRToL"),    XO_STEP("2DPan", "End")};
// Steps 1 to 11 name attenuations of (step - 1) * 6 dB. The sweeps at 12 and 13 name attenuations
// too, so "Vol0dBTo100dB" is the one that grows quieter.
constexpr const char* k2DVolume[] = {
    XO_STEP("2DVolume", "Init"),     XO_STEP("2DVolume", "Play0dB"),  XO_STEP("2DVolume", "Play6dB"),
    XO_STEP("2DVolume", "Play12db"), XO_STEP("2DVolume", "Play18dB"), XO_STEP("2DVolume", "Play24dB"),
    XO_STEP("2DVolume", "Play30dB"), XO_STEP("2DVolume", "Play36dB"), XO_STEP("2DVolume", "Play42dB"),
    XO_STEP("2DVolume", "Play48dB"), XO_STEP("2DVolume", "Play54dB"), XO_STEP("2DVolume", "Play60dB"),
    XO_STEP("2DVolume", "Vol0dBTo100dB"), XO_STEP("2DVolume", "Vol100dBTo0dB"), XO_STEP("2DVolume", "End")};
// Percentages of the normal pitch, in the order of kOffsets: step 1 is 10pc for 0.1 and step 9 is
// 200pc for 2.0.
constexpr const char* k2DPitch[] = {
    XO_STEP("2DPitch", "Init"),  XO_STEP("2DPitch", "10pc"),  XO_STEP("2DPitch", "25pc"),
    XO_STEP("2DPitch", "50pc"),  XO_STEP("2DPitch", "75pc"),  XO_STEP("2DPitch", "100pc"),
    XO_STEP("2DPitch", "125pc"), XO_STEP("2DPitch", "150pc"), XO_STEP("2DPitch", "175pc"),
    XO_STEP("2DPitch", "200pc"), XO_STEP("2DPitch", "Sweep10pcTo200pc"), XO_STEP("2DPitch", "Sweep200pcTo10pc"),
    XO_STEP("2DPitch", "End")};
// "3DPositoin" and "240eg" are the names the tools match.
constexpr const char* k3DPosition[] = {
    XO_STEP("3DPosition", "Init"),   XO_STEP("3DPosition", "CentralInHead"), XO_STEP("3DPositoin", "0deg"),
    XO_STEP("3DPosition", "30deg"),  XO_STEP("3DPosition", "60deg"),  XO_STEP("3DPosition", "90deg"),
    XO_STEP("3DPosition", "120deg"), XO_STEP("3DPosition", "150deg"), XO_STEP("3DPosition", "180deg"),
    XO_STEP("3DPosition", "210deg"), XO_STEP("3DPosition", "240eg"),  XO_STEP("3DPosition", "270deg"),
    XO_STEP("3DPosition", "300deg"), XO_STEP("3DPosition", "330deg"), XO_STEP("3DPosition", "Sweep0to360"),
    XO_STEP("3DPosition", "Sweep360to0"), XO_STEP("3DPosition", "End")};
// Six names for one side, matching kVolumes in UpdateType3DVolume(); `side` must be a literal, as
// it is joined to the level.
#define XO_3DVOLUME_SIDE(side)                                                                                         \
    XO_STEP("3DVolume", side "0dB"), XO_STEP("3DVolume", side "6dB"), XO_STEP("3DVolume", side "12dB"),               \
        XO_STEP("3DVolume", side "18dB"), XO_STEP("3DVolume", side "24dB"), XO_STEP("3DVolume", side "30dB")
// The sides must follow kSides in UpdateType3DVolume(): 0, 180, 270 and 90 degrees. The rear
// therefore starts at step 7, the left at 13 and the right at 19.
constexpr const char* k3DVolume[] = {XO_STEP("3DVolume", "Init"), XO_3DVOLUME_SIDE("Front"),
                                     XO_3DVOLUME_SIDE("Rear"),     XO_3DVOLUME_SIDE("MidLeft"),
                                     XO_3DVOLUME_SIDE("MidRight"), XO_STEP("3DVolume", "End")};
#undef XO_3DVOLUME_SIDE
// One sweep for each entry of kMinimums, in the same order: 1, 10 and 50.
constexpr const char* k3DDistance[] = {
    XO_STEP("3DDistance", "Init"), XO_STEP("3DDistance", "Min1Max100Sweep200ToNeg200"),
    XO_STEP("3DDistance", "Min10Max100Sweep200ToNeg200"), XO_STEP("3DDistance", "Min50Max100Sweep200ToNeg200"),
    XO_STEP("3DDistance", "End")};
constexpr const char* kSysPauseStopRestart[] = {
    XO_STEP("SysPauseStopRestart", "Init"), XO_STEP("SysPauseStopRestart", "PauseAndResume"),
    XO_STEP("SysPauseStopRestart", "StopAndRestart"), XO_STEP("SysPauseStopRestart", "Restart"),
    XO_STEP("SysPauseStopRestart", "End")};
constexpr const char* kSGRandom[] = {XO_STEP("SGRandom", "Init"), XO_STEP("SGRandom", "PlayRandom"),
                                     XO_STEP("SGRandom", "End")};
constexpr const char* kSGSequence[] = {XO_STEP("SGSequence", "Init"), XO_STEP("SGSequence", "PlaySequence"),
                                       XO_STEP("SGSequence", "End")};
constexpr const char* kSGChain[] = {XO_STEP("SGChain", "Init"), XO_STEP("SGChain", "PlayChain"),
                                    XO_STEP("SGChain", "End")};
constexpr const char* kSGDelay[] = {XO_STEP("SGDelay", "Init"), XO_STEP("SGDelay", "PlayDelay"),
                                    XO_STEP("SGDelay", "End")};
// Two runs in one list: indices 6 to 10 and then 5 down to 1 at steps 1 to 10, and percentages at
// steps 12 to 16. Step 11 lies between them as a second initialisation.
constexpr const char* kSGIndex[] = {
    XO_STEP("SGIndex", "Init"),          XO_STEP("SGIndex", "Play6"),         XO_STEP("SGIndex", "Play7"),
    XO_STEP("SGIndex", "Play8"),         XO_STEP("SGIndex", "Play9"),         XO_STEP("SGIndex", "Play10"),
    XO_STEP("SGIndex", "Play5"),         XO_STEP("SGIndex", "Play4"),         XO_STEP("SGIndex", "Play3"),
    XO_STEP("SGIndex", "Play2"),         XO_STEP("SGIndex", "Play1"),         XO_STEP("SGIndex", "ReInit_Percent"),
    XO_STEP("SGIndex", "Play0percent"),  XO_STEP("SGIndex", "Play25percent"), XO_STEP("SGIndex", "Play50percent"),
    XO_STEP("SGIndex", "Play75percent"), XO_STEP("SGIndex", "Play100percent"), XO_STEP("SGIndex", "End")};
// Steps 1 to 4 must keep CrossFadeStep()'s order, since it tells them apart by their distance from
// the first.
constexpr const char* kSGCrossFade[] = {XO_STEP("SGCrossFade", "Init"),    XO_STEP("SGCrossFade", "StartEngine"),
                                        XO_STEP("SGCrossFade", "RevUp"),   XO_STEP("SGCrossFade", "RevDown"),
                                        XO_STEP("SGCrossFade", "StopEngine"), XO_STEP("SGCrossFade", "End")};
// Nothing lies between the first and the last step, so this test has no step name for playing.
constexpr const char* kSGEngineSim[] = {XO_STEP("SGEngineSim", "Init"), XO_STEP("SGEngineSim", "End")};
constexpr const char* kStreaming[] = {XO_STEP("Streaming", "Init"), XO_STEP("Streaming", "Start"),
                                      XO_STEP("Streaming", "End")};
constexpr const char* kStreamingLooped[] = {XO_STEP("StreamingLooped", "Init"), XO_STEP("StreamingLooped", "Start"),
                                            XO_STEP("StreamingLooped", "Wait"), XO_STEP("StreamingLooped", "End")};
// The order of the enum in UpdateTypeSounderDuplication(): the copy is played at step 3 and again
// at step 5, after the original's pitch has changed.
constexpr const char* kSounderDuplication[] = {
    XO_STEP("SounderDuplication", "Init"),          XO_STEP("SounderDuplication", "PlayOrig"),
    XO_STEP("SounderDuplication", "Duplicate"),     XO_STEP("SounderDuplication", "PlayDupe"),
    XO_STEP("SounderDuplication", "MorphOrigPlay"), XO_STEP("SounderDuplication", "PlayDupeAgain"),
    XO_STEP("SounderDuplication", "End")};
constexpr const char* kSounderGroupDuplication[] = {
    XO_STEP("SounderGroupDuplication", "Init"), XO_STEP("SounderGroupDuplication", "PlayOriginalDelay"),
    XO_STEP("SounderGroupDuplication", "Duplicate"), XO_STEP("SounderGroupDuplication", "PlayDupeDelay"),
    XO_STEP("SounderGroupDuplication", "End")};
// The engine's four steps appear twice, from step 1 for the original and from step 6 for the copy,
// with the duplication at 5 between them.
constexpr const char* kSGDuplicationXFade[] = {
    XO_STEP("SGDuplicationXFade", "Init"),           XO_STEP("SGDuplicationXFade", "StartEngine"),
    XO_STEP("SGDuplicationXFade", "RevUp"),          XO_STEP("SGDuplicationXFade", "RevDown"),
    XO_STEP("SGDuplicationXFade", "StopEngine"),     XO_STEP("SGDuplicationXFade", "Duplicate"),
    XO_STEP("SGDuplicationXFade", "StartEngineDupe"), XO_STEP("SGDuplicationXFade", "RevUpDupe"),
    XO_STEP("SGDuplicationXFade", "RevDownDupe"),    XO_STEP("SGDuplicationXFade", "StopEngineDupe"),
    XO_STEP("SGDuplicationXFade", "End")};
// The waits must stay on odd numbers and the actions on even ones, because UpdateTypeAudioCue()
// tells them apart by that.
constexpr const char* kAudioCue[] = {
    XO_STEP("AudioCue", "Init"),   XO_STEP("AudioCue", "Wait1"), XO_STEP("AudioCue", "Pause1"),
    XO_STEP("AudioCue", "Wait2"),  XO_STEP("AudioCue", "Unpause"), XO_STEP("AudioCue", "Wait3"),
    XO_STEP("AudioCue", "Stop1"),  XO_STEP("AudioCue", "Wait4"), XO_STEP("AudioCue", "Start"),
    XO_STEP("AudioCue", "Wait5"),  XO_STEP("AudioCue", "Pause2"), XO_STEP("AudioCue", "Wait6"),
    XO_STEP("AudioCue", "Stop2"),  XO_STEP("AudioCue", "End")};

#undef XO_STEP

// Keeps an array's length beside its address, since the tests have lists of different lengths. It
// only points at the constant arrays above and owns nothing.
struct StepNames {
    const char* const* names;
    uint32_t count;
};

// The compiler deduces N from the array, so a count cannot drift from its list when a name is
// added.
template <size_t N>
constexpr StepNames Names(const char* const (&names)[N])
{
    return {names, static_cast<uint32_t>(N)};
}

// Indexed by test type, with an empty entry first because NONE has no steps. If a new type were
// added at the end without an entry here, its slot would be null with a count of 0, and
// GetSubTestText() would answer null for all its steps.
constexpr StepNames kStepNames[XoTestLib_TestType_MAX] = {
    {nullptr, 0},           Names(k2DPan),           Names(k2DVolume),   Names(k2DPitch),
    Names(k3DPosition),     Names(k3DVolume),        Names(k3DDistance), Names(kSysPauseStopRestart),
    Names(kSGRandom),       Names(kSGSequence),      Names(kSGChain),    Names(kSGDelay),
    Names(kSGIndex),        Names(kSGCrossFade),     Names(kSGEngineSim), Names(kStreaming),
    Names(kStreamingLooped), Names(kSounderDuplication), Names(kSounderGroupDuplication),
    Names(kSGDuplicationXFade), Names(kAudioCue)};

} // namespace

// Written by hand, so `last` must be kept at the number of names less one: 2DPan has 9 names and
// ends at 8, AudioCue has 14 and ends at 13. A step number has to fit in 8 bits. The header's
// `extern` declaration gives this constant external linkage, which a const at namespace scope
// would otherwise lack.
const XoTestLib_StartEnd kStartEndTable[XoTestLib_TestType_MAX] = {
    {0, 0}, {0, 8}, {0, 14}, {0, 12}, {0, 16}, {0, 25}, {0, 4},  {0, 4}, {0, 2}, {0, 2}, {0, 2},
    {0, 2}, {0, 17}, {0, 5}, {0, 1},  {0, 2},  {0, 3},  {0, 6}, {0, 4}, {0, 10}, {0, 13}};

const char* const XoTestLib_TestType_Text[XoTestLib_TestType_MAX] = {
    "XoTestLib_TestType_NONE",
    "XoTestLib_TestType_2DPan",
    "XoTestLib_TestType_2DVolume",
    "XoTestLib_TestType_2DPitch",
    "XoTestLib_TestType_3DPosition",
    "XoTestLib_TestType_3DVolume",
    "XoTestLib_TestType_3DDistance",
    "XoTestLib_TestType_SysPauseStopRestart",
    "XoTestLib_TestType_SGRandom",
    "XoTestLib_TestType_SGSequence",
    "XoTestLib_TestType_SGChain",
    "XoTestLib_TestType_SGDelay",
    "XoTestLib_TestType_SGIndex",
    "XoTestLib_TestType_SGCrossFade",
    "XoTestLib_TestType_SGEngineSim",
    "XoTestLib_TestType_Streaming",
    "XoTestLib_TestType_StreamingLooped",
    "XoTestLib_TestType_SounderDuplication",
    "XoTestLib_TestType_SounderGroupDuplication",
    "XoTestLib_TestType_SGDuplicationXFade",
    "XoTestLib_TestType_AudioCue",
};

// Both ends are tested because the enum's underlying type is signed and a cast can make it
// negative. NONE is in range and yields its own text, unlike in GetSubTestText().
const char* XoTestLib::GetTestText(XoTestLib_TestType type)
{
    return type >= XoTestLib_TestType_NONE && type < XoTestLib_TestType_MAX ? XoTestLib_TestType_Text[type]
                                                                             : nullptr;
}

const char* XoTestLib::GetSubTestText(XoTestLib_TestType type, uint32_t step)
{
    // The type has to be tested first: the || stops there, so kStepNames is not indexed with a
    // type out of range. NONE is turned away along with the negative values.
    if (type <= XoTestLib_TestType_NONE || type >= XoTestLib_TestType_MAX || step >= kStepNames[type].count)
        return nullptr;
    return kStepNames[type].names[step];
}
