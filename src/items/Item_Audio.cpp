// The item's sounds: the actions that start and stop its noise slots, and
// the logic step's upkeep that keeps the wanted ones going in the container
// it borrows from its kind's pool.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "camera/KoCameraManager.h"
#include "foundation/HashRowIndex.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// A slot number is both an index into the container's noise array and a bit position in the two
// noise masks. The slots named here get special handling; the rest are reached through the action
// table.
constexpr uint32_t kAppearSlot = 0;
constexpr uint32_t kItemSoundMoveSlot = 3;
constexpr uint32_t kHitSlot = 7;
constexpr uint32_t kMissSlot = 8;
constexpr uint32_t kGadgetsSetupHash = 0x5A841D1A; // "Gadgets"
// Has no row in the table, so IsAudioAction accepts it while PerformAudioAction does nothing with
// it.
constexpr uint32_t kItemAudioIgnoredAction = 0x252083ED;
// MOVE sounds that play again at random instead of looping.
constexpr uint32_t kRandomRepeatSounds[] = {0xFEF99D6A, 0xB90467EE, 0x68D82FBD};
constexpr uint32_t kRandomRepeatParameter = 1;
constexpr float kRandomRepeatMinSeconds = 7.5f;
// Split screen fades item sounds out between these camera distances.
constexpr float kItemAudioNearMetres = 20.0f;
constexpr float kItemAudioFarMetres = 500.0f;

enum class SoundAct : uint8_t { Start, Stop, StopAll };

struct SoundActionRow {
    uint32_t hash;
    SoundAct act;
    // Not read for StopAll, whose row just holds 0.
    uint8_t slot;
};

// By hash, each once.
constexpr SoundActionRow kSoundActions[] = {
    {0x002B1533, SoundAct::Start, 6},  {0x0B955BD6, SoundAct::Start, 2},  {0x1BB6F7AC, SoundAct::Stop, 3},
    {0x24D6C12A, SoundAct::Stop, 9},   {0x26E107A2, SoundAct::Start, 3},  {0x2AF22CE0, SoundAct::Stop, 5},
    {0x30635C59, SoundAct::Start, 4},  {0x433641AC, SoundAct::Start, 5},  {0x4D5920C4, SoundAct::StopAll, 0},
    {0x50B97C51, SoundAct::Start, 8},  {0x5DA9AAB1, SoundAct::Start, 12}, {0x63C5316B, SoundAct::Stop, 10},
    {0xA330AB33, SoundAct::Start, 5},  {0xA98E0367, SoundAct::Stop, 12},  {0xB6EBC84E, SoundAct::Stop, 2},
    {0xC449E370, SoundAct::Start, 1},  {0xC465B941, SoundAct::Start, 9},  {0xC6320496, SoundAct::Start, 7},
    {0xDBF73D1A, SoundAct::Stop, 11},  {0xE5D67C72, SoundAct::Start, 11}, {0xF4610E4F, SoundAct::Start, 0},
    {0xFF08D6CB, SoundAct::Start, 10},
};

// Every action an item's script names is first looked for here.
constexpr HashRowIndex<SoundActionRow, std::size(kSoundActions), 6> kSoundActionIndex(kSoundActions);

const SoundActionRow* FindSoundAction(uint32_t hash) { return kSoundActionIndex.Find(hash); }

// Slot 3 gives 0x0008. The masks have 16 bits, so a slot above 15 would be cut to zero and lost.
uint16_t NoiseSlotBit(uint32_t slot) { return static_cast<uint16_t>(1u << slot); }

XoVector3 ItemSoundToXo(const KoVector3& v) { return {v.x, v.y, v.z}; }

bool IsRandomRepeat(uint32_t slot, XoAL2_Noise& noise)
{
    if (slot != kItemSoundMoveSlot)
        return false;
    // An instanced noise is recognised by its parent's hash, so the instances of one sound are
    // treated alike.
    const XoAL1_PlaybackItem* parent = noise.GetInstancingParent();
    const uint32_t sound = parent != nullptr ? parent->GetHash() : noise.GetHash();
    return std::find(std::begin(kRandomRepeatSounds), std::end(kRandomRepeatSounds), sound) !=
           std::end(kRandomRepeatSounds);
}

// A random repeat is due once its time (parameter 1) has passed; the next
// one is set 7.5 to 15 seconds on.
bool RandomRepeatDue(XoAL2_Noise& noise)
{
    // At 100 seconds with a random draw of 0.4, the next time becomes 100 + 7.5 + 3 = 110.5. A
    // true answer has already moved the time on, so asking again straight away gives false.
    const float now = static_cast<float>(GameTime::ms_uiFrameCount) * GameTime::ms_fFrameTime;
    float next = 0.0f;
    noise.GetParameter(kRandomRepeatParameter, next);
    if (next >= now)
        return false;
    noise.SetParameter(kRandomRepeatParameter,
                       now + kRandomRepeatMinSeconds + kRandomRepeatMinSeconds * RandDraw.getRandMT_float());
    return true;
}

// With several views there is no single listener to place a sound against, so noises play in 2D
// and UpdateAICPositions sets their volume by camera distance instead.
XoAL1_ChannelType SlotChannelType()
{
    return KoCameraManager::ms_uNumViews > 1 ? XoAL1_ChannelType_2D : XoAL1_ChannelType_3D;
}

} // namespace

bool Item::IsAudioAction(uint32_t actionHash)
{
    return actionHash == kItemAudioIgnoredAction || FindSoundAction(actionHash) != nullptr;
}

// A special position wins over the tracker's, and the item's own position is the last resort.
KoVector3 Item::GetSoundPosition() const
{
    if (m_SpecialPositionSet)
        return m_SpecialPosition;
    return m_pNavTracker != nullptr ? m_pNavTracker->GetWorldPos() : m_vPosition;
}

void Item::PerformAudioAction(uint32_t actionHash, bool)
{
    const SoundActionRow* row = FindSoundAction(actionHash);
    if (row == nullptr)
        return;
    switch (row->act) {
    case SoundAct::Start:
        // Only the main item of a launch announces itself.
        if (row->slot == kAppearSlot && !Get(kMainLaunchWeapon))
            return;
        // Commentary follows a noise that really started: with no container, or no noise in the
        // slot, a hit or a miss goes unremarked.
        if (StartNoiseSlot(row->slot) && m_pLaunchRacer != nullptr) {
            if (row->slot == kHitSlot)
                CommentaryManager::TriggerRacerAttackHit(m_pLaunchRacer->m_uRacerID);
            else if (row->slot == kMissSlot)
                CommentaryManager::TriggerRacerAttackMiss(m_pLaunchRacer->m_uRacerID);
        }
        return;
    case SoundAct::Stop:
        StopNoiseSlot(row->slot);
        return;
    case SoundAct::StopAll:
        StopAllNoisesAndRelease();
        return;
    }
}

// The slot is marked wanted and not yet played before a container is sought. If none is free the
// mark stays, and UpdateNoiseSlots starts the noise once a later request has brought a container.
bool Item::StartNoiseSlot(uint32_t slot)
{
    m_bfActiveNoiseArray |= NoiseSlotBit(slot);
    m_bfActiveNoisePlayed &= static_cast<uint16_t>(~NoiseSlotBit(slot));
    // The request reports success but the container is read back from m_pAIC, hence the second
    // null test below.
    if (m_pAIC == nullptr && !ItemManager::RequestAudioResource(this))
        return false;
    XoAL2_Noise* noise = m_pAIC != nullptr ? m_pAIC->m_pNoiseArray[slot] : nullptr;
    if (noise == nullptr)
        return false;
    const KoVector3 position = GetSoundPosition();
    // The distance covered in one logic step, not a speed per second.
    m_vScaledLinearVelocity = m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    // Set at each start, since the number of views may differ from the last time this noise was
    // used.
    noise->SetType(SlotChannelType());
    if (KoCameraManager::ms_uNumViews == 1) {
        noise->SetPosition(ItemSoundToXo(position), ItemSoundToXo(m_vScaledLinearVelocity));
        // Volume here counts downwards from full: 0 is loudest and kXoSilentLevel is silence.
        noise->SetVolume(0);
    }
    noise->Start();
    m_bfActiveNoisePlayed |= NoiseSlotBit(slot);
    if (GetSetupObjNameHash() == kGadgetsSetupHash)
        XoOutput("-XoAudio: Position: %f, %f, %f \n", position.x, position.y, position.z);
    return true;
}

// The bits are cleared even without a container, so a slot still waiting for one is not started
// later.
void Item::StopNoiseSlot(uint32_t slot)
{
    m_bfActiveNoiseArray &= static_cast<uint16_t>(~NoiseSlotBit(slot));
    m_bfActiveNoisePlayed &= static_cast<uint16_t>(~NoiseSlotBit(slot));
    // A one-shot is left to finish.
    XoAL2_Noise* noise = m_pAIC != nullptr ? m_pAIC->m_pNoiseArray[slot] : nullptr;
    if (noise != nullptr && noise->GetLoop())
        noise->Stop();
}

void Item::StopAllNoisesAndRelease()
{
    if (m_pAIC == nullptr)
        return;
    for (uint32_t slot = 0; slot < AudioItemContainer::kNumNoiseSlots; ++slot)
        StopNoiseSlot(slot);
    // If the manager refuses, the item keeps its pointer, and UpdateNoiseSlots tries again while
    // no slot is wanted.
    if (ItemManager::ReleaseAudioResource(m_pAIC, this))
        m_pAIC = nullptr;
}

// Unlike StopAllNoisesAndRelease, this leaves the noises and both masks alone. A loop still wanted
// is therefore started again by UpdateNoiseSlots if the item gets another container.
bool Item::ReleaseAudioContainer()
{
    if (m_pAIC == nullptr || !ItemManager::ReleaseAudioResource(m_pAIC, this))
        return false;
    m_pAIC = nullptr;
    return true;
}

// Compares what is wanted, what has been started and what is playing for each slot, and corrects
// the difference.
void Item::UpdateNoiseSlots()
{
    if (m_pAIC == nullptr)
        return;
    for (uint32_t slot = 0; slot < AudioItemContainer::kNumNoiseSlots; ++slot) {
        XoAL2_Noise* noise = m_pAIC->m_pNoiseArray[slot];
        if (noise == nullptr)
            continue;
        const uint16_t bit = NoiseSlotBit(slot);
        const bool randomRepeat = IsRandomRepeat(slot, *noise);
        // The short circuit matters: RandomRepeatDue writes parameter 1, which must not be touched
        // on other noises.
        const bool due = randomRepeat && RandomRepeatDue(*noise);
        const bool wanted = (m_bfActiveNoiseArray & bit) != 0;
        const bool started = (m_bfActiveNoisePlayed & bit) != 0;
        const bool playing = noise->GetStatus() == XoAL2_Noise_Status_Started;
        if (wanted && !started) {
            noise->SetType(SlotChannelType());
            if (!randomRepeat || due)
                noise->Start();
            // Set even when a random repeat was not yet due and nothing was started. From the next
            // step on, the branch below waits for its time.
            m_bfActiveNoisePlayed |= bit;
        } else if (wanted && !playing) {
            // A one-shot that has ended drops its own request. Without this the mask would not
            // reach zero and the container would stay borrowed.
            if (!noise->GetLoop() && !randomRepeat) {
                m_bfActiveNoiseArray &= static_cast<uint16_t>(~bit);
                m_bfActiveNoisePlayed &= static_cast<uint16_t>(~bit);
            } else if (!randomRepeat || due) {
                noise->Start();
            }
        } else if (!wanted && noise->GetLoop() && playing) {
            noise->Stop();
        }
    }
    // Tested after the loop, so the end of the last one-shot can free the container in the same
    // step.
    if (m_bfActiveNoiseArray == 0) {
        if (ItemManager::ReleaseAudioResource(m_pAIC, this))
            m_pAIC = nullptr;
    } else {
        UpdateAICPositions();
    }
}

void Item::UpdateAICPositions()
{
    const KoVector3 position = GetSoundPosition();
    m_vScaledLinearVelocity = m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    if (m_pAIC == nullptr)
        return;
    if (KoCameraManager::ms_uNumViews == 1) {
        for (XoAL2_Noise* noise : m_pAIC->m_pNoiseArray) {
            if (noise == nullptr || !m_pAIC->m_bAllocated)
                continue;
            noise->SetPosition(ItemSoundToXo(position), ItemSoundToXo(m_vScaledLinearVelocity));
            noise->SetVolume(0);
        }
        return;
    }
    // Squared distances settle the near and far cases without a root. Between them the fade is
    // linear: at 260 m it is (260 - 20) / 480, half of the silent level.
    const float d2 = ItemManager::NearestRacerCameraDistSq(position);
    uint16_t level = 0;
    if (d2 > kItemAudioFarMetres * kItemAudioFarMetres)
        level = kXoSilentLevel;
    else if (d2 >= kItemAudioNearMetres * kItemAudioNearMetres)
        level = static_cast<uint16_t>(static_cast<float>(kXoSilentLevel) * (std::sqrt(d2) - kItemAudioNearMetres) /
                                      (kItemAudioFarMetres - kItemAudioNearMetres));
    for (XoAL2_Noise* noise : m_pAIC->m_pNoiseArray)
        if (noise != nullptr)
            noise->SetVolume(level);
}
