/*
 * Works out a mix group's level as the sum of four parts, two of which move over time.
 * SetDuckVolume and SetFade set a target and a rate; Update then carries the duck level on by one
 * step per call and the fade level by the milliseconds passed. Changes to these levels or to the
 * parent link go with a NoteGroupChange call, so new code that moves them must make it too.
 */
#include "audio/al1/XoAL1_Group.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Heap.h"

namespace {

// A start level that keeps the fade where it is.
constexpr int32_t kFixedOne = 65536;

} // namespace

XoAL1_Group::XoAL1_Group(uint32_t hash, XoAL1_AudioManager* manager, XoAL1_GroupType type)
    : XoAL1_PlaybackItem(hash, manager)
{
    // Reset leaves the group type at None, so the real type has to be set after it.
    Reset();
    m_ItemTypeHash = Hash_XoAL1_Group;
    m_GroupType = type;
}

void XoAL1_Group::Reset()
{
    m_ParentGroup = m_ChildGroup = nullptr;
    m_GroupType = XoAL1_GroupType_None;
    ResetDucking();
    m_FadeVolume = m_FadeTarget = m_FadeDelta = 0;
    m_FadeCallback = nullptr;
    m_FadeCallbackContext = nullptr;
    NoteGroupChange();
}

uint16_t XoAL1_Group::GetVolume() const
{
    const int32_t fade = m_FadeVolume / kFixedOne;
    // Summed in 32 bits, as four levels can pass what 16 bits hold. A duck of 600, a fade of 9000
    // and an own level of 1000 over a base of 0 make 10600, held at 10000.
    const int32_t sum = int32_t{m_DuckVolume} + m_LocalData_PlaybackItem.m_BaseVolume + fade +
                        m_LocalData_PlaybackItem.m_Volume;
    return static_cast<uint16_t>(sum < 0 ? 0 : (sum > kXoSilentLevel ? kXoSilentLevel : sum));
}

void XoAL1_Group::SetDuckVolume(uint16_t target, uint16_t steps)
{
    m_DuckTarget = target;
    if (steps != 0) {
        // No change is noted on this path: the level itself first moves in Update.
        m_DuckIncrement = static_cast<int16_t>((int32_t{target} - m_DuckVolume) / steps);
    } else {
        m_DuckVolume = target;
        m_DuckIncrement = 0;
        NoteGroupChange();
    }
}

void XoAL1_Group::ResetDucking()
{
    m_DuckVolume = m_DuckTarget = 0;
    m_DuckIncrement = 0;
    NoteGroupChange();
}

// Up and down share one path; the sign of target minus start decides the direction.
uint32_t XoAL1_Group::SetFadeDown(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target,
                                  uint16_t start)
{
    return SetFade(timeMs, callback, context, target, start);
}

uint32_t XoAL1_Group::SetFadeUp(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target,
                                uint16_t start)
{
    return SetFade(timeMs, callback, context, target, start);
}

void XoAL1_Group::StopFade(uint16_t level)
{
    m_FadeVolume = m_FadeTarget = int32_t{level} * kFixedOne;
    m_FadeDelta = 0;
    NoteGroupChange();
    m_FadeCallback = nullptr;
    m_FadeCallbackContext = nullptr;
}

uint32_t XoAL1_Group::SetFade(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target,
                              uint16_t start)
{
    // A time of 0 counts as 1 ms, so the division below never divides by zero.
    const int64_t time = timeMs != 0 ? timeMs : 1;
    m_FadeTarget = int32_t{target} * kFixedOne;
    if (start != kXoKeepLevel) {
        m_FadeVolume = int32_t{start} * kFixedOne;
        NoteGroupChange();
    }
    // From 0 to 10000 in 1000 ms this is 655360000 / 1000 = 655360, or 10 levels per millisecond.
    m_FadeDelta = static_cast<int32_t>((int64_t{m_FadeTarget} - m_FadeVolume) / time);
    if (m_FadeDelta == 0) {
        if (callback != nullptr)
            callback(context, m_HashValue);
        return 0;
    }
    m_FadeCallback = callback;
    m_FadeCallbackContext = context;
    return 0;
}

uint32_t XoAL1_Group::SetParentGroup(XoAL1_Group* parent)
{
    // Levels add up the chain to its top: a chain that comes back to this
    // group would never end.
    for (const XoAL1_Group* above = parent; above != nullptr; above = above->m_ParentGroup)
        if (above == this)
            return 1;
    m_ParentGroup = parent;
    if (parent != nullptr)
        parent->m_ChildGroup = this;
    NoteGroupChange();
    return 0;
}

void XoAL1_Group::ForgetHeap(const XoAL0_Heap& heap)
{
    XoAL1_PlaybackItem::ForgetHeap(heap);
    if (heap.Contains(m_ParentGroup)) {
        m_ParentGroup = nullptr;
        NoteGroupChange();
    }
    if (heap.Contains(m_ChildGroup))
        m_ChildGroup = nullptr;
}

uint32_t XoAL1_Group::Update(uint32_t elapsedMs)
{
    if (m_DuckVolume != m_DuckTarget) {
        NoteGroupChange();
        const int32_t next = int32_t{m_DuckVolume} + m_DuckIncrement;
        // The division in SetDuckVolume drops the remainder, so the last step is cut to land on
        // the target: 0 to 1000 in 3 steps goes 333, 666, 999, then 1000.
        if ((m_DuckIncrement > 0 && next < m_DuckTarget) || (m_DuckIncrement < 0 && next > m_DuckTarget)) {
            m_DuckVolume = static_cast<uint16_t>(next);
        } else {
            m_DuckVolume = m_DuckTarget;
            m_DuckIncrement = 0;
        }
    }
    if (m_FadeDelta != 0) {
        NoteGroupChange();
        // Needs 64 bits: a 1 ms fade over 10000 levels has a delta of 655360000, and 16 ms of it
        // overflows 32.
        const int64_t next = int64_t{m_FadeVolume} + int64_t{elapsedMs} * m_FadeDelta;
        if ((m_FadeDelta > 0 && next >= m_FadeTarget) || (m_FadeDelta < 0 && next <= m_FadeTarget)) {
            m_FadeVolume = m_FadeTarget;
            m_FadeDelta = 0;
            // The fade is marked as ended and the callback taken out before the call, so a
            // callback that starts a new fade on this group keeps its own settings.
            const FadeCallback callback = m_FadeCallback;
            m_FadeCallback = nullptr;
            if (callback != nullptr)
                callback(m_FadeCallbackContext, m_HashValue);
        } else {
            m_FadeVolume = static_cast<int32_t>(next);
        }
    }
    return 0;
}
