/*
 * Runs the static Flagwaver functions against two in-memory fakes, one answering for the race and
 * one for the item manager, and checks what the fakes recorded and what Flagwaver's static members
 * hold. The fixture installs the fakes, a ring track and the linked gadget models before Flagwaver
 * is touched. A test then sets up the race, calls Initialise so that locators become fake items,
 * and drives activation, events, flight or UpdateLogic. Because Flagwaver's state is static, it
 * outlasts a single call: tests that initialise repeatedly clean up after each successful round,
 * and the fixture's destructor cleans up once more.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "CircuitFixture.h"
#include "TestPaths.h"
#include "NavTestTrack.h"
#include "engine/forest/KoForestLibrary.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/LogicDataImage.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/vis/Flagwaver.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"

namespace {

using Viff::LogicData::Locator;

// The race as the wavers see it: a game type, the mission's rules, racers
// with their place in the lap, and the finishing order.
struct WaverRace : TrackGameServices {
    // This type has wavers with no rule installed, so a test that leaves it alone gets a
    // successful Initialise.
    uint32_t m_gameType = 1;
    std::vector<uint32_t> m_rules;
    // Two racers by default, ids 0 and 1. Tests change only the one they care about and leave the
    // other at its default state.
    std::vector<RacerLapState> m_racers = std::vector<RacerLapState>(2);
    struct Finisher {
        uint32_t racer;
        // False for a racer who has a place in the order without completing the race;
        // HandleRaceEnd must not pick such a racer as the last one home.
        bool completed;
    };
    std::vector<Finisher> m_finishers;
    // Borrowed, not owned. Null means there is no track set-up, so the wavers stand exactly on the
    // start line.
    Circuit* m_pCircuit = nullptr;

    Circuit* GetCircuit() const override { return m_pCircuit; }

    uint32_t GetGameType() const override { return m_gameType; }
    bool IsMissionRuleInstalled(uint32_t rule) const override
    {
        return std::find(m_rules.begin(), m_rules.end(), rule) != m_rules.end();
    }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(m_racers.size()); }
    bool GetRacerLapState(uint32_t id, RacerLapState& state) const override
    {
        // An id past the end returns false and leaves `state` as the caller had it.
        if (id >= m_racers.size())
            return false;
        state = m_racers[id];
        return true;
    }
    uint32_t GetNumFinishers() const override { return static_cast<uint32_t>(m_finishers.size()); }
    bool GetFinisher(uint32_t place, uint32_t& racer, bool& completed) const override
    {
        if (place >= m_finishers.size())
            return false;
        racer = m_finishers[place].racer;
        completed = m_finishers[place].completed;
        return true;
    }
    VrnScriptVM::VMValue GetRacerScriptValue(uint32_t id) const override
    {
        VrnScriptVM::VMValue value;
        // The offset of 100 lets a logged argument be traced to its racer: 101 can only be racer
        // 1, while an event sent with kNoRacer logs 0.
        value = static_cast<int>(100 + id);
        return value;
    }
};

// The item manager: items made from locators (copied), their state
// changes and script calls; `m_refuse` makes no item.
struct WaverItems : TrackItemServices {
    // Stands in for the engine's item. It copies the locator, so a test can still read it after
    // Flagwaver has dropped its own, and its other fields keep the last value set through the
    // interface.
    struct Made {
        Locator locator;
        uint32_t state = 0;
        KoVector3 normal{0, 0, 0};
        float groundOffset = 3.0f;
        KoVector3 velocity{0, 0, 0};
        float speed = 0, maxSpeed = 0;
        KoMatrix44 pelvis = KoMatrix44Constants::g_IDENTITY;
    };
    // Held by pointer so that an item's address stays the same when the vector grows; Flagwaver
    // keeps these addresses as Item pointers. Entries stay here after RemoveItem, so a removed
    // item can still be named.
    std::vector<std::unique_ptr<Made>> m_made;
    std::vector<std::string> m_calls;
    bool m_refuse = false;

    // The Item pointer is only a disguised Made pointer. It may be passed back through Of, but
    // must not be dereferenced as a real Item.
    static Item* AsItem(Made* made) { return reinterpret_cast<Item*>(made); }
    static Made& Of(Item* item) { return *reinterpret_cast<Made*>(item); }
    static const Made& Of(const Item* item) { return *reinterpret_cast<const Made*>(item); }

    Item* InstanceLocatorAsItem(const Locator& locator) override
    {
        // A refusal returns before anything is stored, so m_made counts only the items really
        // handed out.
        if (m_refuse)
            return nullptr;
        m_made.push_back(std::make_unique<Made>());
        m_made.back()->locator = locator;
        return AsItem(m_made.back().get());
    }
    // Logs the removal without freeing the item, which makes a second removal show up as an extra
    // line instead of a crash.
    void RemoveItem(Item* item) override { m_calls.push_back("remove " + Name(item)); }
    void ChangeItemState(Item* item, uint32_t state) override { Of(item).state = state; }
    void SetItemGroundContactNormal(Item* item, const KoVector3& normal) override { Of(item).normal = normal; }
    float GetItemFollowGroundOffset(const Item* item) const override { return Of(item).groundOffset; }
    void SetItemFollowGroundOffset(Item* item, float offset) override { Of(item).groundOffset = offset; }
    bool GetItemWorldTransform(Item* item, KoMatrix44& transform) const override
    {
        // Built from the locator's rotation alone, without its position; the tests need only the
        // direction of the Z row.
        const float* q = Of(item).locator.m_fRotationAsFloats;
        transform = KoQuaternion(KoVector4(q[0], q[1], q[2], q[3])).GetAsMatrix();
        return true;
    }
    void SetItemMotion(Item* item, const KoVector3& velocity, float speed, float maxSpeed) override
    {
        Of(item).velocity = velocity;
        Of(item).speed = speed;
        Of(item).maxSpeed = maxSpeed;
    }
    KoMatrix44* GetItemBranchMatrix(Item* item, uint32_t branch) override
    {
        // Null for every other branch. The pointer leads into the item itself, so writes through
        // it land in the fake.
        return branch == Hash("Pelvis") ? &Of(item).pelvis : nullptr;
    }
    void CallItemScriptFunction(Item* item, const char* function, const VrnScriptVM::VMValue& args) override
    {
        // One line per call: function, waver, then each argument in decimal, such as
        // "TriggerFlagwaveEvent finish <hash> 101". Tests compare whole lists of these lines, so
        // order and repeats count too.
        std::string line = std::string(function) + " " + Name(item);
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(args); ++i)
            line += " " + std::to_string(VrnScriptVMArrayTypeHandler::Get(args, i)->get<unsigned int>());
        m_calls.push_back(line);
    }
    static std::string Name(const Item* item)
    {
        // Two names are enough because Flagwaver makes two items; any locator that is not the
        // start line's is called "finish".
        return Of(item).locator.m_uLocatorNameHash == Hash(Flagwaver::kStartLineLocator) ? "start" : "finish";
    }
};

// The bytes of file `path` of the sample disc the build made.
std::vector<uint8_t> ReadDiscFile(const std::string& path)
{
    // Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty vector,
    // not an error.
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A ring track of radius 100 whose start line is at +X, the fakes in place,
// and the sample disc's gadget models (the waver and its effect) linked;
// everything the wavers made is torn down at the end.
class Flagwavers : public ::testing::Test {
protected:
    Flagwavers() : m_nav(ModelOf(RingTrack(16, 100.0f, "marker START_LINE at=0")))
    {
        // Initialise looks the start line up in the navigation data, so the track has to be ready
        // before any test body runs.
        m_nav.FixUp();
        TrackGameServices::Set(&race);
        TrackItemServices::Set(&items);
        // The hooks go in before the gadget file is linked, so its forests are built with them,
        // and they come out only after the file is released.
        SetForestHooks(KoForestHooks());
        m_effects =
            std::make_unique<LinkedFile>(ReadDiscFile("Items/allgadgets.vif"), ReadDiscFile("Items/allgadgets.vig"));
        // The logic rate and the frame time agree, 1/50 = 0.02 s, so one UpdateLogic is one step
        // by either measure.
        GameTime::SetLogicFrameRate(50);
        GameTime::ms_fLastFrameTime = 0.02f;
    }
    ~Flagwavers() override
    {
        // Must come first: it removes items through the item services and drops effects that use
        // the linked models, all of which the following lines take away.
        Flagwaver::Cleanup(false);
        // One test switches this static off; restoring it here keeps that from leaking into later
        // tests.
        Flagwaver::m_bMovingWarpInAllowed = true;
        m_effects.reset();
        SetForestHooks({});
        TrackItemServices::Set(nullptr);
        TrackGameServices::Set(nullptr);
    }

    // Usable only between a successful Initialise and the next Cleanup, since the static pointer
    // is null otherwise.
    WaverItems::Made& Start() { return WaverItems::Of(Flagwaver::m_pFlagwaver_StartLine); }
    WaverItems::Made& Finish() { return WaverItems::Of(Flagwaver::m_pFlagwaver_FinishLine); }

    GameTimeScope m_time;
    TestNav m_nav;
    // Both fakes are registered by address, so the destructor unregisters them before these
    // members go.
    WaverRace race;
    WaverItems items;
    std::unique_ptr<LinkedFile> m_effects;
};

TEST_F(Flagwavers, ARaceHasThemByItsGameTypeAndItsMissionsRules)
{
    struct Case {
        uint32_t gameType;
        std::vector<uint32_t> rules;
        bool wavers;
    };
    // Types 1, 2 and 5 have wavers by default, and rule 53 takes them from type 1. Type 3 has none
    // unless rule 44 or rule 28 is installed; either one is enough.
    const Case cases[] = {
        {1, {}, true},   {1, {53}, false}, {2, {}, true},  {5, {}, true},
        {3, {}, false},  {3, {44}, true},  {3, {28}, true}, {6, {}, false},
    };
    for (const Case& c : cases) {
        race.m_gameType = c.gameType;
        race.m_rules = c.rules;
        Flagwaver::Initialise();
        EXPECT_EQ(Flagwaver::m_bFlagwaversSetup, c.wavers) << c.gameType;
        EXPECT_EQ(Flagwaver::m_bFlagwaversActive, c.wavers) << c.gameType;
        Flagwaver::Cleanup(false);
    }
}

// Both stand on the start line's frame (X right, Y up, Z back along the
// line's direction), each at its offset; the finish-line one turned 45
// degrees about the world's up.
TEST_F(Flagwavers, TheLocatorsStandOnTheStartLineAndBecomeItems)
{
    Flagwaver::Initialise();
    ASSERT_TRUE(Flagwaver::m_bFlagwaversSetup);
    const NavTrackMarker* line = Navigation::s_pNavigation->FindTrackMarker(NavTrackMarker::START_LINE);
    const KoVector3 at = line->m_vPos.Get();
    EXPECT_NEAR(at.x, 100.0f, 0.5f);
    for (const WaverItems::Made* made : {&Start(), &Finish()}) {
        const Locator& l = made->locator;
        EXPECT_EQ(l.m_uGroupNameHash, Hash("l_Flagwavers"));
        EXPECT_EQ(l.m_uMeshForestNameHash, Hash("allGadgets.Forest"));
        EXPECT_EQ(l.m_uMeshTreeNameHash, Hash(Flagwaver::kWaverTree));
        EXPECT_EQ(l.m_uFlags, 0x20u);
        // Compared exactly, because without a track set-up no offset is added to the marker's
        // position.
        EXPECT_EQ(l.m_fPositionAsFloats[0], at.x);
        EXPECT_EQ(l.m_fPositionAsFloats[3], 1.0f);
        EXPECT_NEAR(made->normal.y, 1.0f, 1e-6f);
    }
    KoRenderTree* tree = nullptr;
    const Locator& waver = Start().locator;
    EXPECT_NE(g_forestManager.FindForestAndTree(waver.m_uMeshForestNameHash, waver.m_uMeshTreeNameHash, &tree), nullptr)
        << "the disc has the model the locators name";
    EXPECT_EQ(Start().locator.m_uSetupObjectNameHash, 0xD3ED6613u);
    EXPECT_EQ(Finish().locator.m_uSetupObjectNameHash, 0x588F818Fu);
    // The Z row of the rotation is the way a waver faces, which is also the way it flies.
    const auto facing = [](const Locator& l) {
        const float* q = l.m_fRotationAsFloats;
        return KoQuaternion(KoVector4(q[0], q[1], q[2], q[3])).GetAsMatrix().GetRowZ().AsKoVector3();
    };
    const KoVector3 dir = line->m_vDir.Get();
    const KoVector3 start = facing(Start().locator), finish = facing(Finish().locator);
    EXPECT_NEAR(start.DotProduct(dir).v, -1.0f, 1e-4f) << "facing back down the line";
    // Each row (x, y, z) turned to (x c + z c, y, -x c + z c), c = cos 45.
    const float c = std::sqrt(0.5f);
    // The unturned Z row is -dir, and putting that into the formula gives these terms. For a line
    // running along (0, 0, -1) the row is (0, 0, 1), which turns to (0.707, 0, 0.707).
    EXPECT_NEAR(finish.x, (-dir.x - dir.z) * c, 1e-4f);
    EXPECT_NEAR(finish.y, -dir.y, 1e-4f);
    EXPECT_NEAR(finish.z, (dir.x - dir.z) * c, 1e-4f);
    ASSERT_NE(Flagwaver::m_pFlagwaver_StartLineEffect, nullptr);
    EXPECT_EQ(Flagwaver::m_pFlagwaver_StartLineEffect->m_uFlags & BKTDynamicObject::kEnabled, 0u) << "made disabled";

    Flagwaver::Cleanup(false);
    // Each item is removed once, the start-line waver first.
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{"remove start", "remove finish"}));

    // The track's set-up moves them in the start line's frame.
    TrackSetup setup(Hash("ring"));
    setup.SetStartLineFlagwaverOffsetX(2.0f);
    setup.SetStartLineFlagwaverOffsetZ(5.0f);
    setup.SetFinishLineFlagwaverOffsetY(3.0f);
    setup.SetFlagWaverFlyingHeight(2.5f);
    auto circuit = std::make_unique<Circuit>();
    circuit->m_pSetupObject = &setup;
    race.m_pCircuit = circuit.get();
    Flagwaver::Initialise();
    const KoVector3 right = dir.CrossProduct(line->m_vUp.Get()).GetNormalised();
    // The Z axis points back along the line, so a positive Z offset moves the waver behind it:
    // here 2 to the right and 5 back.
    const KoVector3 expected = at + right * 2.0f - dir * 5.0f;
    const float* placed = Start().locator.m_fPositionAsFloats;
    EXPECT_NEAR((KoVector3(placed[0], placed[1], placed[2]) - expected).GetLength().v, 0.0f, 1e-4f);
    EXPECT_NEAR(Finish().locator.m_fPositionAsFloats[1], at.y + 3.0f, 1e-4f);
    EXPECT_EQ(Flagwaver::m_fTargetFlightGroundOffset, 2.5f);
    Flagwaver::Cleanup(false);
    // The set-up is a local and the circuit is owned by this test, so both borrowed pointers are
    // cleared before their targets go.
    circuit->m_pSetupObject = nullptr;
    race.m_pCircuit = nullptr;
}

TEST_F(Flagwavers, WithoutAStartLineOrAnItemEverythingIsTornDown)
{
    items.m_refuse = true;
    Flagwaver::Initialise();
    EXPECT_FALSE(Flagwaver::m_bFlagwaversSetup);
    EXPECT_FALSE(Flagwaver::m_bFlagwaversActive);
    // The locators are built before the items are asked for, so a refused item has to release them
    // as well.
    EXPECT_EQ(Flagwaver::pLocatorStartWaver, nullptr);

    items.m_refuse = false;
    Navigation::SetNavigation(nullptr);
    Flagwaver::Initialise();
    EXPECT_FALSE(Flagwaver::m_bFlagwaversSetup);
    // The refused round stored nothing either, so an empty list shows that without a start line no
    // item was made.
    EXPECT_TRUE(items.m_made.empty());
}

// The finish-line waver shows itself for a racer past the first
// checkpoint on its last lap within the last tenth of the lap, except in
// a time trial, whose lap events show it.
TEST_F(Flagwavers, TheFinishLineWaverAppearsNearTheEndOfALastLap)
{
    const float lap = Navigation::s_pNavigation->m_fTotalTrackDist;
    struct Case {
        uint32_t gameType;
        TrackGameServices::RacerLapState racer;
        bool shown;
    };
    // Each later row changes one thing in the first: one flag, the other flag, the distance, then
    // the game type. The distances lie either side of the 0.9 lap threshold.
    const Case cases[] = {
        {1, {true, true, 0.95f * lap}, true},
        {1, {false, true, 0.95f * lap}, false},
        {1, {true, false, 0.95f * lap}, false},
        {1, {true, true, 0.85f * lap}, false},
        {2, {true, true, 0.95f * lap}, false},
    };
    for (const Case& c : cases) {
        race.m_gameType = c.gameType;
        // Racer 1 is changed, not racer 0, so the check has to look beyond the first racer to
        // pass.
        race.m_racers[1] = c.racer;
        Flagwaver::Initialise();
        // The flight is started first so that the update has one to end; a waver that stays hidden
        // keeps flying.
        Flagwaver::StartFinishLineWaverFlight();
        Flagwaver::UpdateLogic();
        EXPECT_EQ(Flagwaver::m_bFinishLineWaverActive, c.shown) << c.gameType << " " << c.racer.trackDistance;
        EXPECT_EQ(Finish().state, c.shown ? TrackItemServices::kStateActivate : 0u);
        EXPECT_EQ(Flagwaver::m_bFinishLineWaverInFlightMode, !c.shown) << "showing it ends the flight";
        Flagwaver::Cleanup(false);
    }
}

TEST_F(Flagwavers, AnEffectSwitchedOffFadesForFiveSecondsOnlyWhenItWasShowing)
{
    Flagwaver::Initialise();
    BKTDynamicObject& start = *Flagwaver::m_pFlagwaver_StartLineEffect;
    BKTDynamicObject& finish = *Flagwaver::m_pFlagwaver_FinishLineEffect;
    Flagwaver::SetActivationStartLineWaver(true, false);
    EXPECT_NE(start.m_uFlags & BKTDynamicObject::kEnabled, 0u);
    EXPECT_EQ(Start().state, TrackItemServices::kStateActivate);

    // The item is told to deactivate at once, but its effect stays enabled and fades during the
    // following updates.
    Flagwaver::SetActivationStartLineWaver(false, false);
    Flagwaver::SetActivationFinishLineWaver(false, true);
    EXPECT_EQ(Start().state, TrackItemServices::kStateDeactivate);
    EXPECT_EQ(Finish().state, 0u) << "a quiet switch-off leaves the item's state";
    EXPECT_EQ(finish.m_uFlags & BKTDynamicObject::kEnabled, 0u) << "never shown: gone at once";
    // 5 / 0.25 = 20 updates. A quarter is exact in floating point, so the count cannot drift by a
    // step through rounding. The limit of 100 keeps an effect that never ends from hanging the
    // test.
    GameTime::ms_fLastFrameTime = 0.25f;
    int steps = 0;
    for (; (start.m_uFlags & BKTDynamicObject::kEnabled) != 0 && steps < 100; ++steps)
        Flagwaver::UpdateLogic();
    EXPECT_EQ(steps, 20) << "five seconds of quarter-second frames";
}

TEST_F(Flagwavers, EventsReachTheShowingWaversScriptUnderTheRacesName)
{
    Flagwaver::Initialise();
    Flagwaver::SendFlagWaveEvent(true, Hash(Flagwaver::kRaceStart), Flagwaver::kNoRacer);
    EXPECT_TRUE(items.m_calls.empty()) << "not while it is hidden";
    Flagwaver::SetActivationStartLineWaver(true, false);
    Flagwaver::SetActivationFinishLineWaver(true, false);
    Flagwaver::SendFlagWaveEvent(true, Hash(Flagwaver::kRaceStart), Flagwaver::kNoRacer);
    // Changed after Initialise on purpose: the name is chosen when the event is sent, so the same
    // kRaceStart now reaches the script as kTimetrialStart.
    race.m_gameType = 2;
    Flagwaver::SendFlagWaveEvent(true, Hash(Flagwaver::kRaceStart), Flagwaver::kNoRacer);
    Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kTimeTrialBestLap), 1);
    // With the moving warp-in off, the same best-lap event goes out under its NoMovingWarpIn name;
    // the racer argument is unchanged.
    Flagwaver::m_bMovingWarpInAllowed = false;
    Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kTimeTrialBestLap), 1);
    const auto call = [](const char* waver, const char* event, const char* racer = "") {
        return std::string("TriggerFlagwaveEvent ") + waver + " " + std::to_string(Hash(event)) + racer;
    };
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{
                                 call("start", Flagwaver::kRaceStart, " 0"),
                                 call("start", Flagwaver::kTimetrialStart, " 0"),
                                 call("finish", Flagwaver::kTimeTrialBestLap, " 101"),
                                 call("finish", Flagwaver::kTimeTrialBestLapNoMovingWarpIn, " 101"),
                             }));
}

// The race's end waves at the last finisher that completed the race, after
// waving past the line, in their order, those home ahead of it that were
// not waved yet (home in its step, they hear of it only next step); with
// no such finisher, a normal lap. Nobody is waved past the line twice.
TEST_F(Flagwavers, TheRacesEndWavesTheLastRacerToCompleteIt)
{
    Flagwaver::Initialise();
    Flagwaver::SetActivationFinishLineWaver(true, false);
    // Racer 1, third home, is the last to complete; racer 3 is passed over. Racer 0 is waved by
    // the event below, so HandleRaceEnd adds only racer 2 before it sends the race's end for racer
    // 1.
    race.m_finishers = {{0, true}, {2, true}, {1, true}, {3, false}};
    Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kRacerPassedLine), 0);
    Flagwaver::HandleRaceEnd();
    // Racer 2's own event arrives after the race's end has already waved it, so it adds no line to
    // the log.
    Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kRacerPassedLine), 2);
    // Nobody in this order completed the race, so the second call falls back to the normal-lap
    // event, with 0 for the racer.
    race.m_finishers = {{3, false}};
    Flagwaver::HandleRaceEnd();
    const auto call = [](const char* event, const char* racer) {
        return "TriggerFlagwaveEvent finish " + std::to_string(Hash(event)) + racer;
    };
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{
                                 call(Flagwaver::kRacerPassedLine, " 100"),
                                 call(Flagwaver::kRacerPassedLine, " 102"),
                                 call(Flagwaver::kRaceEnded, " 101"),
                                 call(Flagwaver::kTimeTrialNormalLap, " 0"),
                             }));
    Flagwaver::ResetFinishLineWaverScaleForRaceEnd();
    EXPECT_TRUE(Flagwaver::m_bRaceEnded);
}

// The flight starts slowly along the waver's facing, capped by its
// set-up's top speed (550 km/h without one), and sinks the waver 0.075 m
// a step to the track's flying height.
TEST_F(Flagwavers, TheFlightHeadsAlongTheWaverAndSinksToTheFlyingHeight)
{
    Flagwaver::Initialise();
    Flagwaver::SetActivationFinishLineWaver(true, false);
    Flagwaver::StartFinishLineWaverFlight();
    KoMatrix44 transform;
    items.GetItemWorldTransform(Flagwaver::m_pFlagwaver_FinishLine, transform);
    // Velocity is per second and speed is per step: 0.001 m a step at 50 steps a second is 0.05
    // m/s.
    const KoVector3 along = transform.GetRowZ().AsKoVector3() * 0.05f; // 0.001 m a step of 1/50 s
    EXPECT_NEAR((Finish().velocity - along).GetLength().v, 0.0f, 1e-5f);
    EXPECT_EQ(Finish().speed, 0.001f);
    // 550 km/h is about 152.8 m/s, or about 3.06 m for each of the 50 steps in a second.
    EXPECT_NEAR(Finish().maxSpeed, 550.0f * 0.277778f / 50.0f, 1e-4f);
    // More steps than needed: from the fake's offset of 3.0, 27 steps of 0.075 reach 0.975, and
    // the rest show that the waver stops sinking there.
    for (int step = 0; step < 100; ++step)
        Flagwaver::UpdateLogic();
    // The last step may pass the flying height of 1.0, so the result can lie below it by less than
    // one step.
    EXPECT_LE(Finish().groundOffset, 1.0f);
    EXPECT_GT(Finish().groundOffset, 1.0f - 0.075f);
}

// A waver item freed by the item manager takes the other with it: both are
// forgotten, nothing is removed twice.
TEST_F(Flagwavers, AFreedWaverItemForgetsBoth)
{
    Flagwaver::Initialise();
    // Plays the item manager's notice that the finish-line item is gone; the fake item itself
    // stays alive.
    Flagwaver::RegisterDeletionEvent(Flagwaver::m_pFlagwaver_FinishLine);
    EXPECT_EQ(Flagwaver::m_pFlagwaver_StartLine, nullptr);
    EXPECT_FALSE(Flagwaver::m_bFlagwaversSetup);
    EXPECT_EQ(Flagwaver::m_pFlagwaver_StartLineEffect, nullptr);
    // With both pointers already forgotten, this has nothing left to remove. The empty log also
    // shows that the notice itself did not remove the start-line item.
    Flagwaver::Cleanup(false);
    EXPECT_TRUE(items.m_calls.empty());
}

} // namespace
