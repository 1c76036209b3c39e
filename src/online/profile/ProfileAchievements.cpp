/*
 * Collects awards in memory and carries them to the front end and the save game, one state per
 * Update. Idle clears the flags, reading waits for the save game, and active looks for achieved
 * entries not yet marked written; finding one leads through achieving and writing back to active.
 * m_uProfile remembers whose record the flags hold, so ProfileChanged can still credit the former
 * profile after the current licence has moved on.
 */
#include "online/profile/ProfileAchievements.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "platform/DebugChannels.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

static_assert(ProfileAchievements::kAchievements == GameProgressDataStuct::kAchievements);

bool ProfileAchievements::AwardAchievement(unsigned long index, const char* text)
{
    if (index >= kAchievements)
        return false;
    // Only the pointer is stored, so the text must outlive its use here. A repeated award replaces
    // the text but returns false.
    m_pszAchievedString[index] = text;
    const bool fresh = m_bAchieved[index] == 0;
    m_bAchieved[index] = 1;
    return fresh;
}

void ProfileAchievements::TakeOverSaveGame()
{
    SaveGameManager::TransferAchievementsFromSaveGame(m_bAchieved, m_bWritten);
    m_uProfile = g_SaveData.m_uCurrentLicence;
    m_eState = STATE_ACTIVE;
}

void ProfileAchievements::ProfileChanged()
{
    // In the idle and reading states the flags have not been taken over from any profile, so there
    // is nobody to credit. The copy only sets entries and never clears one already earned.
    if (m_eState != STATE_IDLE && m_eState != STATE_READING && m_uProfile < SaveData::kLicences) {
        GameProgressDataStuct& earned = g_SaveData.m_GameProgressSaveData[m_uProfile].m_GameProgressSaveData;
        for (uint32_t i = 0; i < kAchievements; ++i)
            if (m_bAchieved[i] != 0)
                earned.bAchievementComplete[i] = 1;
    }
    ClearAchievedWrittenFlags();
    m_eState = STATE_READING;
    // With the save game already loaded, the new profile is active at once instead of waiting for
    // an Update.
    if (m_bSaveGameLoaded)
        TakeOverSaveGame();
}

void ProfileAchievements::ClearAchievedWrittenFlags()
{
    std::memset(m_bAchieved, 0, sizeof m_bAchieved);
    std::memset(m_bWritten, 0, sizeof m_bWritten);
    std::memset(m_pszAchievedString, 0, sizeof m_pszAchievedString);
}

// The front-end scripts show the "challenge complete" dialog for it.
void ProfileAchievements::Announce(uint32_t index)
{
    VrnScriptVM::VMValue array;
    if (VrnScriptVMArrayTypeHandler::CreateArray(&array, 1)) {
        VrnScriptVM::VMValue value;
        value = static_cast<int>(index);
        VrnScriptVMArrayTypeHandler::Set(array, 0, value);
    }
    // If the array could not be created, the message is still posted, but without the index.
    FEMessagePort::Post(Hash("Achievements"), Hash("dialogs"), Hash("CHALLENGE_COMPLETE"), array);
}

void ProfileAchievements::Update()
{
    switch (m_eState) {
    case STATE_IDLE:
        ClearAchievedWrittenFlags();
        m_eState = STATE_READING;
        break;
    case STATE_READING:
        if (m_bSaveGameLoaded)
            TakeOverSaveGame();
        break;
    case STATE_ACTIVE:
        // The loop does not stop at the first find. If 3 and 7 are both new, both are announced in
        // this update, m_uAchievementIndex ends as 7, and a single pass through the writing state
        // follows.
        for (uint32_t i = 0; i < kAchievements; ++i) {
            if (m_bAchieved[i] != 1 || m_bWritten[i] != 0)
                continue;
            Announce(i);
            m_uAchievementIndex = i;
            m_bWritten[i] = 1;
            m_eState = STATE_ACHIEVING;
        }
        break;
    case STATE_ACHIEVING:
        DebugTTYPrint(tty::kGame, "Awarded Achievement <%d>\n", static_cast<int>(m_uAchievementIndex));
        m_eState = STATE_WRITING;
        break;
    case STATE_WRITING:
        SaveGameManager::TransferAchievementsToSaveGame(m_bAchieved, m_bWritten);
        m_eState = STATE_ACTIVE;
        break;
    }
}
