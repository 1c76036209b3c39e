/*
 * Records a racer's position, orientation and animation into fixed-rate sample streams and drives
 * a ghost racer from such a recording. A source fills its current-lap buffer in Update, copies it
 * over the best lap when a time is beaten, and lends that best lap to a paired ghost. Other ghosts
 * decode a clip into their own buffer, either in Init or through LoadData and then PostLoadData.
 * Pose and animation replay both go through ReplayedLap and GetPlaybackTimes, so they share one
 * clock. Saving needs CompressGameClip before RequestSaveData.
 */
#include "race/GhostData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "framework/Settings.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"

namespace {

constexpr uint32_t kMaxTicks = sGhostCarData::kMaxTicks;

// A name that goes into a path: no separators, no "..".
bool IsGhostBaseName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
           std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

// The circuit's entry in the script setting "track_list" (an array of track
// set-up names); null when it has none, or none fit for a path.
const char* TrackListName(uint32_t circuitHash)
{
    const VrnScriptVM::VMValue& list = g_GameSettings.Get(Hash("track_list"));
    if (list.m_type != SCVT_SARRAY)
        return nullptr;
    const int size = VrnScriptVMArrayTypeHandler::GetSize(list);
    for (int i = 0; i < size; ++i) {
        const VrnScriptVM::VMValue& entry = *VrnScriptVMArrayTypeHandler::Get(list, i);
        // Entries that are not strings are passed over and the search goes on.
        if (entry.m_type != SCVT_STRING && entry.m_type != SCVT_CONSTSTRING)
            continue;
        const char* name = entry.AsString();
        // The first entry with the right hash decides: if its name does not fit a path the result
        // is null, and later entries are not tried.
        if (name != nullptr && Hash(name) == circuitHash)
            return IsGhostBaseName(name) ? name : nullptr;
    }
    return nullptr;
}

// snprintf that leaves an empty name, and says so, when the result is cut.
template <typename... Args>
bool FormatName(char* out, uint32_t size, const char* format, Args... args)
{
    const int written = std::snprintf(out, size, format, args...);
    // snprintf returns the length it wanted to write without the terminator, so a result equal to
    // the size is already cut: 10 characters do not fit in 10 bytes.
    if (written < 0 || static_cast<uint32_t>(written) >= size) {
        if (size != 0)
            out[0] = '\0';
        return false;
    }
    return true;
}

uint32_t SetupHash(const Racer* racer)
{
    // The same hash stamps new recordings and checks decoded ones, with 0 standing for no racer or
    // no set-up.
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    return setup != nullptr ? setup->m_uUniqueObjectNameHash : 0;
}

// The last sample index a replay of `end` ticks may show in a stream of
// `rate`: below both the recording's end and the stream's room.
uint32_t LastIndex(uint32_t end, uint32_t rate)
{
    // With 100 ticks at one sample every 4, there are 25 whole samples and the last index is 24. A
    // recording shorter than one sample gives index 0 instead of wrapping below zero.
    const uint32_t limit = std::min(kMaxTicks / rate, end / rate);
    return limit != 0 ? limit - 1 : 0;
}

} // namespace

// --- life cycle ------------------------------------------------------------------

uint32_t GhostData::CircuitHash()
{
    const Circuit* circuit = RaceHandlerServices::Get().GetCircuit();
    const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    return track != nullptr ? track->m_uUniqueObjectNameHash : 0;
}

// Made on first use and owned here: slot 0 is the lap being driven, slot 1 the best or decoded
// lap. Only newly made buffers are stamped, so callers reusing them must refresh the headers
// themselves.
sGhostData* GhostData::Buffers()
{
    if (m_pBuffers == nullptr) {
        m_pBuffers = std::make_unique<sGhostData[]>(2);
        for (uint32_t i = 0; i < 2; ++i)
            m_pBuffers[i].header.SetFresh(CircuitHash(), SetupHash(m_pMyRacer));
    }
    return m_pBuffers.get();
}

void GhostData::Allocate(bool force)
{
    // A lap already in use is left alone, so repeated calls do not wipe a recording. Types other
    // than a source get buffers here only when forced.
    if (m_pCurrentLap != nullptr || !(force || m_eType == GHOST_TYPE_SOURCE))
        return;
    sGhostData* buffers = Buffers();
    // The buffers may be left from an earlier set-up, so their headers are stamped again for the
    // present circuit and racer.
    for (uint32_t i = 0; i < 2; ++i)
        buffers[i].header.SetFresh(CircuitHash(), SetupHash(m_pMyRacer));
    m_pCurrentLap = &buffers[0];
    m_pBestLap = &buffers[1];
}

void GhostData::Init(eGhostType type, Racer* racer, Racer* other, const void* data, uint32_t dataSize, bool hard)
{
    // The clip buffer is kept from one Init to the next.
    if (m_pCompressedGhostClip == nullptr)
        m_pCompressedGhostClip = std::make_unique<uint8_t[]>(GhostClip::kMaxClipBytes);
    m_bHardGhost = hard;
    // Without a racer the call only readies the clip buffer and stores the hard flag; the earlier
    // type, racers and laps stay in place.
    if (racer == nullptr)
        return;
    // A file an earlier set-up asked for is let go.
    if (m_eType == GHOST_TYPE_FILE)
        UnloadData();
    // Changed only after the unload above, because UnloadData checks for the file type and needs
    // the old file name.
    m_eType = type;
    m_pMyGhost = m_pMyHost = nullptr;
    // Only the pointers are dropped; the buffers stay allocated for the next Allocate or decode.
    // Allocate relies on this null to know that it has work to do.
    m_pCurrentLap = nullptr;
    m_pBestLap = nullptr;
    m_bLapCompleted = false;
    switch (type) {
    case GHOST_TYPE_SOURCE:
        m_pMyRacer = racer;
        m_pMyGhost = other;
        m_eMode = GHOST_IDLE;
        break;
    case GHOST_TYPE_BEST_LAP:
        m_pMyRacer = racer;
        m_pMyHost = other;
        // Waits in standby until the source's HandOverBestLap supplies a lap and switches the mode
        // to play.
        m_eMode = GHOST_STANDBY;
        break;
    case GHOST_TYPE_GAMECLIP:
    case GHOST_TYPE_LEADERBOARD:
        m_pMyRacer = racer;
        m_pMyHost = other;
        m_eMode = GHOST_IDLE;
        if (DecodeBestLap(static_cast<const uint8_t*>(data), std::min(dataSize, GhostClip::kMaxClipBytes))) {
            const sGhostDataHeader& header = m_pBestLap->header;
            // Another track's or another racer's ghost is not replayed.
            if (header.circuit != CircuitHash() || header.racer != SetupHash(racer)) {
                // DecodeBestLap has already set the laps and the play mode, so both are taken back
                // here.
                m_pBestLap = nullptr;
                m_pCurrentLap = nullptr;
                m_eMode = GHOST_IDLE;
            }
        }
        break;
    case GHOST_TYPE_FILE: {
        m_pMyRacer = racer;
        m_pMyHost = other;
        m_eMode = GHOST_IDLE;
        // For this type the data is a file name, or null to build one from the racer and circuit.
        // Nothing is read yet: a name that cannot be built is left empty, and LoadData then does
        // nothing.
        const char* name = static_cast<const char*>(data);
        if (name != nullptr)
            ComposeNamedFile(m_szSourceFile, sizeof m_szSourceFile, name);
        else
            ComposeReadName(m_szSourceFile, sizeof m_szSourceFile, hard, SetupHash(racer), CircuitHash());
        break;
    }
    default:
        break;
    }
}

void GhostData::Reset()
{
    // Must come before the type, the request flag and the file name are cleared, since UnloadData
    // depends on all three.
    if (m_eType == GHOST_TYPE_FILE)
        UnloadData();
    // A paired ghost may still hold a pointer into these buffers; ReplayedLap on its side notices
    // that this source no longer has that lap.
    m_pBuffers.reset();
    m_pCompressedGhostClip.reset();
    m_pMyRacer = m_pMyGhost = m_pMyHost = nullptr;
    m_pMyInfo = m_pGhostInfo = m_pHostInfo = nullptr;
    m_eType = GHOST_TYPE_NONE;
    m_eMode = GHOST_IDLE;
    m_pBestLap = m_pCurrentLap = nullptr;
    m_bCompressed = false;
    m_uiCompressedSize = 0;
    m_bLapCompleted = false;
    m_bHardGhost = false;
    m_bFileRequested = false;
    m_szSourceFile[0] = '\0';
}

bool GhostData::DecodeBestLap(const uint8_t* clip, uint32_t size)
{
    sGhostData* buffers = Buffers();
    // Decodes straight into the best-lap slot, overwriting what it held even if the clip is then
    // refused.
    if (!GhostClip::Decode(clip, size, buffers[1])) {
        DebugTTYPrint(tty::kGame, "GhostData: a ghost clip of %u bytes was refused\n", size);
        // Whatever the failed decode left in the header is replaced, and with both lap pointers
        // null there is nothing to replay.
        buffers[1].header.SetFresh(CircuitHash(), SetupHash(m_pMyRacer));
        m_pBestLap = m_pCurrentLap = nullptr;
        m_eMode = GHOST_IDLE;
        return false;
    }
    m_pCurrentLap = &buffers[0];
    m_pBestLap = &buffers[1];
    m_eMode = GHOST_PLAY;
    return true;
}

// --- each tick --------------------------------------------------------------------

void GhostData::Update()
{
    if (m_pMyRacer == nullptr)
        return;
    // Looked up again on every tick, before recording and replay, because both take their clocks
    // from these infos.
    m_pMyInfo = RaceHandler::GetRacerInfo(m_pMyRacer);
    m_pGhostInfo = RaceHandler::GetRacerInfo(m_pMyGhost);
    m_pHostInfo = RaceHandler::GetRacerInfo(m_pMyHost);
    if (m_eType == GHOST_TYPE_NONE)
        return;

    // Recording needs a ghost racer to record for and allocated buffers, so a source without
    // either records nothing.
    if (m_pMyGhost != nullptr && m_pCurrentLap != nullptr && m_pMyInfo != nullptr) {
        bool record = true;
        uint32_t tick = 0;
        if (m_pCurrentLap->header.IsRaceGhost()) {
            tick = RaceHandler::GetRaceTime();
        } else {
            record = m_pBestLap != nullptr && m_pBestLap->header.ghost_type == sGhostDataHeader::kLapGhost;
            // Lap times carry 12 fractional bits and the shift leaves whole ticks: 40960 becomes
            // tick 10. The race time above is already in ticks.
            tick = m_pMyInfo->GetLapTime(m_pMyInfo->m_uCurrentLap) >> 12;
        }
        // The limit keeps the offsets below inside the streams; anything driven after it is not
        // recorded.
        if (record && tick < kMaxTicks) {
            const sGhostDataHeader& header = m_pCurrentLap->header;
            sGhostCarData& data = m_pCurrentLap->m_pData;
            // Division before multiplication picks a whole sample slot. At a rate of 4, ticks 8 to
            // 11 all write slot 2 and the last of them remains.
            PackGhostPosition(m_pMyRacer->m_vPosition,
                              data.position_stream + tick / header.position_rate * sGhostCarData::kPositionBytes);
            PackGhostOrientation(m_pMyRacer->m_qRotation, data.orientation_strean + tick / header.orientation_rate *
                                                                                        sGhostCarData::kOrientationBytes);
            const RacerRenderComponent* render = m_pMyRacer->m_pRenderComponent;
            // Without animation parameters the slot keeps what it held before.
            if (const AnimLogicUpdateParams* params = render != nullptr ? render->GetAnimLogicParams() : nullptr)
                StoreGhostAnimation(params->m_Params, data.anim_params + tick / header.animation_rate *
                                                                               sGhostCarData::kAnimationBytes);
        }
    }
    if (IsReplaying())
        PlaybackData(RaceHandler::GetRaceTime());
}

const sGhostData* GhostData::ReplayedLap() const
{
    if (m_eType != GHOST_TYPE_BEST_LAP || m_pBestLap == nullptr)
        return m_pBestLap;
    // A best-lap ghost replays its source's buffer: only while the source
    // still holds it (a source that was reset has let it go).
    const GhostData* source = m_pMyHost != nullptr ? m_pMyHost->GetGhostData() : nullptr;
    // Compares addresses without reading through this object's pointer, so a lap whose buffer has
    // been freed is turned away before it is touched.
    return source != nullptr && source->m_pBestLap == m_pBestLap ? m_pBestLap : nullptr;
}

bool GhostData::IsReplaying() const
{
    // The last test relies on the order of the enum: replaying types must come after
    // GHOST_TYPE_SOURCE.
    return m_pMyHost != nullptr && ReplayedLap() != nullptr && m_eMode == GHOST_PLAY && m_pHostInfo != nullptr &&
           m_eType > GHOST_TYPE_SOURCE;
}

void GhostData::GetPlaybackTimes(uint32_t raceTicks, uint32_t& now, uint32_t& end) const
{
    // Callers must have checked that ReplayedLap is not null. Both results are in ticks.
    const sGhostDataHeader& header = ReplayedLap()->header;
    if (header.IsRaceGhost()) {
        now = raceTicks;
        end = header.race_time >> 12;
    } else {
        // Follows the host's current lap, so the ghost starts over whenever the host begins a new
        // lap.
        now = m_pHostInfo != nullptr ? m_pHostInfo->GetLapTime(m_pHostInfo->m_uCurrentLap) >> 12 : 0;
        end = header.best_lap >> 12;
    }
}

void GhostData::PlaybackData(uint32_t raceTicks)
{
    const sGhostData* lap = ReplayedLap();
    if (m_pMyRacer == nullptr || lap == nullptr)
        return;
    uint32_t now = 0;
    uint32_t end = 0;
    GetPlaybackTimes(raceTicks, now, end);
    // A recording shorter than a tick has no sample to show.
    if (end == 0)
        return;
    m_bLapCompleted = false;
    if (now >= kMaxTicks) {
        now = kMaxTicks - 1;
    } else if (now >= end) {
        m_bLapCompleted = true;
        // Holds the ghost on the recording's last tick: with an end of 600, any later time shows
        // tick 599.
        now = end - 1;
    }

    const sGhostCarData& data = lap->m_pData;
    // Replay uses the fixed rates while Update records with those in the header. The two must
    // agree, or samples are read from the wrong slots.
    const uint32_t positionRate = sGhostDataHeader::kPositionRate;
    const uint32_t orientationRate = sGhostDataHeader::kOrientationRate;
    const uint32_t lastPosition = LastIndex(end, positionRate);
    const uint32_t lastOrientation = LastIndex(end, orientationRate);
    // Position and orientation have separate rates and so separate indices, each held to its
    // stream's last whole sample.
    const uint32_t i = std::min(now / positionRate, lastPosition);
    const uint32_t j = std::min(now / orientationRate, lastOrientation);
    // The next samples, unless they would pass the recording's end.
    const uint32_t nextI = i + 1 < std::min(kMaxTicks / positionRate, end / positionRate) ? i + 1 : i;
    const uint32_t nextJ = j + 1 < std::min(kMaxTicks / orientationRate, end / orientationRate) ? j + 1 : j;

    KoVector3 position = UnpackGhostPosition(data.position_stream + i * sGhostCarData::kPositionBytes);
    KoQuaternion rotation = UnpackGhostOrientation(data.orientation_strean + j * sGhostCarData::kOrientationBytes);
    // A finished lap stands still on its sample, with no blending.
    if (!m_bLapCompleted) {
        const KoVector3 nextPosition = UnpackGhostPosition(data.position_stream + nextI * sGhostCarData::kPositionBytes);
        const KoQuaternion nextRotation =
            UnpackGhostOrientation(data.orientation_strean + nextJ * sGhostCarData::kOrientationBytes);
        // The remainder within a sample is the blend weight. At a rate of 4, tick 50 uses samples
        // 12 and 13 with a weight of 2/4 = 0.5; on the last sample both are the same and the ghost
        // stops there.
        KoVector3Lerp(position, position, nextPosition,
                      KoFloatInVec(static_cast<float>(now % positionRate) / static_cast<float>(positionRate)));
        rotation.Slerp(nextRotation,
                       KoFloatInVec(static_cast<float>(now % orientationRate) / static_cast<float>(orientationRate)));
    }
    m_pMyRacer->SetPosition(position);
    m_pMyRacer->m_qRotation = rotation;
    // The rotation is written straight to the field, so the transform is marked stale by hand
    // before the travel direction is worked out from the new pose.
    m_pMyRacer->m_bWorldTransformDirty = true;
    m_pMyRacer->CalculateTravelDirection();
}

bool GhostData::PlaybackAnimationData(AnimLogicUpdateParams* params) const
{
    // On false the parameters are left untouched, so the caller can go on with its own.
    if (params == nullptr || !IsReplaying())
        return false;
    uint32_t now = 0;
    uint32_t end = 0;
    GetPlaybackTimes(RaceHandler::GetRaceTime(), now, end);
    if (end == 0)
        return false;
    // The zero check above matters here: end - 1 would wrap to a huge value and the limit would be
    // lost.
    const uint32_t tick = std::min({now, kMaxTicks - 1, end - 1});
    const uint32_t index = std::min(tick / sGhostDataHeader::kAnimationRate, LastIndex(end, sGhostDataHeader::kAnimationRate));
    const sGhostData* lap = ReplayedLap();
    // Takes the nearest earlier sample without blending, in the byte order that the recording's
    // header names.
    params->m_Params = LoadGhostAnimation(lap->m_pData.anim_params + index * sGhostCarData::kAnimationBytes,
                                          lap->header.endian == sGhostDataHeader::kBigEndian);
    return true;
}

// --- laps -----------------------------------------------------------------------------

void GhostData::HandOverBestLap()
{
    GhostData* ghost = m_pMyGhost != nullptr ? m_pMyGhost->GetGhostData() : nullptr;
    if (ghost == nullptr || ghost == this || ghost->m_eType != GHOST_TYPE_BEST_LAP)
        return;
    // Lends the pointer without copying: the source keeps ownership, and a later best lap copied
    // into the same buffer shows up in the ghost at once.
    ghost->m_pBestLap = m_pBestLap;
    ghost->m_eMode = GHOST_PLAY;
}

bool GhostData::UpdateLapCompleted(uint32_t lapIndex, uint32_t lapTime, uint32_t)
{
    if (m_eType != GHOST_TYPE_SOURCE || m_pCurrentLap == nullptr || m_pBestLap == nullptr)
        return false;
    sGhostDataHeader& current = m_pCurrentLap->header;
    // A lap beyond the table is not stored, but it can still become the best lap below.
    if (lapIndex < sGhostDataHeader::kNumLaps)
        current.lap_time[lapIndex] = lapTime;
    // Race recordings are judged in UpdateRaceCompleted instead. An equal time does not replace
    // the best.
    if (current.IsRaceGhost() || lapTime >= m_pBestLap->header.best_lap)
        return false;
    // The host's avatar library gives no avatar: the header's avatar bytes
    // stay as they are. The current lap is not cleared: a slower lap later
    // simply overwrites it sample by sample.
    *m_pBestLap = *m_pCurrentLap;
    // Set after the copy, which has just overwritten the header with the current lap's.
    m_pBestLap->header.best_lap = lapTime;
    HandOverBestLap();
    return true;
}

void GhostData::UpdateRaceCompleted(uint32_t raceTime)
{
    if (m_eType != GHOST_TYPE_SOURCE || m_pCurrentLap == nullptr || m_pBestLap == nullptr)
        return;
    sGhostDataHeader& current = m_pCurrentLap->header;
    sGhostDataHeader& best = m_pBestLap->header;
    if (!current.IsRaceGhost()) {
        // Laps never driven hold no time and add nothing.
        uint32_t total = 0;
        for (uint32_t lap : current.lap_time)
            if (lap != kNoRaceTime)
                total += lap;
        // The total goes into both headers, but the best lap keeps its own samples. Laps of 100
        // and 120 with a third not driven give 220.
        current.race_time = total;
        std::copy(std::begin(current.lap_time), std::end(current.lap_time), std::begin(best.lap_time));
        best.race_time = total;
    } else if (raceTime < current.race_time) {
        // Stored before the copy below so that the best lap receives the new time together with
        // its samples.
        current.race_time = raceTime;
        if (raceTime < best.race_time) {
            *m_pBestLap = *m_pCurrentLap;
            HandOverBestLap();
        }
    }
}

// --- queries --------------------------------------------------------------------------

uint32_t GhostData::GetCurrentLapTime(uint32_t lap) const
{
    if (lap >= sGhostDataHeader::kNumLaps)
        return 0;
    // Replayed clips answer from the decoded lap, a source from the lap table it is filling. A
    // best-lap ghost has no table of its own and gives 0.
    switch (m_eType) {
    case GHOST_TYPE_GAMECLIP:
    case GHOST_TYPE_FILE:
    case GHOST_TYPE_LEADERBOARD:
        return m_pBestLap != nullptr ? m_pBestLap->header.lap_time[lap] : 0;
    case GHOST_TYPE_SOURCE:
        return m_pCurrentLap != nullptr ? m_pCurrentLap->header.lap_time[lap] : 0;
    default:
        return 0;
    }
}

uint32_t GhostData::GetBestLapTime() const
{
    const sGhostData* lap = ReplayedLap();
    return lap != nullptr ? lap->header.best_lap : 0;
}

bool GhostData::IsPlaying() const
{
    // Looser than IsReplaying: it does not ask for a lap, but it stays false until the race clock
    // has moved.
    return m_eMode == GHOST_PLAY && m_pHostInfo != nullptr && RaceHandler::GetRaceTime() != 0;
}

uint32_t GhostData::GetRacerNameHash() const { return SetupHash(m_pMyRacer); }

void GhostData::GetMiiCreateID(uint8_t* out) const
{
    // With no lap to replay the output is left as it was, so the caller should set it beforehand.
    // It needs room for the whole header field.
    if (const sGhostData* lap = ReplayedLap(); lap != nullptr && out != nullptr)
        std::memcpy(out, lap->header._MiiCreateID, sizeof lap->header._MiiCreateID);
}

const uint8_t* GhostData::GetMiiStoreData() const
{
    const sGhostData* lap = ReplayedLap();
    // Points into the lap's buffer, which for a best-lap ghost belongs to the source; do not keep
    // it past a reset of either.
    return lap != nullptr ? lap->header._MiiStoreData : nullptr;
}

// --- ghost files ----------------------------------------------------------------------

bool GhostData::ComposeReadName(char* out, uint32_t size, bool hard, uint32_t racerHash, uint32_t circuitHash)
{
    const char* track = TrackListName(circuitHash);
    if (track == nullptr) {
        if (size != 0)
            out[0] = '\0';
        return false;
    }
    return FormatName(out, size, ".\\Resource\\Ghosts\\%s%08x_%s.lap.gz", hard ? "Hard\\" : "Easy\\", racerHash,
                      track);
}

bool GhostData::ComposeNamedFile(char* out, uint32_t size, const char* name)
{
    if (!IsGhostBaseName(name)) {
        if (size != 0)
            out[0] = '\0';
        return false;
    }
    return FormatName(out, size, ".\\Resource\\Ghosts\\%s", name);
}

bool GhostData::ComposeWriteName(char* out, uint32_t size, bool raceGhost, uint32_t racerHash, uint32_t circuitHash)
{
    const char* track = TrackListName(circuitHash);
    if (track == nullptr) {
        if (size != 0)
            out[0] = '\0';
        return false;
    }
    return raceGhost ? FormatName(out, size, ".\\Resource\\Ghosts\\%s\\%08x_%s.race.gz", "", racerHash, track)
                     : FormatName(out, size, ".\\Resource\\Ghosts\\%s%08x_%s.lap.gz", "", racerHash, track);
}

void GhostData::LoadData()
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    // The request flag allows one load until UnloadData clears it, so repeated calls are harmless.
    if (m_eType != GHOST_TYPE_FILE || m_szSourceFile[0] == '\0' || resources == nullptr || m_bFileRequested)
        return;
    resources->LoadBinaryResource(m_szSourceFile, false, false);
    m_bFileRequested = true;
}

void GhostData::PostLoadData()
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    // Can be called again while the file is still loading; once a lap is decoded, further calls
    // stop here.
    if (m_eType != GHOST_TYPE_FILE || m_pBestLap != nullptr || !m_bFileRequested || resources == nullptr)
        return;
    const uint32_t name = Hash(m_szSourceFile);
    const auto* clip = static_cast<const uint8_t*>(resources->GetResource(name, 0));
    const ResourceManager::ResDataBase* record = resources->FindRecord(name, 0);
    // A ghost file holds one clip; a larger one, read or not, is none.
    if (record != nullptr && record->m_iSize > GhostClip::kMaxClipBytes) {
        SayOnStandardError("the ghost file %s is %u bytes, more than a ghost's %u: refused", m_szSourceFile,
                           record->m_iSize, GhostClip::kMaxClipBytes);
        return;
    }
    if (clip == nullptr || record == nullptr) {
        DebugTTYPrint(tty::kGame, "GhostData: no ghost file %s\n", m_szSourceFile);
        return;
    }
    // The clip is decoded into this object's buffers, so the replay does not point into the loaded
    // file and goes on after it is unloaded.
    DecodeBestLap(clip, record->m_iSize);
}

void GhostData::UnloadData()
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    // Gives back only what LoadData asked for, so requests and unloads stay paired.
    if (m_eType != GHOST_TYPE_FILE || !m_bFileRequested || resources == nullptr)
        return;
    resources->UnloadResource(m_szSourceFile);
    m_bFileRequested = false;
}

// --- clips ------------------------------------------------------------------------------

void GhostData::CompressGameClip()
{
    const sGhostData* lap = ReplayedLap();
    if (lap == nullptr || m_pCompressedGhostClip == nullptr)
        return;
    // A snapshot of the lap as it is now; a better lap set later needs another call. The target
    // buffer comes from Init and holds kMaxClipBytes.
    m_uiCompressedSize = GhostClip::Compress(*lap, m_pCompressedGhostClip.get());
    m_bCompressed = true;
}

const uint8_t* GhostData::GetGameClip() const
{
    // Null until CompressGameClip has produced some bytes, and again when the lap is no longer
    // there to replay.
    return ReplayedLap() != nullptr && m_pCompressedGhostClip != nullptr && m_uiCompressedSize > 0
               ? m_pCompressedGhostClip.get()
               : nullptr;
}

void GhostData::RequestSaveData()
{
    if (m_eType != GHOST_TYPE_SOURCE || m_pMyGhost == nullptr || m_pBestLap == nullptr)
        return;
    char name[kFileNameSize];
    if (!ComposeWriteName(name, sizeof name, m_pBestLap->header.IsRaceGhost(), GetRacerNameHash(), CircuitHash())) {
        DebugTTYPrint(tty::kGame, "GhostData: the circuit has no ghost file name\n");
        return;
    }
    DebugTTYPrint(tty::kGame, "--> writing ghost data to: %s\n", name);
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    // Writes the clip compressed earlier. If CompressGameClip has not run, the message above is
    // still printed but nothing is saved.
    if (const uint8_t* clip = GetGameClip(); clip != nullptr && resources != nullptr)
        resources->SaveBinaryResource(name, clip, m_uiCompressedSize);
}
