/*
 * Turns special-move take-outs into an achievement, in a rival mode and an all-drivers mode.
 * SetupRace settles driver and rival for the race, and HandleNotification judges take-outs by
 * those stored answers, so set-up has to come first. In all-drivers mode the tally sits in the
 * save data, where GetProgress reads it.
 */
#include "progress/achievements/combat/AchievementValtor.h"

#include "foundation/VornHash.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "race/RivalManager.h"
#include "racer/Racer.h"

namespace {

const uint32_t s_uAny = Hash("<Empty>");

} // namespace

AchievementValtor::AchievementValtor(eValtorAchievementType type, uint32_t racerHash, uint32_t altRacerHash)
    : m_eType(type), m_uRacerHash(racerHash), m_uAltRacerHash(altRacerHash)
{
}

void AchievementValtor::SetupRace()
{
    // Reset clears just the triggered flag, so both paths below must set m_bCorrectRacer again.
    Reset();
    if (m_eType == eVAT_All) {
        m_bCorrectRacer = true;
        return;
    }
    m_bCorrectRacer = IsCorrectRaceSetup(m_uRacerHash, s_uAny) ||
        (m_uAltRacerHash != s_uAny && IsCorrectRaceSetup(m_uAltRacerHash, s_uAny));
    // The rival is the one of the driver actually driven: with the
    // alternative driver, or "<Empty>", the row's driver is not mine.
    m_uRivalHash = m_bCorrectRacer ? RivalManager::hGetRival(SetupHashOf(GetRacerForThisAchievement())) : 0;
}

bool AchievementValtor::HandleNotification(eAchievementTypes type, void* attacker, void* victim, void*)
{
    if (type != eZentrixTakeout || !m_bCorrectRacer || !IsMine(attacker))
        return false;
    if (m_eType == eVAT_All) {
        SaveGameManager* facade = SaveGameManager::s_pInstance;
        if (facade != nullptr && facade->UpdateRacerZentrixMoveUsed(SetupHashOf(static_cast<Racer*>(attacker))))
            m_bAchievementTriggered = true;
    } else if (m_uRivalHash != 0 && SetupHashOf(static_cast<Racer*>(victim)) == m_uRivalHash) {
        // The flag holds until Reset, so a later take-out by my racer returns true again, whoever
        // the victim is.
        m_bAchievementTriggered = true;
    }
    return m_bAchievementTriggered;
}

bool AchievementValtor::GetProgress(AchievementProgress* progress)
{
    return Progress(progress, g_SaveData.GetCurrentLicence().GetLicenceNumRacerZentrixMovesUsed(),
                    Licence::GetNumRacers());
}
