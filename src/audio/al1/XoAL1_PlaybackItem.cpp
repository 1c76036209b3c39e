/*
 * Setters write levels, pitch, position and links into one local record and raise change flags;
 * nothing reaches the platform until UpdateGroupVolumes. That call re-sums the mix-group chain
 * when a counter shared by all items has moved, then calls the platform hooks for whatever is
 * flagged. Doppler runs beside it, turning the change in distance to the listener into a smoothed
 * pitch factor. The two GetCumulative methods combine the group's share with the item's own
 * values, so they are only as fresh as the last UpdateGroupVolumes.
 */
#include "audio/al1/XoAL1_PlaybackItem.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"

namespace {

// Positions this close to 0 are 0: the platform's maths treats them alike
// and change tests stop flickering on noise.
constexpr float kPositionEpsilon = 0.0001f;
constexpr float kSpeedOfSound = 343.0f; // world units per second
constexpr float kDopplerFollow = 0.2f;  // of the way to the target per update
// With a Doppler factor of 1, a steady 85.75 units per second away from the listener settles at
// the lower limit: 1 - 85.75 / 343 = 0.75.
constexpr float kDopplerMin = 0.75f;
constexpr float kDopplerMax = 1.25f;

// The range is open: 0.00005 becomes 0, while 0.0001 itself is kept.
float Snap(float v) { return v > -kPositionEpsilon && v < kPositionEpsilon ? 0.0f : v; }

// Left squared so that the root is taken only in Doppler, where a speed is needed.
float DistanceSquared(const XoVector3& a, const XoVector3& b)
{
    const XoVector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return Dot(d, d);
}

} // namespace

XoAL1_PlaybackItem::XoAL1_PlaybackItem(const char* name, XoAL1_AudioManager* manager)
    : XoAL1_Item(name), m_AudioManager(manager)
{
    // NoteIfGroup tells groups from other items by this hash. Base constructors run first, so a
    // derived constructor can still replace it.
    m_ItemTypeHash = Hash_XoAL1_PlaybackItem;
}

XoAL1_PlaybackItem::XoAL1_PlaybackItem(uint32_t hash, XoAL1_AudioManager* manager)
    : XoAL1_Item(hash), m_AudioManager(manager)
{
    m_ItemTypeHash = Hash_XoAL1_PlaybackItem;
}

uint32_t XoAL1_PlaybackItem::Write(uint8_t*& /*buffer*/, uint32_t& /*length*/) { return 0; }

uint32_t XoAL1_PlaybackItem::SetVolume(uint16_t level)
{
    // An equal level is dropped here because on a group a change costs a new chain walk for every
    // item that updates.
    if (m_LocalData_PlaybackItem.m_Volume != level) {
        m_LocalData_PlaybackItem.m_Volume = level;
        m_VolumeChange = true;
        NoteIfGroup();
    }
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetBaseVolume(uint16_t level)
{
    if (m_LocalData_PlaybackItem.m_BaseVolume != level) {
        m_LocalData_PlaybackItem.m_BaseVolume = level;
        m_VolumeChange = true;
        NoteIfGroup();
    }
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetFrequencyOffset(float factor)
{
    // A refused factor leaves the old one and the flags untouched. 0 is accepted and makes the
    // whole frequency scale 0.
    if (factor < 0.0f)
        return 1;
    m_LocalData_PlaybackItem.m_FrequencyOffset = factor;
    m_FrequencyOffsetChange = true;
    NoteIfGroup();
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetBaseFrequencyOffset(float factor)
{
    if (factor < 0.0f)
        return 1;
    m_LocalData_PlaybackItem.m_BaseFrequencyOffset = factor;
    // Unlike SetFrequencyOffset, this leaves the shared counter alone, so other items do not walk
    // their chains again because of it.
    m_FrequencyOffsetChange = true;
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetPosition(const XoVector3& position, const XoVector3& velocity)
{
    m_LocalData_PlaybackItem.m_Position = {Snap(position.x), Snap(position.y), Snap(position.z)};
    m_LocalData_PlaybackItem.m_Velocity = {Snap(velocity.x), Snap(velocity.y), Snap(velocity.z)};
    // Raised even when nothing moved; there is no comparison with the old position.
    m_PositionVelocityChange = true;
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetPan(float pan)
{
    m_LocalData_PlaybackItem.m_Pan = pan;
    m_PanChange = true;
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetMute(bool mute)
{
    // Muting counts as a volume change because GetCumulativeVolume answers silence for it. The
    // stored levels stay, so unmuting brings them back.
    if (m_LocalData_PlaybackItem.m_Mute != mute) {
        m_VolumeChange = true;
        NoteIfGroup();
    }
    m_LocalData_PlaybackItem.m_Mute = mute;
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetMinMaxDistance(float minimum, float maximum)
{
    LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    if (d.m_MinDistance != minimum || d.m_MaxDistance != maximum) {
        d.m_MinDistance = minimum;
        d.m_MaxDistance = maximum;
        m_PositionVelocityChange = true;
    }
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetGroup(XoAL1_Group* group)
{
    m_LocalData_PlaybackItem.m_Group = group;
    // The counter is shared, so one relink makes all items re-sum at their next update. With a
    // null group the sum is just the master's level and pitch.
    NoteGroupChange();
    return group != nullptr ? 0 : 1;
}

uint32_t XoAL1_PlaybackItem::SetParentPlaybackItem(XoAL1_PlaybackItem* parent)
{
    // An item that is its own parent would trap any walk up the parents in a loop.
    if (parent == this) {
        m_LocalData_PlaybackItem.m_ParentPlaybackItem = nullptr;
        return 1;
    }
    m_LocalData_PlaybackItem.m_ParentPlaybackItem = parent;
    return 0;
}

uint32_t XoAL1_PlaybackItem::SetDataPointer(XoAL1_ChannelData* data)
{
    // Null does not clear the link: the former data stays. ForgetHeap is what drops it.
    if (data == nullptr)
        return 1;
    m_LocalData_PlaybackItem.m_Data = data;
    return 0;
}

void XoAL1_PlaybackItem::SetType(XoAL1_ChannelType type)
{
    m_LocalData_PlaybackItem.m_Type = type;
    // An offset built up under the old type would otherwise go on bending the pitch.
    m_LocalData_PlaybackItem.m_DopplerOffset = 1.0f;
}

uint32_t XoAL1_PlaybackItem::Copy(LocalData_PlayBackItem& record) const
{
    // The links are copied as plain pointers, so the snapshot owns nothing and must not outlive
    // what they point to.
    record = m_LocalData_PlaybackItem;
    return 0;
}

void XoAL1_PlaybackItem::ForgetHeap(const XoAL0_Heap& heap)
{
    LocalData_PlayBackItem& local = m_LocalData_PlaybackItem;
    // Must run before the heap is cleared, or the next chain walk would follow a dead group. Only
    // the group needs a note, since data and parent take no part in the sum.
    if (heap.Contains(local.m_Group)) {
        local.m_Group = nullptr;
        NoteGroupChange();
    }
    if (heap.Contains(local.m_Data))
        local.m_Data = nullptr;
    if (heap.Contains(local.m_ParentPlaybackItem))
        local.m_ParentPlaybackItem = nullptr;
}

uint16_t XoAL1_PlaybackItem::GetCumulativeVolume() const
{
    if (m_LocalData_PlaybackItem.m_Mute)
        return kXoSilentLevel;
    // Attenuations add, so 6000 from the groups, 3000 base and 2500 own make 11500, held at 10000.
    return XoAddLevels(XoAddLevels(m_GroupVolume, m_LocalData_PlaybackItem.m_BaseVolume),
                       m_LocalData_PlaybackItem.m_Volume);
}

float XoAL1_PlaybackItem::GetCumulativeFrequencyScale() const
{
    // The factor scales the distance from 1, not the offset itself: an offset of 0.9 with factor 2
    // gives 0.8, with factor 3 gives 0.7, held at 0.75. Factor 0 switches the effect off.
    const float doppler = Xo_clamp(1.0f + (m_LocalData_PlaybackItem.m_DopplerOffset - 1.0f) *
                                              XoAL1_AudioManager::m_DopplerFactor,
                                   kDopplerMin, kDopplerMax);
    return m_GroupFreqOffset * doppler * m_LocalData_PlaybackItem.m_FrequencyOffset *
           m_LocalData_PlaybackItem.m_BaseFrequencyOffset;
}

// Const because only the static counter moves, not the item.
void XoAL1_PlaybackItem::NoteIfGroup() const
{
    if (m_ItemTypeHash == Hash_XoAL1_Group)
        NoteGroupChange();
}

void XoAL1_PlaybackItem::UpdateGroupVolumes()
{
    // Groups change seldom, their items every frame.
    if (m_LocalData_PlaybackItem.m_GroupChangesSeen != s_groupChanges) {
        // The counter starts at 1 and this copy at 0, so a new item walks its chain on its first
        // update.
        m_LocalData_PlaybackItem.m_GroupChangesSeen = s_groupChanges;
        uint16_t sum = 0;
        float pitch = 1.0f;
        bool muted = false;
        // Levels add and pitches multiply up the chain: groups at 600 and 1200 under a master at
        // 300 give 2100, and pitches 0.5 and 1.2 give 0.6. One muted group anywhere silences the
        // item.
        for (const XoAL1_Group* group = m_LocalData_PlaybackItem.m_Group; group != nullptr;
             group = group->GetParentGroup()) {
            sum = XoAddLevels(sum, group->GetVolume());
            pitch *= group->GetFrequencyOffset();
            muted = muted || group->GetMute();
        }
        const uint16_t volume = muted ? kXoSilentLevel : XoAddLevels(sum, m_AudioManager->GetMasterVolume());
        // The counter also moves for groups this item does not use; comparing results keeps those
        // from costing platform work.
        if (volume != m_GroupVolume) {
            m_GroupVolume = volume;
            m_VolumeChange = true;
        }
        const float groupPitch = pitch * m_AudioManager->GetMasterFrequencyOffset();
        if (groupPitch != m_GroupFreqOffset) {
            m_GroupFreqOffset = groupPitch;
            m_FrequencyOffsetChange = true;
        }
    }
    // Setters raise these flags without touching the counter, so they are tested even when the
    // walk was skipped.
    if (m_VolumeChange || m_PanChange || m_PositionVelocityChange)
        SetPlatformVolumePanPosition();
    if (m_FrequencyOffsetChange)
        SetPlatformFrequencyOffset();
}

// Call it once the position is set. Starting from a stored distance of 0, an item 100 units away
// would seem to cover 100 units in its first update, 6250 units per second at 16 ms.
void XoAL1_PlaybackItem::InitDoppler()
{
    LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    d.m_DopplerOffset = 1.0f;
    d.m_CurrentDistanceSqrd = DistanceSquared(d.m_Position, m_AudioManager->GetListenerPosition());
    d.m_LastDistanceSqrd = d.m_CurrentDistanceSqrd;
}

void XoAL1_PlaybackItem::Doppler()
{
    LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    // The other types have no distance to the listener that matters, so they keep a neutral
    // offset.
    if (!m_DopplerEnable || (d.m_Type != XoAL1_ChannelType_3D && d.m_Type != XoAL1_ChannelType_2DDistance)) {
        d.m_DopplerOffset = 1.0f;
        return;
    }
    d.m_LastDistanceSqrd = d.m_CurrentDistanceSqrd;
    d.m_CurrentDistanceSqrd = DistanceSquared(d.m_Position, m_AudioManager->GetListenerPosition());
    // An update of no time has no speed; the next one measures from here.
    if (m_AudioManager->GetUpdateTimeDelta() == 0)
        return;
    // The roots are needed because a difference of squares is no distance. Positive means moving
    // apart, whichever of the two moved; the stored velocity is not used.
    const float speed = (Xo_sqrt(d.m_CurrentDistanceSqrd) - Xo_sqrt(d.m_LastDistanceSqrd)) * 1000.0f *
                        m_AudioManager->GetInverseTimeDelta();
    const float target = (kSpeedOfSound - speed) / kSpeedOfSound;
    // At 34.3 units per second apart the target is 0.9, so an offset of 1 goes to 0.98. The share
    // is per update, not per millisecond: five updates cover about 67% of the way. Limits are
    // applied later, in GetCumulativeFrequencyScale.
    d.m_DopplerOffset += kDopplerFollow * (target - d.m_DopplerOffset);
    m_FrequencyOffsetChange = true;
}

int32_t XoAL1_PlaybackItem::DrawDebug(int32_t x, int32_t y)
{
    const LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    // Carries on below the lines the base class drew and returns the total, so a derived class can
    // do the same.
    int32_t lines = XoAL1_Item::DrawDebug(x, y);
    if (const XoAL1_ChannelData* data = d.m_Data; data != nullptr) {
        XoOutputXY(x, y + lines++, "Data: %s (0x%08X) File: %s", data->GetName(), data->GetHash(),
                   data->GetSourceFileName());
        XoOutputXY(x, y + lines++, "Buffer:0x%08X Size:0x%08X Ch:%i SR:%06i", data->GetBufferArenaAddress(),
                   data->GetDataSize(), data->GetNumChannels(), static_cast<int32_t>(data->GetBaseFrequency()));
    } else {
        XoOutputXY(x, y + lines++, "Data: NONE");
    }
    if (d.m_Type != XoAL1_ChannelType_2D)
        XoOutputXY(x, y + lines++, "3D  x:%06.1f y:%06.1f z:%06.1f", static_cast<double>(d.m_Position.x),
                   static_cast<double>(d.m_Position.y), static_cast<double>(d.m_Position.z));
    else
        XoOutputXY(x, y + lines++, "2D  pan:%01.2f", static_cast<double>(d.m_Pan));
    XoOutputXY(x, y + lines++, "BVol:%06i  Vol:%06i  BFrOff:%01.2f  FrOff:%01.2f", d.m_BaseVolume, d.m_Volume,
               static_cast<double>(d.m_BaseFrequencyOffset), static_cast<double>(d.m_FrequencyOffset));
    return lines;
}
