/*
 * Plays a game of passing a bomb, where the mission's focus racer is the one carrying it. Each
 * step without a carrier draws one at random and lights the fuse; each step with one burns the
 * fuse, shows the last seconds and looks for a collision that hands the bomb on. When the fuse
 * ends, the carrier is eliminated and those still in are paid, and the cleared focus racer makes
 * the next step draw again. The game completes when at most one racer is in.
 */
#include "progress/missions/chase/BombTagPlugin.h"

#include <cmath>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBombTagHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947,
                                            0xB321E2A6, 0x141555BD, 0xC0B70A52};
// The countdown's texts: "ELIMINATE_n" while the fuse is above n - 1.
constexpr uint32_t kBombTagCountdown[] = {Hash("ELIMINATE_1"), Hash("ELIMINATE_2"), Hash("ELIMINATE_3"),
                                          Hash("ELIMINATE_4"), Hash("ELIMINATE_5")};
constexpr float kBombTagCountdownSeconds = 5.0f;
// Shown to every view.
constexpr uint32_t kBombTagAllViews = 100;

} // namespace

void BombTagPlugin::InitState()
{
    eType = eBombTag_Plugin;
    ResetState();
}

void BombTagPlugin::ResetState()
{
    // Places without a racer count as eliminated from the start: with four racers, entries 0 to 3
    // are in and the rest out. The fuse needs no reset, as DrawCarrier sets it with each new
    // carrier.
    for (uint32_t i = 0; i < kMaxRacers; ++i)
        m_Eliminated[i] = i >= RaceHandler::GetNumRacers();
    m_Ranking = 0;
    if (Mission* mission = Mission::Get())
        mission->lpFocusRacer = nullptr;
}

bool BombTagPlugin::IsIn(const Racer* racer) const
{
    return racer != nullptr && racer->m_uRacerID < kMaxRacers && !m_Eliminated[racer->m_uRacerID];
}

void BombTagPlugin::UpdateState()
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    Racer* carrier = mission->lpFocusRacer;
    if (carrier == nullptr) {
        DrawCarrier();
        return;
    }
    const float step = GameTime::ms_fLogicTime.v;
    m_BombTimer -= step;
    // Both bounds keep the index inside the five texts: 5.0 gives entry 4, 0.3 gives entry 0. At
    // zero or below, the index would fall under the first entry.
    if (m_BombTimer <= kBombTagCountdownSeconds && m_BombTimer > 0.0f) {
        const auto band = static_cast<uint32_t>(std::ceil(m_BombTimer)) - 1; // (4, 5]: "ELIMINATE_5"
        RequestMissionInstruction(carrier->m_uRacerID, kBombTagCountdown[band], 60, 0xFFFFFFFFu, true);
    }
    if (m_BombTimer <= 0.0f) {
        Explode(*carrier);
        return;
    }
    if (m_TagLockoutTimer > 0.0f)
        m_TagLockoutTimer -= step;
    // The lockout stops two racers still touching after a hand-on from passing the bomb straight
    // back.
    if (m_TagLockoutTimer <= 0.0f)
        PassOn(*carrier);
}

void BombTagPlugin::DrawCarrier()
{
    // Used without a check, as UpdateState has already returned if there is no mission. Explode
    // and PassOn rely on the same.
    Mission& mission = *Mission::Get();
    const uint32_t n = RaceHandler::GetNumRacers();
    uint32_t in = 0;
    for (uint32_t i = 0; i < n && i < kMaxRacers; ++i)
        in += m_Eliminated[i] ? 0 : 1;
    if (in <= 1) {
        RaceHandler::SetGameResult(eResult_MissionComplete);
        MissionKind::PostMissionMessage(mission, MissionOver);
        mission.lpFocusRacer = nullptr;
        return;
    }
    uint32_t drawn = RandGame.getRandMT_uint32_t() % n;
    // Drawing again until a racer still in comes up gives each of them the same chance. The loop
    // can end because at least two are in at this point.
    while (m_Eliminated[drawn])
        drawn = RandGame.getRandMT_uint32_t() % n;
    mission.lpFocusRacer = MissionKind::RacerOfId(drawn);
    RequestMissionInstruction(kBombTagAllViews, Hash("OMG_BOMB"), 5 * GameTime::ms_uiLogicRate, 0xFFFFFFFFu, true);
    // A new carrier may pass the bomb on at once; the lockout only follows a hand-on.
    m_TagLockoutTimer = 0.0f;
    m_BombTimer = kFuseSeconds;
}

void BombTagPlugin::Explode(Racer& carrier)
{
    Mission& mission = *Mission::Get();
    RequestMissionInstruction(carrier.m_uRacerID, Hash("BOOM"), 5 * GameTime::ms_uiLogicRate, 0xFFFFFFFFu, true);
    mission.bEliminateCarFromMission(&carrier);
    // Marked before the scores are set, so the carrier gets nothing for its own bomb.
    if (carrier.m_uRacerID < kMaxRacers)
        m_Eliminated[carrier.m_uRacerID] = true;
    mission.lpFocusRacer = nullptr;
    // The total grows with each bomb and is set as the score, not added to it. After the third
    // bomb the racers still in hold three times kPointsPerBomb, while one knocked out by it keeps
    // the two it had.
    m_Ranking += kPointsPerBomb;
    MissionRule* rule = MissionKind::RuleOfType(mission, kScoreType_BombTag);
    for (uint32_t i = 0; rule != nullptr && i < RaceHandler::GetNumRacers() && i < kMaxRacers; ++i)
        if (!m_Eliminated[i])
            rule->SetScore(static_cast<uint8_t>(i), static_cast<float>(m_Ranking));
}

void BombTagPlugin::PassOn(Racer& carrier)
{
    Mission& mission = *Mission::Get();
    for (uint32_t m = 0; m < mission.GetNumMessages(); ++m) {
        const MissionMessage& message = mission.GetMessage(m);
        if (message.eMessageType != RacerToRacerCollision)
            continue;
        Racer* a = Mission::AsRacer(message.lpdataA);
        Racer* b = Mission::AsRacer(message.lpdataB);
        // The carrier can be on either side of the message. IsIn turns down a missing racer and
        // one already eliminated, so the bomb cannot go to either.
        Racer* taker = b == &carrier && IsIn(a) ? a : a == &carrier && IsIn(b) ? b : nullptr;
        if (taker == nullptr)
            continue;
        mission.lpFocusRacer = taker;
        m_TagLockoutTimer = kTagLockout;
        // One hand-on a step: the carrier passed in no longer holds the bomb, so later collisions
        // must not be tested against it.
        return;
    }
}

void BombTagPlugin::DebugRender(int, int)
{
    const Mission* mission = Mission::Get();
    const Racer* carrier = mission != nullptr ? mission->lpFocusRacer : nullptr;
    if (carrier == nullptr)
        return;
    // A full fuse gives 255, all in bits 8 to 15 of the colour. As it burns down the value moves
    // over to bits 16 to 23, about half each at half time.
    const uint32_t k = std::min(FloatToU32(255.0f * m_BombTimer / kFuseSeconds), 255u);
    Debug_DrawSphere3d(carrier->m_vPosition.x, carrier->m_vPosition.y, carrier->m_vPosition.z, 4.0f,
                       0xFF000000u | ((255u - k) << 16) | (k << 8));
}

void BombTagPlugin::RequestHUD(int racer) { RequestHudElements(racer, kBombTagHudElements); }
