/*
 * Owns the achievements, builds them from the sheet and decides when each is asked whether it is
 * complete. Completion is found in three ways: an achievement answers true to a notification, it
 * is polled on each step of a running race, or it is polled at the race's end. All three lead to
 * Award, which only calls the hook; whether something is already completed is read back from the
 * current licence's save data. An achievement's slot ties everything together: it indexes the
 * array, the display text and the saved progress bytes. Setup has to run before there is anything
 * to notify or poll.
 */
#include "progress/achievements/AchievementManager.h"

#include <cstdio>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "progress/AchievementProgress.h"
#include "progress/SaveData.h"
#include "progress/achievements/Achievement.h"
#include "progress/achievements/AchievementKinds.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "resources/formats/ExcelData.h"

AchievementManager g_achievementManager;

namespace {

// Looks up the current licence on each call, so a change of licence takes effect at once. The
// result is indexed by achievement slot and a byte other than 0 means completed.
const uint8_t* CurrentProgressBytes()
{
    return reinterpret_cast<const uint8_t*>(
        g_SaveData.m_GameProgressSaveData[g_SaveData.m_uCurrentLicence].m_GameProgressSaveData.bAchievementComplete);
}

} // namespace

AchievementManager::~AchievementManager() { Clear(); }

// Deletes the held achievements, so pointers handed out earlier are dead afterwards. The count is
// zeroed last because it bounds the loop.
void AchievementManager::Clear()
{
    for (uint32_t i = 0; i < m_iNumAchievements; ++i) {
        delete m_pAchievementArray[i];
        m_pAchievementArray[i] = nullptr;
        m_szDisplayText[i][0] = '\0';
    }
    m_iNumAchievements = 0;
}

void AchievementManager::Setup(const ExcelData& table)
{
    // Comes before the sheet is looked up, so a table without an "Achievements" sheet leaves the
    // manager empty, not with the old set.
    Clear();
    const Worksheet* sheet = table.GetWorksheet("Achievements");
    if (sheet == nullptr)
        return;
    // In this format a Column object stands for one row of the sheet, so num_columns is the number
    // of rows.
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        const Column& row = *sheet->Columns()[i].get();
        Achievement* achievement = CreateAchievementOfKind(row);
        // A skipped row uses no slot, so slots follow the achievements built, not the sheet: if
        // the second of three rows fails, the third gets slot 1.
        if (achievement == nullptr)
            continue;
        const char* name = row.GetString("NameHash", "");
        achievement->m_uNameHash = Hash(name);
        achievement->m_uDescriptionHash = Hash(row.GetString("DescriptionHash", ""));
        // A row without this variable reads as "<Empty>" and keeps the general description set
        // above; other text replaces it.
        const char* wiiDescription = row.GetString("DescriptionHashWii", "<Empty>");
        if (Hash(wiiDescription) != Hash("<Empty>"))
            achievement->m_uDescriptionHash = Hash(wiiDescription);
        achievement->m_uIconHash = Hash(row.GetString("IconHash", ""));
        achievement->m_bHidden = row.GetInt("Hidden", 0) == 1;
        // Must be the last step: with all slots taken the achievement is deleted inside, so it may
        // not be touched after this call.
        AddAchievement(achievement, name);
    }
}

// Takes ownership in both outcomes. The text has room for 127 characters and its fixed start uses
// 29, so a title longer than 98 characters is cut.
uint32_t AchievementManager::AddAchievement(Achievement* achievement, const char* title)
{
    if (m_iNumAchievements == kMaxAchievements) {
        delete achievement;
        return kMaxAchievements;
    }
    const uint32_t slot = m_iNumAchievements++;
    // At and IsAchievementComplete rely on this index being the achievement's own place in the
    // array.
    achievement->m_uMappingIndex = slot;
    achievement->m_uUserIndex = 0;
    m_pAchievementArray[slot] = achievement;
    // The last slot's text stays empty.
    if (slot + 1 < kMaxAchievements)
        std::snprintf(m_szDisplayText[slot], kDisplayTextSize, "Well Done - You've completed %s", title);
    return slot;
}

// Const for callers, but it may fill the mutable m_TickRacer. Outside a tick nothing is stored and
// each call searches again.
Racer* AchievementManager::GetRacerForAchievement(uint32_t user) const
{
    if (m_TickRacer.kept && m_TickRacer.user == user)
        return m_TickRacer.racer;
    Racer* racer = FindRacer(user);
    // A null result is stored too, which is why kept is a flag of its own: with no local racer the
    // search still runs only once for that user.
    if (m_bTicking)
        m_TickRacer = {user, racer, true};
    return racer;
}

Racer* AchievementManager::FindRacer(uint32_t user)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return nullptr;
    for (uint32_t id = 0; id < race->GetNumActiveRacers(); ++id) {
        Racer* racer = race->GetRacer(id);
        // The order matters: the racer and its control are each tested for null before they are
        // read. If two racers matched, the lower id would be returned.
        if (racer != nullptr && racer->IsControlType_Human() && !racer->IsControlType_Remote() &&
            racer->m_pControl != nullptr && racer->m_pControl->m_ControlData.m_uiPadNum == user)
            return racer;
    }
    return nullptr;
}

void AchievementManager::SetupRace()
{
    for (uint32_t i = 0; i < m_iNumAchievements; ++i)
        m_pAchievementArray[i]->SetupRace();
}

// A ticking achievement is awarded again on every step it stays complete:
// only the award that sets its flag is said.
void AchievementManager::Award(const Achievement& achievement) const
{
    // The hook is called for repeated awards too, and its answer only decides whether the line is
    // printed. Without a hook an award has no effect.
    if (ms_pfnAward != nullptr && ms_pfnAward(achievement.m_uMappingIndex, GetDisplayText(achievement.m_uMappingIndex)))
        DebugTTYPrint(tty::kGame, "Achievement awarded: %u\n", achievement.m_uMappingIndex);
}

// Goes to each achievement in slot order, disabled ones included. The three data pointers pass
// through unread, so sender and receiver must agree on what they carry for each type.
void AchievementManager::AchievementNotification(eAchievementTypes type, void* data1, void* data2, void* data3)
{
    for (uint32_t i = 0; i < m_iNumAchievements; ++i) {
        Achievement& achievement = *m_pAchievementArray[i];
        if (achievement.HandleNotification(type, data1, data2, data3))
            Award(achievement);
    }
}

// Every user on this console is a primary user, so each achievement is
// checked for user 0 whatever its secondary-player answer.
void AchievementManager::UpdateDuringRaceAchievements()
{
    if (!Achievement::IsRacing())
        return;
    // Every ticking achievement asks for its racer, and asking them changes
    // no racer's control or pad: the racer is found once a tick, and
    // forgotten after an award, whose hook reaches outside the achievements.
    m_bTicking = true;
    for (uint32_t i = 0; i < m_iNumAchievements; ++i) {
        Achievement& achievement = *m_pAchievementArray[i];
        // IsAchievementComplete comes last because it may change state, as
        // AchievementZentrixWinner does; achievements that are disabled or do not tick are not
        // asked.
        if (!achievement.m_bDisabled &&
            achievement.DoesAchievementRequireTickDuringRace() && achievement.IsAchievementComplete()) {
            // Makes the next lookup search the racers again.
            m_TickRacer.kept = false;
            Award(achievement);
        }
    }
    // Both flags are cleared so that no racer pointer is reused in a later step, when that racer
    // may be gone.
    m_bTicking = false;
    m_TickRacer.kept = false;
}

void AchievementManager::UpdateRaceEndAchievements()
{
    // Holds the achievement put off until the others have been awarded, so that one which depends
    // on their results can count awards made in this same pass. There is room for one: if two
    // asked to be last, only the one in the higher slot would be evaluated.
    Achievement* last = nullptr;
    for (uint32_t i = 0; i < m_iNumAchievements; ++i) {
        Achievement& achievement = *m_pAchievementArray[i];
        if (achievement.EvaluateLast())
            last = &achievement;
        else if (!achievement.m_bDisabled && achievement.IsAchievementComplete())
            Award(achievement);
    }
    if (last != nullptr && last->IsAchievementComplete())
        Award(*last);
}

// AddAchievement gives each achievement user 0, so another user number matches none of them unless
// the field is changed later. The hook is called for whichever user is passed.
void AchievementManager::ResetAchievements(uint32_t user)
{
    for (uint32_t i = 0; i < m_iNumAchievements; ++i)
        if (m_pAchievementArray[i]->m_uUserIndex == user)
            m_pAchievementArray[i]->Reset();
    if (ms_pfnProfileReset != nullptr)
        ms_pfnProfileReset(user);
}

const Achievement* AchievementManager::At(uint32_t index) const
{
    return index < m_iNumAchievements ? m_pAchievementArray[index] : nullptr;
}

bool AchievementManager::IsAchievementComplete(const Achievement* achievement) const
{
    // The second test rejects an achievement that does not hold the slot it names. One that was
    // never added still has index 0 and would otherwise report slot 0's result as its own.
    if (achievement == nullptr || At(achievement->m_uMappingIndex) != achievement)
        return false;
    return CurrentProgressBytes()[achievement->m_uMappingIndex] != 0;
}

// An index outside the held slots gives 0, as in the two lookups below, so menus can ask without
// checking the count first.
uint32_t AchievementManager::GetAchievementNameHash(uint32_t index) const
{
    const Achievement* achievement = At(index);
    return achievement != nullptr ? achievement->m_uNameHash : 0;
}

uint32_t AchievementManager::GetAchievementDescriptionHash(uint32_t index) const
{
    const Achievement* achievement = At(index);
    return achievement != nullptr ? achievement->m_uDescriptionHash : 0;
}

uint32_t AchievementManager::GetAchievementIconHash(uint32_t index) const
{
    const Achievement* achievement = At(index);
    return achievement != nullptr ? achievement->m_uIconHash : 0;
}

bool AchievementManager::GetAchievementHidden(uint32_t index) const
{
    const Achievement* achievement = At(index);
    return achievement != nullptr && achievement->m_bHidden;
}

bool AchievementManager::GetAchievementProgress(uint32_t index, AchievementProgress* progress) const
{
    if (progress == nullptr || index >= m_iNumAchievements)
        return false;
    Achievement& achievement = *m_pAchievementArray[index];
    // Set before the branch, so it is filled for counted achievements as well as for done-or-not
    // ones.
    progress->m_bDisabled = achievement.m_bDisabled;
    if (!achievement.IsBoolean())
        return achievement.GetProgress(progress);
    // A done-or-not achievement is shown as 0 of 1 or 1 of 1, taken from the saved flag and not
    // from a fresh check of its rule.
    progress->m_iTotal = 1;
    progress->m_iNumComplete = IsAchievementComplete(&achievement) ? 1 : 0;
    return true;
}

// Overwrites both counts but leaves m_bDisabled as it was. Unlike GetAchievementProgress it does
// not test progress for null.
void AchievementManager::GetOverallProgress(const Achievement* excluded, AchievementProgress* progress) const
{
    progress->m_iTotal = 0;
    progress->m_iNumComplete = 0;
    for (uint32_t i = 0; i < m_iNumAchievements; ++i) {
        const Achievement* achievement = m_pAchievementArray[i];
        // Skipped achievements enter neither count: of 10, with one excluded and two disabled, the
        // total is 7.
        if (achievement == excluded || achievement->m_bDisabled)
            continue;
        ++progress->m_iTotal;
        if (IsAchievementComplete(achievement))
            ++progress->m_iNumComplete;
    }
}

// Reads saved flags, so an achievement counts only once the profile records it. Disabled ones are
// looked at too, the search stops at the first one missing, and with no others the answer is true.
bool AchievementManager::AreAllAchievementsButMeComplete(const Achievement* me) const
{
    for (uint32_t i = 0; i < m_iNumAchievements; ++i)
        if (m_pAchievementArray[i] != me && !IsAchievementComplete(m_pAchievementArray[i]))
            return false;
    return true;
}

const char* AchievementManager::GetDisplayText(uint32_t slot) const
{
    // Checked against the capacity, not the number held: an unused slot gives its empty text, and
    // a larger number gives "".
    return slot < kMaxAchievements ? m_szDisplayText[slot] : "";
}
