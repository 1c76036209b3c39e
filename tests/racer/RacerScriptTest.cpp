#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../collision/FakeBody.h"
#include "../scripthost/ObjectScriptCall.h"
#include "../scripthost/ScriptHostTest.h"
#include "../track/TrackEventFakes.h"
#include "RacerFixture.h"
#include "VrnScriptCompiler.h"
#include "framework/GameTime.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/Circuit.h"

namespace {

// A call's argument record: word 0 the racer, word 1 the hash, then `rest`.
class Call : public ObjectScriptCall {
public:
    Call(Racer& racer, uint32_t hash, std::initializer_list<Word> rest)
        : ObjectScriptCall(&racer, VM::gRacerPointerType, hash, rest)
    {
    }
};

// Items' launchers, the racer camera's turns and shakes.
class ScriptRace : public RacerRaceServices {
public:
    void SetRacerCameraRotation(Racer&, float angle, float) override { turns.push_back(angle); }
    void ShakeCamera(Racer&, uint32_t shake, bool) override { shakes.push_back(shake); }
    int32_t GetGameType() const override { return gameType; }
    int32_t gameType = kGameRace;
    std::vector<float> turns;
    std::vector<uint32_t> shakes;
};

// Every item's launcher and set-up name; which body is the manual rocket.
class Launchers : public RacerItemServices {
public:
    const CollidableBody* GetLaunchRacer(const CollidableBody&) const override { return launcher; }
    uint32_t GetItemSetupNameHash(const CollidableBody&) const override { return setup; }
    bool IsBodyOfItem(const CollidableBody& body, const Item* item) const override
    {
        return item != nullptr && &body == manualRocketBody;
    }
    void SetManualRocketItem(Racer& racer, Item* rocket) override { racer.m_pManualRocketItem = rocket; }
    bool GetRoadAheadOfItem(const CollidableBody& body, KoVector3& point) const override
    {
        point = body.m_vPosition + roadAhead;
        return true;
    }
    float RaiseItemOffsetRadius(CollidableBody&, float amount) override { return radius += amount; }
    void ChangeItemUpdateState(CollidableBody&, uint32_t state, bool, bool, bool) override { states.push_back(state); }
    const CollidableBody* launcher = nullptr;
    KoVector3 roadAhead{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    std::vector<uint32_t> states;
    uint32_t setup = 0;
    const CollidableBody* manualRocketBody = nullptr;
};

class RacerScript : public RacerTest {
protected:
    RacerScript() : racer(Make(4)), item(Make(6))
    {
        RacerRaceServices::Set(&race);
        RacerItemServices::Set(&items);
    }
    ~RacerScript() override
    {
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
    }
    uint32_t Perform(uint32_t hash, std::initializer_list<Word> rest = {})
    {
        Call call(racer, hash, rest);
        return static_cast<uint32_t>(racer.PerformAction(&call.args));
    }
    VrnScriptVM::VMValue Info(uint32_t hash)
    {
        Call call(racer, hash, {});
        return racer.GetInfo(&call.args);
    }

    ScriptRace race;
    Launchers items;
    Racer& racer;
    Racer& item; // any body serves as the item that hits
};

// Queries by hash: their type and value, and 0 for an unknown hash.
TEST_F(RacerScript, InfoByHash)
{
    racer.m_uInvulnerabilityFlags = 0x0840;
    racer.m_fSpeedMPH = -42.0f;
    racer.m_uHealth = 77;
    racer.SetUsesHealth(true);
    const struct {
        uint32_t hash;
        VrnScriptVarType type;
        uint32_t bits;
    } cases[] = {
        {0x458FDB0F, SCVT_UINT, 4},   {0x72C922CD, SCVT_INT, 0},    {0x0EE27249, SCVT_INT, 1},
        {0x14F9A326, SCVT_INT, 1},    {0xEBBAD3D0, SCVT_INT, 1},    {0x53AA1DA4, SCVT_INT, 0},
        {0xD616A319, SCVT_INT, 1},    {0x69088220, SCVT_INT, 1},    {0x0947C6C2, SCVT_INT, 1},
        {0xE06130CE, SCVT_INT, 0},    {0xADB35A4A, SCVT_INT, 0},    {0x28E51B45, SCVT_INT, 1},
        {0xABF8CD40, SCVT_INT, 0},    {0xB3249E63, SCVT_UINT, 77},  {0x99AA86B5, SCVT_INT, 1},
        {0xA41CF9C8, SCVT_INT, 1},    {0xCDE87F13, SCVT_FLOAT, std::bit_cast<uint32_t>(42.0f)},
        {0x46E9B6D1, SCVT_UINT, setup->m_uUniqueObjectNameHash}, {0x12345678, SCVT_INT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.hash);
        const VrnScriptVM::VMValue v = Info(c.hash);
        EXPECT_EQ(v.m_type, c.type);
        EXPECT_EQ(v.m_data.valu, c.bits);
    }
    racer.m_uInvulnerabilityFlags = 0;
    racer.SetRacerCollisionsTimeout(2.0f);
    for (const uint32_t hash : {0x14F9A326u, 0xADB35A4Au, 0x28E51B45u, 0xEBBAD3D0u})
        EXPECT_EQ(Info(hash).m_data.vali, 1) << std::hex << hash << ": respot protection";
}

// Arguments short of what an action reads, of the wrong kind, or null, do
// nothing and give 0, as does an unknown hash.
TEST_F(RacerScript, ShortMistypedOrNullArgumentsDoNothing)
{
    const struct {
        uint32_t hash;
        std::vector<Word> rest;
    } cases[] = {
        {0x16852217, {}},                   // seconds missing
        {0x16852217, {I(3)}},               // an int for seconds
        {0x75B2479E, {F(0.5f), F(2.0f)}},   // the shunt flag missing
        {0x89D4DFA0, {kNull}},              // a null item
        {0x89D4DFA0, {U(ToArenaAddress(&item))}}, // a bare address, not a handle
        {0xEB242878, {F(1.0f)}},            // a float for the flag
        {0xA1C56991, {I(1)}},               // the flag missing
        {0x99999999, {}},                   // no such action
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.hash << " with " << c.rest.size());
        const std::vector<Word>& w = c.rest;
        const uint32_t result = w.empty()      ? Perform(c.hash)
                                : w.size() == 1 ? Perform(c.hash, {w[0]})
                                                : Perform(c.hash, {w[0], w[1]});
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(racer.m_uStatusEffectFlag, 0u);
        EXPECT_EQ(racer.m_eCollisionType, RacerBody::kNoCollision);
        EXPECT_EQ(racer.m_fSlowDownTimer, 0.0f);
    }
    Call none(racer, 0xEB242878, {});
    none.args.noArgs = 1;
    EXPECT_EQ(racer.PerformAction(&none.args), 0) << "no hash";
    EXPECT_EQ(racer.GetInfo(&none.args).m_data.vali, 0);
}

// Hits: three machine-gun hits spin; a tornado on a protected racer, or
// from its own launch, answers 9 and changes nothing; hits from an item
// this racer launched are ignored; others are confirmed to the launcher.
TEST_F(RacerScript, HitsAndTheirGuards)
{
    EXPECT_EQ(Perform(0xD7294032), 1u);
    EXPECT_EQ(Perform(0xD7294032), 1u);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kNoCollision);
    EXPECT_EQ(Perform(0xD7294032), 1u);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
    EXPECT_EQ(racer.m_uMGHits, 0u);

    Racer& target = Make(2);
    Call tornado(target, 0xA2EBF706, {H(&item, VM::gCollidableBodyPointerType)});
    target.m_uInvulnerabilityFlags = 0x1;
    EXPECT_EQ(target.PerformAction(&tornado.args), 9);
    target.m_uInvulnerabilityFlags = 0;
    target.SetRacerCollisionsTimeout(1.0f);
    EXPECT_EQ(target.PerformAction(&tornado.args), 9);
    EXPECT_EQ(target.m_uStatusEffectFlag, 0u);
    target.ResetRacerCollisionsTimeout();
    items.launcher = &target;
    EXPECT_EQ(target.PerformAction(&tornado.args), 9) << "its own tornado";
    items.launcher = &racer;
    EXPECT_EQ(target.PerformAction(&tornado.args), 1);
    EXPECT_TRUE(target.HasStatusEffect(RacerBody::kStatusTornadoFlip));
    EXPECT_EQ(race.turns, std::vector<float>({9.424778f, 12.566371f}));
    EXPECT_EQ(Queued(MSG_HIT_SUCCESS, &racer), 1) << "confirmed to the launcher";

    Racer& own = Make(3);
    items.launcher = &own;
    Call spin(own, 0x89D4DFA0, {H(&item, VM::gCollidableBodyPointerType)});
    EXPECT_EQ(own.PerformAction(&spin.args), 1);
    EXPECT_EQ(own.m_eCollisionType, RacerBody::kNoCollision) << "its own item";
}

// Motion: the breakdown keeps the direction at a tenth of the speed and
// stops a racer whose velocity is not finite; the slow-down and stop.
TEST_F(RacerScript, MotionActions)
{
    racer.m_vLinearVelocity = KoVector3(10.0f, 0.0f, -20.0f);
    EXPECT_EQ(Perform(0x1C4E6815, {F(3.0f)}), 1u);
    EXPECT_NEAR(racer.m_vLinearVelocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(racer.m_vLinearVelocity.z, -2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_fBreakdownTimer, 3.0f);
    racer.m_vLinearVelocity = KoVector3(NAN, 1.0f, 0.0f);
    Perform(0x1C4E6815, {F(3.0f)});
    EXPECT_EQ(racer.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));

    racer.m_fOldSpeed = 2.0f;
    EXPECT_EQ(Perform(0x75B2479E, {F(0.25f), F(1.5f), I(0)}), 1u);
    EXPECT_FLOAT_EQ(racer.m_fSlowDownTimer.v, 1.5f);
    EXPECT_FLOAT_EQ(racer.m_fSlowDownSpeed.v, 1.5f);

    EXPECT_EQ(Perform(0x4FCC1D4B), 1u);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1);
}

// Flags and counters: the script's protection bit both ways, health in
// missions and the viewer only, credits and pick-ups.
TEST_F(RacerScript, FlagsAndCounters)
{
    Perform(0xA9F28C4D, {I(1)});
    EXPECT_EQ(racer.m_uInvulnerabilityFlags, 0x40u);
    Perform(0xA9F28C4D, {I(0)});
    EXPECT_EQ(racer.m_uInvulnerabilityFlags, 0u);
    for (const int32_t game : {RacerRaceServices::kGameRace, RacerRaceServices::kGameOnline,
                               RacerRaceServices::kGameMission, RacerRaceServices::kGameViewer}) {
        racer.SetUsesHealth(false);
        race.gameType = game;
        EXPECT_EQ(Perform(0x66D6DECC), 1u);
        EXPECT_EQ(racer.GetFlag(CollidableBody::kUsesHealth),
                  game == RacerRaceServices::kGameMission || game == RacerRaceServices::kGameViewer)
            << game;
    }
    Perform(0xBE3E5A89, {I(5)});
    Perform(0xF19C0749);
    EXPECT_EQ(racer.m_uCreditCount, 5u);
    EXPECT_EQ(racer.m_uNumPickupsCollected, 1u);
    for (const uint32_t noop : {0x93152E8Du, 0x0EF42346u, 0x1DAACBFBu, 0x6E8A8956u})
        EXPECT_EQ(Perform(noop), 1u);
}

// An explosion hit blurs the racer; with its attacker and weapon it also
// names the attacker for the achievements, and a mistyped pair is skipped.
TEST_F(RacerScript, ExplosionHitsAndTheirAttacker)
{
    struct TakeOuts : RacerProgressServices {
        void AchievementNotification(Achievement a, Racer& attacker, Racer* victim, uint32_t weapon) override
        {
            if (a == Achievement::TakeOut)
                log.emplace_back(&attacker, victim, weapon);
        }
        void OpponentHit(Racer& attacker, uint32_t weapon) override { hits.emplace_back(&attacker, weapon); }
        std::vector<std::tuple<Racer*, Racer*, uint32_t>> log;
        std::vector<std::pair<Racer*, uint32_t>> hits;
    } progress;
    RacerProgressServices::Set(&progress);
    EXPECT_EQ(Perform(0x44B64FA8), 1u);
    EXPECT_TRUE(racer.HasStatusEffect(RacerBody::kStatusHitByExplosion));
    EXPECT_EQ(Perform(0x44B64FA8, {I(3), U(7)}), 1u);
    EXPECT_TRUE(progress.log.empty());
    EXPECT_EQ(Perform(0x44B64FA8, {H(&item, VM::gRacerPointerType), U(7)}), 1u);
    ASSERT_EQ(progress.log.size(), 1u);
    EXPECT_EQ(std::get<0>(progress.log[0]), &item);
    EXPECT_EQ(std::get<1>(progress.log[0]), &racer);
    EXPECT_EQ(std::get<2>(progress.log[0]), 7u) << "the weapon";
    ASSERT_EQ(progress.hits.size(), 1u) << "the attacker's hit counted for the profile";
    EXPECT_EQ(progress.hits[0], std::make_pair(static_cast<Racer*>(&item), 7u));
    RacerProgressServices::Set(nullptr);
}

// An item script's mission hit: the collecting score types post what was
// hit as collected, whatever the mission; in a revenge-control mission a
// missile-shoot hit is a weapon hit and nothing more happens; elsewhere a
// revenge weapon's hit is a revenge hit from its launcher.
TEST_F(RacerScript, MissionHitsReachTheMission)
{
    using Message = RacerProgressServices::MissionMessage;
    struct Posts : RacerProgressServices {
        bool HasMissionRule(MissionRule rule) const override
        {
            return rule == MissionRule::ScoreRevengeControl && revengeControl;
        }
        bool PostMissionMessage(Message m, Racer* r, void* other, float value) override
        {
            log.emplace_back(m, r, other, value);
            return true;
        }
        bool revengeControl = false;
        std::vector<std::tuple<Message, Racer*, void*, float>> log;
    } progress;
    RacerProgressServices::Set(&progress);
    Racer& launcher = Make(1);
    items.launcher = &launcher;
    items.setup = 0x733EEBE3; // the revenge weapon
    const Word hit = H(&item, VM::gCollidableBodyPointerType);
    struct Case {
        bool revengeControl;
        uint32_t scoreType;
        bool collected;
        bool weaponHit;
        int revengeHits;
    };
    const Case cases[] = {
        {false, 34, true, false, 1},  // capture the flag
        {false, 14, true, false, 1},  // collect
        {false, 15, false, false, 1}, // missile shoot: not collected
        {true, 19, true, false, 0},   // revenge control collects, then stops
        {true, 15, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scoreType);
        progress.revengeControl = c.revengeControl;
        progress.log.clear();
        const int before = Queued(MSG_HIT_BY_REVENGE, &racer);
        EXPECT_EQ(Perform(0x19257AB3, {F(2.0f), U(c.scoreType), hit}), 1u);
        std::vector<std::tuple<Message, Racer*, void*, float>> expected;
        if (c.collected)
            expected.emplace_back(Message::CollectUniversal, &racer, &item, 2.0f);
        if (c.weaponHit)
            expected.emplace_back(Message::HitWeaponToRacer, &racer, &item, 2.0f);
        EXPECT_EQ(progress.log, expected);
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, &racer) - before, c.revengeHits);
    }
    // Without the object word nothing was hit.
    progress.revengeControl = false;
    progress.log.clear();
    EXPECT_EQ(Perform(0x19257AB3, {F(1.0f), U(34)}), 1u);
    ASSERT_EQ(progress.log.size(), 1u);
    EXPECT_EQ(std::get<2>(progress.log[0]), nullptr);
    RacerProgressServices::Set(nullptr);
}

// This racer's weapon hit another: a take-out with its weapon for the
// achievements (a secondary-control one too when the flag is false), an
// opponent hit for the profile, a racer hit for the miles, and the hit
// confirmed to this racer from the victim.
TEST_F(RacerScript, AWeaponHitOnAnotherRacerIsCountedAndConfirmed)
{
    using Achievement = RacerProgressServices::Achievement;
    struct Notices : RacerProgressServices {
        void AchievementNotification(Achievement a, Racer& attacker, Racer* victim, uint32_t weapon) override
        {
            log.emplace_back(a, &attacker, victim, weapon);
        }
        void OpponentHit(Racer& attacker, uint32_t weapon) override { hits.emplace_back(&attacker, weapon); }
        std::vector<std::tuple<Achievement, Racer*, Racer*, uint32_t>> log;
        std::vector<std::pair<Racer*, uint32_t>> hits;
    } progress;
    RacerProgressServices::Set(&progress);
    EXPECT_EQ(Perform(0xE16400FE, {kNull, I(0), U(7)}), 0u);
    EXPECT_EQ(Perform(0xE16400FE, {H(&item, VM::gRacerPointerType), I(0), U(7)}), 1u);
    EXPECT_EQ(Perform(0xE16400FE, {H(&item, VM::gRacerPointerType), I(1), U(8)}), 1u);
    using Notice = std::tuple<Achievement, Racer*, Racer*, uint32_t>;
    EXPECT_EQ(progress.log, (std::vector<Notice>{{Achievement::SecondaryControlTakeOut, &racer, &item, 7},
                                                 {Achievement::TakeOut, &racer, &item, 7},
                                                 {Achievement::TakeOut, &racer, &item, 8}}));
    EXPECT_EQ(progress.hits, (std::vector<std::pair<Racer*, uint32_t>>{{&racer, 7}, {&racer, 8}}));
    EXPECT_EQ(racer.m_uRacersHitByItems, 2u);
    EXPECT_EQ(Queued(MSG_HIT_SUCCESS, &racer), 2);
    RacerProgressServices::Set(nullptr);
}

// Mission hits: collecting score types post the hit with its score and
// object; in a special-move control mission only a missile hit on a racer
// counts; elsewhere the special move's missile tells its launcher of the
// hit. The growing-pains end gate reads the mission's answer.
TEST_F(RacerScript, MissionHitsAndTheGrowingPainsGate)
{
    using Message = RacerProgressServices::MissionMessage;
    struct Mission : RacerProgressServices {
        bool HasMissionRule(MissionRule rule) const override
        {
            return control && rule == MissionRule::ScoreRevengeControl;
        }
        bool PostMissionMessage(MissionMessage message, Racer* racer, void* other, float value) override
        {
            posted.emplace_back(message, racer, other, value);
            return true;
        }
        bool IsGrowingPainsEndGateOpen(uint32_t id) const override { return id == 4; }
        bool control = false;
        std::vector<std::tuple<MissionMessage, Racer*, void*, float>> posted;
    } mission;
    using Posted = std::tuple<Message, Racer*, void*, float>;
    RacerProgressServices::Set(&mission);
    Racer& launcher = Make(1);
    const Word hit = H(&item, VM::gCollidableBodyPointerType);

    EXPECT_EQ(Perform(0x19257AB3, {F(2.5f), U(14), hit}), 1u);
    EXPECT_EQ(Perform(0x19257AB3, {F(1.0f), U(52)}), 1u);
    EXPECT_EQ(Perform(0x19257AB3, {F(1.0f), U(15), hit}), 1u);
    EXPECT_EQ(mission.posted, (std::vector<Posted>{{Message::CollectUniversal, &racer, &item, 2.5f},
                                                   {Message::CollectUniversal, &racer, nullptr, 1.0f}}));
    items.setup = 0x733EEBE3;
    Perform(0x19257AB3, {F(1.0f), U(3), hit});
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, &racer), 0) << "no launcher";
    items.launcher = &launcher;
    Perform(0x19257AB3, {F(1.0f), U(3), hit});
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, &racer), 1);

    mission.posted.clear();
    mission.control = true;
    Perform(0x19257AB3, {F(3.0f), U(15), hit});
    Perform(0x19257AB3, {F(4.0f), U(19), hit});
    EXPECT_EQ(mission.posted, (std::vector<Posted>{{Message::HitWeaponToRacer, &racer, &item, 3.0f},
                                                   {Message::CollectUniversal, &racer, &item, 4.0f}}));
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, &racer), 1) << "not in special-move control";

    EXPECT_EQ(Info(0xDE17F62B).m_data.vali, 1);
    Call other(launcher, 0xDE17F62B, {});
    EXPECT_EQ(launcher.GetInfo(&other.args).m_data.vali, 0);
    RacerProgressServices::Set(nullptr);
}

// The manual rocket a script names as gone is let go; another item is not.
TEST_F(RacerScript, TheManualRocketNamedIsLetGo)
{
    int rocket = 0;
    racer.m_pManualRocketItem = reinterpret_cast<Item*>(&rocket);
    items.manualRocketBody = &item;
    Racer& other = Make(2);
    EXPECT_EQ(Perform(0xAF304A1C, {H(&other, VM::gCollidableBodyPointerType)}), 1u);
    EXPECT_EQ(racer.m_pManualRocketItem, reinterpret_cast<Item*>(&rocket));
    EXPECT_EQ(Perform(0xAF304A1C, {H(&item, VM::gCollidableBodyPointerType)}), 1u);
    EXPECT_EQ(racer.m_pManualRocketItem, nullptr);
}

// A falling object spins the racer when it glances off or comes from the
// side, flattens it when it lands from above; it needs exactly its two words.
TEST_F(RacerScript, AFallingObjectFlattensFromAboveAndSpinsOtherwise)
{
    auto owned = std::make_unique<FakeBody>();
    FakeBody& rock = *owned;
    const Word hit = H(&rock, VM::gCollidableBodyPointerType);
    const struct {
        const char* what;
        KoVector3 at; // from the racer
        int32_t glanced;
        RacerBody::CollisionType_t reaction;
    } cases[] = {
        {"from above", KoVector3(0.0f, 4.0f, 0.0f), 0, RacerBody::kFlatten},
        {"from the side", KoVector3(4.0f, 0.5f, 0.0f), 0, RacerBody::kSpin},
        {"glancing off", KoVector3(0.0f, 4.0f, 0.0f), 1, RacerBody::kSpin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Racer& target = Make(3);
        rock.m_vPosition = target.m_vPosition + c.at;
        rock.m_bWorldTransformDirty = true;
        Call fall(target, 0xC47F7604, {hit, I(c.glanced)});
        EXPECT_EQ(target.PerformAction(&fall.args), 1);
        EXPECT_EQ(target.m_eCollisionType, c.reaction);
    }
    EXPECT_EQ(race.shakes, std::vector<uint32_t>{0x1D929A70}) << "the squash";
    Racer& target = Make(3);
    Call extra(target, 0xC47F7604, {hit, I(0), I(0)});
    EXPECT_EQ(target.PerformAction(&extra.args), 0);
    EXPECT_EQ(target.m_eCollisionType, RacerBody::kNoCollision);
}

// A blast pushes the racer away from it along the ground, by how near it
// is, once a step; half as hard while protected, not at all in a mission's
// or the respot's protection or at the blast's very centre.
TEST_F(RacerScript, ABlastPushesTheRacerAwayOnceAStep)
{
    auto owned = std::make_unique<FakeBody>();
    FakeBody& bomb = *owned;
    const Word blast = H(&bomb, VM::gCollidableBodyPointerType);
    racer.m_pVehicle->m_vGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
    const float mass = setup->m_fMass.v;
    ASSERT_GT(mass, 0.0f);
    const auto push = [&](uint32_t protection, const KoVector3& from) {
        racer.m_bHitShunterItemThisFrame = false;
        racer.m_uInvulnerabilityFlags = protection;
        racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        bomb.m_vPosition = racer.m_vPosition + from;
        EXPECT_EQ(Perform(0x3C7FAEA9, {blast, F(6.0f), F(10.0f)}), 1u);
        return racer.m_vLinearVelocity;
    };
    // 3 m off, up 3 m too: the push is along the ground, at half strength.
    const KoVector3 v = push(0, KoVector3(-3.0f, -3.0f, 0.0f));
    const float along = (1.0f - std::sqrt(18.0f) / 6.0f) * 10.0f * std::sqrt(0.5f) / mass;
    EXPECT_NEAR(v.x, along, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_TRUE(racer.m_bHitShunterItemThisFrame);
    EXPECT_EQ(racer.m_fShunterPushTimer, 1.0f);
    EXPECT_EQ(race.shakes, std::vector<uint32_t>{0x5837A5C8});
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    Perform(0x3C7FAEA9, {blast, F(6.0f), F(10.0f)});
    EXPECT_EQ(racer.m_vLinearVelocity.x, 0.0f) << "a second blast in the step";

    EXPECT_NEAR(push(0x1000, KoVector3(-3.0f, -3.0f, 0.0f)).x, along * 0.5f, 1e-3f) << "spun out";
    EXPECT_EQ(push(0x0800, KoVector3(-3.0f, 0.0f, 0.0f)).x, 0.0f) << "a mission's protection";
    EXPECT_EQ(push(0, KoVector3(-9.0f, 0.0f, 0.0f)).x, 0.0f) << "beyond the radius";
    EXPECT_EQ(push(0, KoVector3(0.0f, 0.0f, 0.0f)).x, 0.0f) << "at the centre";
    EXPECT_FALSE(racer.m_bHitShunterItemThisFrame);
    racer.m_uInvulnerabilityFlags = 0;
}

// A shunter pushes by its mode: along its own axes, from or towards it, or
// towards the road ahead of it, kept along the ground unless straight up;
// met head on the racer stops dead; a sideways push needs the track's
// direction; an unknown mode pushes nowhere but still counts; once a step.
TEST_F(RacerScript, AShunterPushesByItsMode)
{
    auto owned = std::make_unique<FakeBody>();
    FakeBody& shunter = *owned;
    const Word body = H(&shunter, VM::gCollidableBodyPointerType);
    Vehicle& vehicle = *racer.m_pVehicle;
    vehicle.m_vGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
    vehicle.m_mTravelTransform = KoMatrix44Constants::g_IDENTITY; // travelling along +Z
    items.roadAhead = KoVector3(0.0f, 0.0f, 4.0f);
    const struct {
        const char* what;
        uint32_t mode;
        KoVector3 at; // the shunter, from the racer
        KoVector3 force;
        bool stopped;
        bool pushed;
    } cases[] = {
        {"its forward axis", 0x74575598, KoVector3(5, 0, 0), KoVector3(0, 0, 2), false, true},
        {"its up axis", 0xD6170CAD, KoVector3(5, 0, 0), KoVector3(0, 2, 0), false, true},
        {"its side axis", 0x1BDD3ECC, KoVector3(5, 0, 0), KoVector3(2, 0, 0), false, true},
        {"away from it, head on", 0x7212E470, KoVector3(0, 0, 3), KoVector3(0, 0, -2), true, true},
        {"towards it, up a slope", 0x60B67C88, KoVector3(3, 3, 0), KoVector3(1.4142f, 0, 0), false, true},
        {"towards the road ahead", 0x0C1804D0, KoVector3(5, 0, 0), KoVector3(0, 0, 2), false, true},
        {"an unknown mode", 0x12345678, KoVector3(5, 0, 0), KoVector3(0, 0, 0), false, true},
        {"sideways, no track direction", 0xECF3B1E2, KoVector3(5, 0, 0), KoVector3(0, 0, 0), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        racer.m_bHitShunterItemThisFrame = false;
        racer.m_fShunterPushTimer = 0.0f;
        racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 10.0f);
        vehicle.m_vForce = KoVector3(0.0f, 0.0f, 0.0f);
        shunter.m_vPosition = racer.m_vPosition + c.at;
        shunter.m_bWorldTransformDirty = true;
        EXPECT_EQ(Perform(0xDBC08EFB, {U(c.mode), F(2.0f), F(1.5f), body}), 1u);
        EXPECT_NEAR((vehicle.m_vForce - c.force).GetLength().v, 0.0f, 1e-3f);
        EXPECT_EQ(racer.m_vLinearVelocity.z, c.stopped ? 0.0f : 10.0f);
        EXPECT_EQ(racer.m_bHitShunterItemThisFrame, c.pushed);
        EXPECT_EQ(racer.m_fShunterPushTimer, c.pushed ? 1.5f : 0.0f);
    }
    racer.m_bHitShunterItemThisFrame = true;
    vehicle.m_vForce = KoVector3(0.0f, 0.0f, 0.0f);
    Perform(0xDBC08EFB, {U(0x74575598), F(2.0f), F(1.5f), body});
    EXPECT_EQ(vehicle.m_vForce, KoVector3(0.0f, 0.0f, 0.0f)) << "a second push in the step";
}

// A roller spins the racer; met head on it takes a hit, two while the
// racer dash boosts, and is smashed at the second (answer 2).
TEST_F(RacerScript, ARollerMetHeadOnIsSmashedAtItsSecondHit)
{
    auto owned = std::make_unique<FakeBody>();
    FakeBody& roller = *owned;
    const Word body = H(&roller, VM::gCollidableBodyPointerType);
    const KoVector3 forward = racer.GetWorldTransform().GetRowZ().AsKoVector3();
    const auto hit = [&](float ahead) {
        racer.m_eCollisionType = RacerBody::kNoCollision;
        racer.m_fCollisionTimer = 0.0f;
        racer.m_uInvulnerabilityFlags = 0;
        roller.m_vPosition = racer.m_vPosition + forward * ahead;
        const uint32_t result = Perform(0xC1B1B1DF, {body});
        EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
        return result;
    };
    EXPECT_EQ(hit(-3.0f), 0u) << "from behind";
    EXPECT_EQ(items.radius, 0.0f);
    EXPECT_EQ(hit(3.0f), 0u);
    EXPECT_EQ(items.radius, 1.0f);
    EXPECT_TRUE(items.states.empty());
    EXPECT_EQ(hit(3.0f), 2u);
    EXPECT_EQ(items.states, std::vector<uint32_t>{0x24298D60});

    items.radius = 0.0f;
    racer.GetVehicleEngine()->m_bSuperDashActive = true;
    EXPECT_EQ(hit(3.0f), 2u) << "dash boosting";
    racer.GetVehicleEngine()->m_bSuperDashActive = false;
}

// A ball touching the racer bounces the two apart and spins the racer
// unless the ball is its own; the cool-down lets one contact count once.
TEST_F(RacerScript, ABallBouncesOffTheRacerOncePerCoolDown)
{
    const Word ball = H(&item, VM::gCollidableBodyPointerType);
    const KoVector3 side = racer.GetWorldTransform().GetRowX().AsKoVector3();
    item.m_vPosition = racer.m_vPosition + side * 2.0f;
    racer.m_vLinearVelocity = item.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Perform(0x58F356BC, {ball}), 1u);
    EXPECT_LT(racer.m_vLinearVelocity.DotProduct(side).v, 0.0f);
    EXPECT_GT(item.m_vLinearVelocity.DotProduct(side).v, 0.0f);
    EXPECT_EQ(racer.m_fOrbitopAssistCollisionCoolDownTime, 0.2f);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);

    const KoVector3 after = racer.m_vLinearVelocity;
    Perform(0x58F356BC, {ball});
    EXPECT_EQ(racer.m_vLinearVelocity, after) << "cooling down";

    Racer& owner = Make(2);
    items.launcher = &owner;
    Call own(owner, 0x58F356BC, {ball});
    item.m_vPosition = owner.m_vPosition + side * 2.0f;
    EXPECT_EQ(owner.PerformAction(&own.args), 1);
    EXPECT_EQ(owner.m_eCollisionType, RacerBody::kNoCollision) << "its own ball";
}

// A struck item or rammed body, and a bumper named by word 3, are reported
// with the racer; a missing item is no report, a missing bumper still is.
TEST_F(RacerScript, StruckObjectsAndBumpersAreReported)
{
    struct Hits : RacerProgressServices {
        void ObjectHit(Racer& racer, CollidableBody& object) override { objects.emplace_back(&racer, &object); }
        void BumperHit(Racer& racer, CollidableBody* bumper) override { bumpers.emplace_back(&racer, bumper); }
        std::vector<std::pair<Racer*, CollidableBody*>> objects;
        std::vector<std::pair<Racer*, CollidableBody*>> bumpers;
    } progress;
    RacerProgressServices::Set(&progress);
    EXPECT_EQ(Perform(0xDAC5F363, {kNull}), 0u);
    EXPECT_EQ(Perform(0xDAC5F363, {H(&item, VM::gCollidableBodyPointerType)}), 1u);
    EXPECT_EQ(progress.objects, (std::vector<std::pair<Racer*, CollidableBody*>>{{&racer, &item}}));
    EXPECT_EQ(Perform(0x124EA774, {I(0), H(&item, VM::gCollidableBodyPointerType)}), 1u);
    EXPECT_EQ(Perform(0x124EA774), 1u);
    EXPECT_EQ(progress.bumpers,
              (std::vector<std::pair<Racer*, CollidableBody*>>{{&racer, &item}, {&racer, nullptr}}));
    RacerProgressServices::Set(nullptr);
}

// A struck target object starts the circuit's current track event for the
// racer, only when the race sets its events off by object and has a circuit.
TEST_F(RacerScript, AStruckTargetObjectStartsTheCurrentTrackEvent)
{
    struct CircuitRace : EventRace {
        Circuit* GetCircuit() const override { return circuit; }
        Circuit* circuit = nullptr;
    };
    EventRaceScope scope;
    CircuitRace events;
    events.m_laps.assign(8, 1);
    events.m_flags.assign(8, 0);
    TrackGameServices::Set(&events);
    RaceSwitches::g_bTrackEvents_LapPlaneTriggered = false;
    Circuit circuit;
    circuit.AddTrackEvents(1);
    TrackEvent& event = *circuit.GetTrackEvent(0);
    event.SetAttribute(TrackEvent::kKeyEventType, TrackEvent::kStatusKinds[0].m_kind);
    event.SetAttribute(TrackEvent::kKeyEventSubType, TrackEvent::kSubTypeOne);
    circuit.m_bTrackEventsActive = true;
    const std::string triggered = "state " + std::to_string(Hash("EventTrigger_Start")) + " " +
                                  std::to_string(TrackItemServices::kStateTriggered);

    EXPECT_EQ(Perform(0xA7A9CB1F), 1u);
    EXPECT_FALSE(event.IsActive()) << "events set off otherwise";
    RaceSwitches::g_bTrackEvents_ObjectTriggered = true;
    EXPECT_EQ(Perform(0xA7A9CB1F), 1u);
    EXPECT_FALSE(event.IsActive()) << "no circuit";
    events.circuit = &circuit;
    EXPECT_EQ(Perform(0xA7A9CB1F), 1u);
    EXPECT_TRUE(event.IsActive());
    EXPECT_EQ(events.m_flags[racer.m_uRacerID], TrackEvent::kStatusKinds[0].m_racerBit) << "the racer that struck it";
    EXPECT_EQ(scope.m_items.m_calls, (std::vector<std::string>{triggered + " 0 0"}));
    circuit.ClearTrackEvents();
}

// A compiled script reaches the racer through the collidable-body natives:
// it spins the racer and reads its id.
TEST_F(RacerScript, ACompiledScriptSpinsTheRacerAndReadsItsId)
{
    InstallCollidableBodyNatives();
    const VrnScriptCompilation c = VrnScriptCompile(R"(
function Hit(racer) {
    var short = CollidableBody_PerformAction(racer, 0xEB242878u);
    var done = CollidableBody_PerformAction(racer, 0xEB242878u, 1);
    return [short, done, CollidableBody_GetInfo(racer, 0x458FDB0Fu)];
}
)",
                                                    "racer.vsc");
    ASSERT_TRUE(c.ok) << c.error;
    std::vector<uint8_t> package = PackageOf("RacerTests", {{"RacerHits", c.assembly}});
    KoScriptManager scripts;
    ASSERT_EQ(scripts.RegisterScriptFile(package.data(), static_cast<uint32_t>(package.size()), "racer.sbn"), 1);
    ScriptObject::SetScriptManager(&scripts);
    racer.SpawnScript(Hash("RacerHits"), false);
    const VrnScriptVM::VMValue result =
        racer.CallScriptFunction(Hash("Hit"), nullptr, VM::gRacerPointerType.type);
    const VrnScriptVM::VMValue* shortCall = VrnScriptVMArrayTypeHandler::Get(result, 0);
    const VrnScriptVM::VMValue* done = VrnScriptVMArrayTypeHandler::Get(result, 1);
    const VrnScriptVM::VMValue* id = VrnScriptVMArrayTypeHandler::Get(result, 2);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(shortCall->m_data.valu, 0u) << "the flag missing";
    EXPECT_EQ(done->m_data.valu, 1u);
    EXPECT_EQ(id->m_data.valu, 4u);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
    racer.ClearAllScripts();
    ScriptObject::SetScriptManager(nullptr);
    scripts.UnregisterScriptFile(package.data());
}

} // namespace
