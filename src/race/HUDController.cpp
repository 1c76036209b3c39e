/*
 * Sets up the race HUD for the current player count and drives its gadget icons, score count-up
 * and mission timer. InitaliseHUD picks the scene names and fetches the sounds; the icon and timer
 * methods hash object paths built from those names, so it has to run before them. ResetHUD goes
 * back to the uninitialised state, in which the sound pointers are null and icon changes are
 * refused. The timer methods share m_bTimeWarning: GetMissionTimeRemaining sets it when the last
 * five seconds begin, and ResetTimeWarning clears it so that the warning can fire again.
 */
#include "race/HUDController.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/StateID.h"
#include "platform/ConsoleArithmetic.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/scenes/SceneManager.h"

namespace {

// Scene and key frames the timer and text messages use.
constexpr uint32_t kMissionOverlayScene = 0x810CADE7;
constexpr uint32_t kMissionOverlayKey = 0x98CF8085;
constexpr uint32_t kKeyOff = 0xB2244A6D;
constexpr uint32_t kKeyOn = 0x02F0B24C;
constexpr uint32_t kWarningKeyA = 0xD1640516;
constexpr uint32_t kWarningKeyB = 0x12ECFAF0;
constexpr uint32_t kBonusText = 0x9A3B2801;
constexpr uint32_t kPenaltyText = 0x51C38138;
constexpr uint32_t kBonusComment = 0x62DE6C3B;
constexpr uint32_t kRevengeGadget = 0xB678E022;

constexpr const char* kGadgetIcons[HUDController::kMaxPlayers] = {"ITEM_IMG", "ITEM_IMG_2P", "ITEM_IMG_3P",
                                                                  "ITEM_IMG_4P"};

// Head textures of the roster's racers, by racer set-up name.
constexpr RacerToHeadHash kRacerToHeadHash[] = {
    {Hash("blaze"), Hash("HEAD_BLAZE")},
    {Hash("marla"), Hash("HEAD_MARLA")},
};

XoAL2_Noise* Sound(uint32_t event) { return XoAudioInterface::GetNoiseFromEventID(event); }

void StartSound(XoAL2_Noise* noise)
{
    if (noise != nullptr)
        noise->Start();
}

void StopIfPlaying(XoAL2_Noise* noise)
{
    if (noise != nullptr && noise->IsPlaying())
        noise->Stop();
}

bool InMission() { return RaceHandler::GetGameType() == kGameType_Mission; }

// Formats a path into a fixed buffer and hashes it; a path that does not fit
// is cut and reported, never overrun.
template <typename... Args>
uint32_t FormatHash(const char* format, Args... args)
{
    char path[HUDController::kPathSize];
    // snprintf returns the length the whole path needed, so 64 or more means only 63 characters
    // were kept. The hash is then taken from the shortened path.
    const int n = std::snprintf(path, sizeof path, format, args...);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        DebugTTYPrint(tty::kGame, "HUD: object path \"%s\" cut to %u bytes\n", path,
                      static_cast<unsigned>(sizeof path - 1));
    return Hash(path);
}

// Copies a scene name into its member, cut (and reported) when too long.
void SetSceneName(char (&dest)[HUDController::kSceneNameSize], const char* name)
{
    if (std::strlen(name) >= sizeof dest)
        DebugTTYPrint(tty::kGame, "HUD: scene name \"%s\" cut to %u bytes\n", name,
                      static_cast<unsigned>(sizeof dest - 1));
    std::snprintf(dest, sizeof dest, "%s", name);
}

} // namespace

HUDController::HUDController() : m_pStringGen(std::make_unique<CSizedStringGen>(static_cast<int32_t>(kTextSize)))
{
    ResetHUD();
}

// Defaulted here because the header only forward-declares CSizedStringGen, and unique_ptr needs
// the complete type to delete it.
HUDController::~HUDController() = default;

Racer* HUDController::RacerInSlot(uint32_t slot)
{
    RaceManager* manager = RaceManager::s_pInstance;
    return manager != nullptr ? manager->GetRacer(slot) : nullptr;
}

bool HUDController::IsSplitScreen() const
{
    // A network race uses the single-view layout even when the player count is above one.
    return BKTCameraManager::ms_uNumPlayers > 1 && RaceHandler::GetGameType() != kGameType_NetworkRace;
}

// The race length is read here, and neither InitaliseHUD nor InitaliseProgressBar reads it again,
// so a changed length needs another reset before the bar is set up. Scores, scene names and the
// player count keep their values until InitaliseHUD.
void HUDController::ResetHUD()
{
    m_bHudInitalised = false;
    m_bProgressBarInitialised = false;
    m_bTimeWarning = false;
    m_bRaceUnderway = false;
    std::memset(m_bStarDisplayed, 0, sizeof m_bStarDisplayed);
    m_fScreenWidth = 1280.0f;
    m_fScreenHeight = 720.0f;
    m_fxOffset = 0.016f;
    m_fyOffset = 0.02f;
    m_fTrackLengthMeters = RaceHandler::GetTotalRaceLength();
    for (float& progress : m_fRacerTrackProgress)
        progress = 0.0f;
    for (PositionMarkers& tick : m_aLapMarkers)
        tick.m_bActive = false;
    m_ftCurrentHumanTrackDist = 0.0f;
    m_ftPreviousHumanTrackDist = 0.0f;
    // The start is huge and the end just above zero, so the range is empty until the progress bar
    // sets both.
    m_ftStartTrackDist = FLT_MAX / 10.0f;
    m_ftEndTrackDist = FLT_MIN * 10.0f;
    m_pEndFlag = nullptr;
    m_bSomeOneFinishedTheRace = false;
    m_pNoiseNewLap = m_pNoiseLastLap = m_pNoiseTimerLow = m_pNoiseTimerCritical = nullptr;
    m_pNoiseTimerOut = m_pNoiseCheckPoint = m_pNoiseStar = nullptr;
}

void HUDController::InitaliseHUD()
{
    m_bHudInitalised = true;
    switch (BKTCameraManager::ms_uNumPlayers) {
    case 1:
        SetSceneName(m_sceneName, "HUD");
        SetSceneName(m_missionSceneName, "MISION_HUD");
        break;
    case 2:
        SetSceneName(m_sceneName, "HUD_2P_SPLIT");
        SetSceneName(m_missionSceneName, "MISSION_HUD_2P_SPLIT");
        break;
    // Counts of 3 and 4 share this layout, as does any other count, including 0.
    default:
        SetSceneName(m_sceneName, "HUD_4P_SPLIT");
        SetSceneName(m_missionSceneName, "MISSION_HUD_4P_SPLIT");
        break;
    }
    // The timer methods use this copy, so they keep to the count the scene names were chosen for.
    m_uNumPlayers = BKTCameraManager::ms_uNumPlayers;
    if (InMission())
        g_scene_manager.SetToKeyframe(kMissionOverlayScene, kMissionOverlayKey, true);
    m_pNoiseNewLap = Sound(0x4AB51112);
    m_pNoiseLastLap = Sound(0x28AD1D27);
    m_pNoiseTimerLow = Sound(0x4A5A2539);
    m_pNoiseTimerCritical = Sound(0xEF43B996);
    m_pNoiseTimerOut = Sound(0x684FBB3C);
    m_pNoiseCheckPoint = Sound(0xE80F8AB9);
    m_pNoiseStar = Sound(0x1F897074);
    // Holds the last second that ticked. 10 lies above every second that can tick, so the first
    // one, normally 9, is heard.
    m_HudTimerLow = 10;
    InitaliseHUDScores();
}

uint32_t HUDController::PathHash(const char* scene, const char* name) const
{
    return FormatHash("%s\\%s", scene, name);
}

void HUDController::SetNewGadgetTexture(uint32_t view, uint32_t textureHash, uint32_t gadgetTypeHash)
{
    // The kMaxPlayers test keeps the index inside kGadgetIcons even if there are more views than
    // icons.
    if (view >= KoCameraManager::ms_uNumViews || view >= kMaxPlayers || textureHash == 0 || !m_bHudInitalised)
        return;
    const bool mission = InMission();
    const char* scene = mission ? m_missionSceneName : m_sceneName;
    // With two views in a mission, view 0 uses ITEM_IMG_1P and view 1 ITEM_IMG_2P; outside
    // missions view 0 is plain ITEM_IMG.
    const char* icon = mission && view == 0 && KoCameraManager::ms_uNumViews > 1 ? "ITEM_IMG_1P" : kGadgetIcons[view];
    uint32_t group = Hash(scene);
    // The revenge gadget's texture is looked up in the group of the racer's own set-up. The view
    // number doubles as the race slot here, and without a racer or set-up the scene's group stays
    // in use.
    if (gadgetTypeHash == kRevengeGadget) {
        if (const Racer* racer = RacerInSlot(view); racer != nullptr)
            if (const RacerSetup* setup = racer->GetRacerSetup(); setup != nullptr)
                group = Hash(setup->m_sIngameTextureObject);
    }
    g_scene_manager.SetNewTexture(PathHash(scene, icon), textureHash, group);
}

void HUDController::InitaliseHUDScores()
{
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        m_uCurrentlyDisplayedScore[i] = m_uCurrentPlayerScore[i] = m_uScoreLastFrame[i] = m_uDeltaScore[i] = 0;
}

void HUDController::UpdateHUDScores()
{
    const uint32_t players = RaceHandler::GetNumRacers() < kMaxPlayers ? RaceHandler::GetNumRacers() : kMaxPlayers;
    for (uint32_t i = 0; i < players; ++i) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(i);
        if (info == nullptr)
            continue;
        m_uScoreLastFrame[i] = m_uCurrentPlayerScore[i];
        m_uCurrentPlayerScore[i] = FloatToS32(info->m_fMissionScore);
        const int32_t target = m_uCurrentPlayerScore[i];
        int32_t& shown = m_uCurrentlyDisplayedScore[i];
        if (target != m_uScoreLastFrame[i]) {
            // The step is fixed when the target changes, so a count takes about 30 calls whatever
            // its size. From 0 to 300 the step is 10; from 0 to 100 it is 3, and call 34 is cut
            // from 102 to 100. Differences below 30 would give a step of 0, so they use 1.
            const int32_t step = std::abs(target - shown) / 30;
            m_uDeltaScore[i] = step > 0 ? step : 1;
        }
        if (shown < target)
            shown = shown + m_uDeltaScore[i] > target ? target : shown + m_uDeltaScore[i];
        else if (shown > target)
            shown = shown - m_uDeltaScore[i] < target ? target : shown - m_uDeltaScore[i];
    }
}

int32_t HUDController::GetCurrentDisplayScore(uint32_t player) const
{
    return player < kMaxPlayers ? m_uCurrentlyDisplayedScore[player] : 0;
}

// Writes the coordinates straight into the object's key-frame state. It moves TIMER alone, not
// TIMER_2P, and does nothing further if the object has no state.
void HUDController::AdjustTimerPosition(float x, float y)
{
    const uint32_t timer = PathHash(m_missionSceneName, "TIMER");
    g_scene_manager.SetOverrideType(timer, 2);
    if (CurrentKeyFrameState* state = g_scene_manager.GetObjectState(timer); state != nullptr) {
        state->KeyframeData.x = x;
        state->KeyframeData.y = y;
    }
}

uint32_t HUDController::PlayerTimerHash(uint32_t player) const
{
    return PathHash(m_missionSceneName, player == 0 ? "TIMER" : "TIMER_2P");
}

// Returns the time in logic ticks, not seconds. Reading it also starts the warning animation and
// the countdown sounds, except while the game is paused.
uint32_t HUDController::GetMissionTimeRemaining()
{
    const uint32_t t = RaceHandler::GetRaceTimeRemaining();
    if (GameTime::IsPaused())
        return t;
    const uint32_t rate = GameTime::GetBaseLogicRate();
    if (!m_bTimeWarning && t < 5 * rate) {
        // Only the two-player layout has a second timer; with three or four players the loop
        // drives the one shared TIMER.
        const uint32_t players = m_uNumPlayers == 2 ? 2 : 1;
        for (uint32_t p = 0; p < players; ++p) {
            const Racer* racer = RacerInSlot(p);
            if (racer == nullptr || !racer->IsFinished())
                g_scene_manager.PlayObjectAnimByHash(PlayerTimerHash(p), kWarningKeyA, kWarningKeyA, kWarningKeyB,
                                                     LINEAR_PLAYBACK, -1, true);
        }
        m_bTimeWarning = true;
    }
    const uint32_t s = rate > 0 ? t / rate : 0;
    if (RaceHandler::GetCurrentState() == STATE_Racing && s < 10) {
        // At a rate of 60, ticks 599 to 300 (seconds 9 to 5) use the low sound and 299 to 21 the
        // critical one. From tick 20 down, the time-out sound plays instead.
        if (!m_bTimeWarning || t > rate / 3) {
            XoAL2_Noise* tick = m_bTimeWarning ? m_pNoiseTimerCritical : m_pNoiseTimerLow;
            // Many calls fall within the same second, so a sound starts only when the second
            // changes.
            if (s != m_HudTimerLow) {
                m_HudTimerLow = s;
                StartSound(tick);
            }
        } else if (m_pNoiseTimerOut != nullptr) {
            m_pNoiseTimerOut->Start();
            // Dropping the pointer makes the sound play once; InitaliseHUD fetches it again.
            m_pNoiseTimerOut = nullptr;
        }
    }
    return t;
}

void HUDController::FormatTimeBonusText(const char* text, int32_t value, char* out, uint32_t size)
{
    if (size == 0)
        return;
    char number[16];
    const int numberLength = std::snprintf(number, sizeof number, "%d", value);
    uint32_t o = 0;
    for (uint32_t i = 0; text != nullptr && text[i] != '\0' && o + 1 < size;) {
        // Each character is read only if the one before it matched, so a brace at the end of the
        // text never leads past the terminator.
        const bool placeholder = text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}';
        if (!placeholder) {
            out[o++] = text[i++];
            continue;
        }
        // With value 15, "+{0}s" becomes "+15s". If `size` is 4 the result is "+15", since one
        // byte is kept for the terminator.
        for (int k = 0; k < numberLength && o + 1 < size; ++k)
            out[o++] = number[k];
        i += 3;
    }
    out[o] = '\0';
}

void HUDController::ResetTimeWarning(bool show, int32_t seconds, const char* suffix)
{
    const char* scene = m_missionSceneName;
    const uint32_t timer = FormatHash("%s\\TIMER%s", scene, suffix);
    if (!show) {
        g_scene_manager.SetToKeyframe(timer, kKeyOff, true);
        return;
    }
    g_scene_manager.SetToKeyframe(timer, kKeyOn, true);
    g_scene_manager.PlayObjectAnimByHash(FormatHash("%s\\TIMER_FLASH%s", scene, suffix), kKeyStart, kKeyEnd, kKeyEnd,
                                         LINEAR_PLAYBACK, -1, false);
    // Zero seconds shows and flashes the timer without any message. The two-argument overload
    // relies on this for racers who have finished.
    if (seconds != 0) {
        const bool bonus = seconds > 0;
        const char* text = g_scene_manager.GetTextString(Hash(scene), bonus ? kBonusText : kPenaltyText);
        // The penalty text receives the size of the change without its sign, so -5 is written as
        // 5.
        FormatTimeBonusText(text, bonus ? seconds : -seconds, reinterpret_cast<char*>(m_pStringGen->m_String),
                            static_cast<uint32_t>(m_pStringGen->maxSize));
        g_scene_manager.ChangeTextObjectString(PathHash(scene, bonus ? "PLUS_TIME" : "MINUS_TIME"), m_pStringGen.get());
        g_scene_manager.PlayObjectAnimByHash(PathHash(scene, bonus ? "PLUS_TIME_GROUP" : "MINUS_TIME_GROUP"),
                                             kKeyStart, kKeyEnd, kKeyEnd, LINEAR_PLAYBACK, -1, false);
        if (bonus)
            CommentaryManager::TriggerHUDComment(kBonusComment, 1000, false);
    }
    m_bTimeWarning = false;
}

void HUDController::ResetTimeWarning(bool show, int32_t seconds)
{
    auto finished = [](uint32_t slot) {
        const Racer* racer = RacerInSlot(slot);
        return racer != nullptr && racer->IsFinished();
    };
    if (m_uNumPlayers <= 2) {
        ResetTimeWarning(show, finished(0) ? 0 : seconds, "");
        if (m_uNumPlayers == 2)
            ResetTimeWarning(show, finished(1) ? 0 : seconds, "_2P");
    } else {
        // Three or more players share one timer, so a single finished racer suppresses the message
        // for all of them.
        bool anyFinished = false;
        for (uint32_t p = 0; p < m_uNumPlayers && p < kMaxPlayers; ++p)
            anyFinished = anyFinished || finished(p);
        ResetTimeWarning(show, anyFinished ? 0 : seconds, "");
    }
    // The other overload returns early when hiding the timer and leaves the flag set, so it is
    // cleared here for both cases.
    m_bTimeWarning = false;
}

void HUDController::StopAudio()
{
    StopIfPlaying(m_pNoiseTimerLow);
    StopIfPlaying(m_pNoiseTimerCritical);
}

void HUDController::UpdateHUD() { RaceHandler::GetRaceMission().UpdateMissionHUD(); }

void HUDController::GetScreenPosition(KoCamera* camera, const KoVector3& position, float& x, float& y,
                                      uint32_t& flags)
{
    constexpr float kCorner = 0.707f;
    // Height is dropped so that only the heading counts. A vector of almost no length is left
    // unnormalised, which avoids dividing by zero; a target exactly above the camera gives s = w =
    // 0 and is placed like one straight ahead.
    auto normalised = [](KoVector3 v) {
        v.y = 0.0f;
        if (v.GetLengthSquared().v > 1e-7f)
            v.Normalise();
        return v;
    };
    camera->BringUpToDate();
    const KoVector3 forward = normalised(camera->GetForwards());
    const KoVector3 side = normalised(forward.CrossProduct(KoVector3(0.0f, 1.0f, 0.0f)));
    const KoVector3 toTarget = normalised(position - camera->GetPosition());
    const float s = toTarget.DotProduct(side).v;
    const float w = toTarget.DotProduct(forward).v;
    // Falls from 1 at |s| = 0.707 (45 degrees off the view axis) to 0 at |s| = 1. Both branches
    // therefore meet at the corners and the pointer does not jump.
    const float edge = (1.0f - std::fabs(s)) / (1.0f - kCorner);
    uint32_t flag = 0;
    if (std::fabs(s) > kCorner) {
        x = w >= 0.0f ? edge : -edge;
        y = s > 0.0f ? -1.0f : 1.0f;
        if (s <= 0.0f)
            flag = 8;
    } else {
        // Straight ahead, s = 0 and w = 1 end as x = 1, y = 0.5 with flag 2. Straight behind ends
        // as x = 0, y = 0.5 with no flag.
        x = w >= 0.0f ? 1.0f : -1.0f;
        y = -s / kCorner;
        if (w >= 0.0f)
            flag = 2;
    }
    x = 0.5f * (1.0f + x);
    y = 0.5f * (1.0f + y);
    // Bits already in `flags` survive, so a caller that wants only this result has to clear it
    // first.
    flags |= flag;
}

uint32_t HUDController::GetRacerHeadTextureHash(const Racer* racer)
{
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    if (setup == nullptr)
        return 0;
    for (const RacerToHeadHash& row : kRacerToHeadHash)
        if (row.uRacerHash == setup->m_uUniqueObjectNameHash)
            return row.uHeadHash;
    // Racers that are not in the table get 0, the same as a missing racer or set-up.
    return 0;
}

void HUDController::SetCharacterHeadTexture(uint32_t objectHash, const Racer* racer)
{
    g_scene_manager.SetNewTexture(objectHash, GetRacerHeadTextureHash(racer), Hash("HUD"));
}
