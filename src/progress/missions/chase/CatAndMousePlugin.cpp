/*
 * Keeps one table entry per racer with its role, and drives the cat through waiting, parked and
 * running. InitState draws the cat and builds the table, and UpdateState steps the start sequence
 * for whichever racer is the cat. UpdateRacerType swaps two entries on contact and then blocks
 * further contacts for a while; UpdateScore pays mice and leaves the cat's score alone. The
 * mission's focus racer follows the cat through each swap.
 */
#include "progress/missions/chase/CatAndMousePlugin.h"

#include <strings.h>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

// Splits the three seconds of parking in half: READY shows while more than 1.5 seconds remain,
// STEADY after that.
constexpr float kCatMouseReadySeconds = 1.5f;
constexpr float kCatScale = 1.0f;
constexpr float kMouseScale = 0.5f;

enum class CatMouseWish { Chance, Cat, Mouse };

// The role the player asks for: rule word 1, "Cat" or "Mouse" in any case.
CatMouseWish CatMouseWished(const Mission& mission)
{
    MissionRule* rule = MissionKind::RuleOfType(mission, kScoreType_CatAndMouse);
    // A mission without the rule, a missing word and an unknown word all end up as Chance.
    const char* word = rule != nullptr ? rule->GetBlindDataValue(1) : nullptr;
    if (word != nullptr && strcasecmp(word, "Cat") == 0)
        return CatMouseWish::Cat;
    if (word != nullptr && strcasecmp(word, "Mouse") == 0)
        return CatMouseWish::Mouse;
    return CatMouseWish::Chance;
}

void CatMouseNotice(const Racer& racer, const char* text, uint32_t duration)
{
    // The first argument picks the view, so the notice appears for this racer alone.
    RequestMissionInstruction(racer.m_uRacerID, Hash(text), duration, 0xFFFFFFFFu, true);
}

} // namespace

Item* CatAndMousePlugin::LayCheese(float distance)
{
    Mission* mission = Mission::Get();
    Item* cheese = mission != nullptr ? mission->AddItemAtTrackPosition(Hash("Cheese"), distance, true,
                                                                        Hash("item.Forest"), Hash("MISSION_cheese"),
                                                                        KoVector3(0.0f, 0.0f, 0.0f), true)
                                      : nullptr;
    // Null without a mission as well as when the item can't be made, and it is passed on to the
    // caller as it is.
    if (cheese != nullptr)
        MissionKind::HoldRespawnUntilActivated(*cheese);
    return cheese;
}

void CatAndMousePlugin::InitState()
{
    eType = eCatAndMouse_Plugin;
    Mission* mission = Mission::Get();
    // A table already built is kept along with its cat; a new draw needs DestructState to free it
    // first.
    if (lpCatMouseData != nullptr || mission == nullptr)
        return;
    const uint32_t n = RaceHandler::GetNumRacers();
    const CatMouseWish wish = CatMouseWished(*mission);
    // Without racers the cat index is 0, which avoids a remainder by zero.
    uint32_t cat = n > 0 ? RandGame.getRandMT_uint32_t() % n : 0;
    // A wish needs at least two racers: with one, the redraw below for a player who wants to be a
    // mouse could never find another index.
    if (wish != CatMouseWish::Chance && n > 1) {
        for (uint32_t i = 0; i < n; ++i) {
            const Racer* racer = MissionKind::RacerOfId(i);
            if (racer == nullptr || !racer->IsControlType_Human())
                continue;
            // The first human found decides. For Mouse the draw repeats until it misses that
            // racer: with four racers and the human at 0, draws of 0, 0, 3 make racer 3 the cat.
            if (wish == CatMouseWish::Cat)
                cat = i;
            else
                while (cat == i)
                    cat = RandGame.getRandMT_uint32_t() % n;
            break;
        }
    }
    mission->lpFocusRacer = MissionKind::RacerOfId(cat);
    iCatMouseDataSize = static_cast<int>(MissionKind::NumActiveRacers());
    lpCatMouseData = std::make_unique<CatMouseData[]>(static_cast<size_t>(iCatMouseDataSize));
    // An ID without a racer keeps its default entry, with a null racer and no role, and the loops
    // elsewhere pass over it.
    for (int i = 0; i < iCatMouseDataSize; ++i)
        if (Racer* racer = MissionKind::RacerOfId(static_cast<uint32_t>(i))) {
            const bool isCat = static_cast<uint32_t>(i) == cat;
            lpCatMouseData[i] = {racer, isCat ? eCMRacerType_Cat : eCMRacerType_Mouse, isCat ? kCatScale : kMouseScale};
        }
    eCurrentCatState = eCatState_None;
}

// Blanks the entries but keeps the array and its size. UpdateState then finds no cat, and lookups
// find no racer.
void CatAndMousePlugin::ResetState()
{
    for (int i = 0; i < iCatMouseDataSize; ++i) {
        lpCatMouseData[i].lpRacer = nullptr;
        lpCatMouseData[i].eRacerType = eCMRacerType_None;
    }
}

void CatAndMousePlugin::DestructState() { lpCatMouseData.reset(); }

// A null racer is turned away first; otherwise it would match a blank entry, whose racer is null
// too.
CatAndMousePlugin::CatMouseData* CatAndMousePlugin::Entry(const Racer* racer) const
{
    for (int i = 0; racer != nullptr && i < iCatMouseDataSize; ++i)
        if (lpCatMouseData[i].lpRacer == racer)
            return &lpCatMouseData[i];
    return nullptr;
}

void CatAndMousePlugin::UpdateState()
{
    if (m_TagLockoutTimer > 0.0f)
        m_TagLockoutTimer -= GameTime::ms_fLogicTime.v;
    for (int i = 0; i < iCatMouseDataSize; ++i)
        if (lpCatMouseData[i].lpRacer != nullptr && lpCatMouseData[i].eRacerType == eCMRacerType_Cat)
            UpdateCat(*lpCatMouseData[i].lpRacer);
}

// The state and timer belong to the mission, not to one racer: if the roles swap during parking,
// the new cat takes over the countdown where it stands.
void CatAndMousePlugin::UpdateCat(Racer& cat)
{
    Mission* mission = Mission::Get();
    switch (eCurrentCatState) {
    case eCatState_None:
        // The cat is parked when racing begins, so its three seconds don't run out during the
        // start.
        if (RaceHandler::GetIsRacing() && mission != nullptr) {
            mission->bParkCar(&cat);
            eCurrentCatState = eCatState_Parked;
            m_fCatTimer = kCatParkSeconds;
        }
        break;
    case eCatState_Parked:
        if (m_fCatTimer > 0.0f) {
            m_fCatTimer -= GameTime::ms_fLogicTime.v;
            // Asked for again in each step with a duration of just 2, so the text goes soon after
            // the requests stop. From 3.0 down to just above 1.5 it reads READY, then STEADY.
            if (cat.IsControlType_Human())
                CatMouseNotice(cat, m_fCatTimer > kCatMouseReadySeconds ? "READY" : "STEADY", 2);
        } else {
            if (mission != nullptr)
                mission->ResumeRacer(&cat);
            if (cat.IsControlType_Human())
                CatMouseNotice(cat, "GO", 120);
            m_fCatTimer = 0.0f;
            eCurrentCatState = eCatState_Running;
        }
        break;
    case eCatState_Running: break;
    }
}

// The result tells whether the racer has an entry, not whether points were added: the cat gets
// true and no points.
bool CatAndMousePlugin::UpdateScore(Racer* racer, float value)
{
    const CatMouseData* entry = Entry(racer);
    if (entry == nullptr)
        return false;
    const Mission* mission = Mission::Get();
    MissionRule* rule = mission != nullptr ? MissionKind::RuleOfType(*mission, kScoreType_CatAndMouse) : nullptr;
    if (entry->eRacerType == eCMRacerType_Mouse && rule != nullptr)
        rule->SetScore(racer, rule->fGetScore(racer) + value);
    return true;
}

void CatAndMousePlugin::UpdateRacerType(Racer* a, Racer* b)
{
    // Two racers usually stay in contact for several steps; without the lockout they would swap
    // back and forth in each of them.
    if (m_TagLockoutTimer > 0.0f || a == nullptr || b == nullptr)
        return;
    CatMouseData* mouse = nullptr;
    CatMouseData* cat = nullptr;
    // Sorts the two by role, so the order of `a` and `b` doesn't matter. Two mice, or a racer
    // without an entry, leave at least one pointer null.
    for (int i = 0; i < iCatMouseDataSize; ++i) {
        CatMouseData& entry = lpCatMouseData[i];
        if (entry.lpRacer != a && entry.lpRacer != b)
            continue;
        if (entry.eRacerType == eCMRacerType_Mouse)
            mouse = &entry;
        else if (entry.eRacerType == eCMRacerType_Cat)
            cat = &entry;
    }
    Mission* mission = Mission::Get();
    if (cat != nullptr && mouse != nullptr) {
        *mouse = {mouse->lpRacer, eCMRacerType_Cat, kCatScale};
        // `mouse` and `cat` still name the old roles here: the entry behind `mouse` now holds the
        // new cat.
        if (mission != nullptr)
            mission->lpFocusRacer = mouse->lpRacer;
        if (mouse->lpRacer->IsControlType_Human())
            CatMouseNotice(*mouse->lpRacer, "PLAYER_HIT_BY_CAT", 120);
        *cat = {cat->lpRacer, eCMRacerType_Mouse, kMouseScale};
        // The countdown will release whoever is the cat when it ends, so the old cat has to be
        // released here or it would stay parked.
        if (eCurrentCatState == eCatState_Parked && mission != nullptr)
            mission->ResumeRacer(cat->lpRacer);
        if (cat->lpRacer->IsControlType_Human())
            CatMouseNotice(*cat->lpRacer, "PLAYER_HIT_MOUSE", 120);
    } else {
        for (Racer* racer : {a, b})
            if (racer->IsControlType_Human())
                CatMouseNotice(*racer, "PLAYER_HIT", 120);
    }
    // Starts after a contact without a swap too: two mice bumping hold off the next contact for
    // 1.5 seconds.
    m_TagLockoutTimer = kTagLockout;
}

CatAndMousePlugin::eCMRacerType CatAndMousePlugin::GetRacerType(const Racer* racer) const
{
    const CatMouseData* entry = Entry(racer);
    return entry != nullptr ? entry->eRacerType : eCMRacerType_None;
}

void CatAndMousePlugin::DebugRender(int, int)
{
    for (int i = 0; i < iCatMouseDataSize; ++i) {
        const CatMouseData& entry = lpCatMouseData[i];
        // Blank entries have no racer to read a position from.
        if (entry.lpRacer == nullptr || entry.eRacerType == eCMRacerType_None)
            continue;
        const KoVector3& at = entry.lpRacer->m_vPosition;
        Debug_DrawSphere3d(at.x, at.y, at.z, 4.0f, entry.eRacerType == eCMRacerType_Mouse ? 0xFF0000FFu : 0x0000FFFFu);
    }
}
