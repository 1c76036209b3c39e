// Animation playback: each object steps one frame per Update over its
// key-frame set, between a start, a loop-start and an end frame.
#include "platform/ConsoleArithmetic.h"
#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/scenes/SceneManager.h"

using Viff::KeyFrame::KeyFrameData;

void CObjectEntry::PlayAnim(float start, float loopStart, float end, PLAYBACKTYPE pbtype, int NumLoops, bool)
{
    m_bIsPlayingAnimation = true;
    // Three equal frames with a finite count are a pose, so nothing is left to step. With -1 the
    // object counts as playing and holds that frame until stopped.
    if (start == loopStart && loopStart == end && NumLoops != -1) {
        // A jump to a pose.
        m_bIsPlayingAnimation = false;
        if (m_uiStartKeyFrame != start)
            m_bDirty = true;
    }
    m_KeyFrameState.AnimTimer.AnimType = pbtype;
    m_iLoopCount = NumLoops;
    m_uiStartKeyFrame = start;
    m_uiLoopStartKeyFrame = loopStart;
    m_uiEndKeyFrame = end;
    m_uiCurrentKeyFrame = start;
    m_uStage = 0;
    // Evaluated before queueing, because AddToRenderQueue tests the is_on of the new frame.
    GetKeyframeProperties();
    AddToRenderQueue(false);
    // A pose joins as well; the next Update finds nothing playing and takes it off.
    AddToActiveList();
}

bool CObjectEntry::PlayAnimByHash(uint32_t KeyHashStart, uint32_t KeyHashLoopStart, uint32_t KeyHashLoopEnd,
                                  PLAYBACKTYPE pbtype, int NumLoops, bool AffectChildren)
{
    const CKeyFrameEntry* set = m_pKeyFrameEntry;
    const KeyFrameData* start = set != nullptr ? set->GetKeyFrameDataByHash(KeyHashStart) : nullptr;
    const KeyFrameData* loopStart =
        KeyHashLoopStart == KeyHashStart ? start : (set != nullptr ? set->GetKeyFrameDataByHash(KeyHashLoopStart) : nullptr);
    const KeyFrameData* loopEnd =
        KeyHashLoopEnd == KeyHashLoopStart ? loopStart
                                           : (set != nullptr ? set->GetKeyFrameDataByHash(KeyHashLoopEnd) : nullptr);
    return PlayBetweenKeys(start, loopStart, loopEnd, pbtype, NumLoops, AffectChildren);
}

bool CObjectEntry::PlayBetweenKeys(const KeyFrameData* start, const KeyFrameData* loopStart, const KeyFrameData* end,
                                   PLAYBACKTYPE pbtype, int NumLoops, bool AffectChildren)
{
    if (start == nullptr || loopStart == nullptr || end == nullptr) {
        ResetObject(true);
        return false;
    }
    PlayAnim(static_cast<float>(start->frame_number), static_cast<float>(loopStart->frame_number),
             static_cast<float>(end->frame_number), pbtype, NumLoops, AffectChildren);
    return true;
}

bool CObjectEntry::MoveToKeyFrame(uint32_t keyHash, PLAYBACKTYPE PlayBackType)
{
    const KeyFrameData* key = m_pKeyFrameEntry != nullptr ? m_pKeyFrameEntry->GetKeyFrameDataByHash(keyHash) : nullptr;
    if (key == nullptr) {
        ResetObject(true);
        return false;
    }
    // The current frame serves as both start and loop start, so the move may begin between two
    // keys. If the object is already on the target frame, it becomes a pose.
    PlayAnim(m_uiCurrentKeyFrame, m_uiCurrentKeyFrame, static_cast<float>(key->frame_number), PlayBackType, 1, true);
    return true;
}

bool CObjectEntry::SetObjectKeyframeByHash(uint32_t KeyHashStart, uint32_t KeyHashEnd, float proportion,
                                           bool AffectChildren)
{
    const CKeyFrameEntry* set = m_pKeyFrameEntry;
    const KeyFrameData* start = set != nullptr ? set->GetKeyFrameDataByHash(KeyHashStart) : nullptr;
    const KeyFrameData* end = set != nullptr ? set->GetKeyFrameDataByHash(KeyHashEnd) : nullptr;
    if (start == nullptr || end == nullptr) {
        ResetObject(true);
        return false;
    }
    const float s = static_cast<float>(start->frame_number);
    // From frame 10 to 30, a proportion of 0.25 gives 15. The three equal frames then make
    // PlayAnim take it as a pose.
    const float f = s + proportion * (static_cast<float>(end->frame_number) - s);
    PlayAnim(f, f, f, LINEAR_PLAYBACK, 1, AffectChildren);
    return true;
}

void CObjectEntry::StopAnim()
{
    // The current frame, its values and the stacked animations stay as they are.
    m_bIsPlayingAnimation = false;
    RemoveFromActiveList();
}

// Rests the object on frame 0 and queues it if that frame is on; animations waiting in the stack
// are kept.
void CObjectEntry::ResetObject(bool bSort)
{
    m_uStage = 0;
    m_bIsPlayingAnimation = false;
    m_uiCurrentKeyFrame = 0.0f;
    GetKeyframeProperties();
    m_uOverride = 0;
    m_bDirty = true;
    if (bSort)
        AddToRenderQueue(false);
    else
        AddToRenderQueueUnsorted(false);
    RemoveFromActiveList();
}

bool CObjectEntry::SetNextAnim(uint32_t objectHash, uint32_t startHash, uint32_t loopStartHash, uint32_t endHash,
                               PLAYBACKTYPE pbtype, int NumLoops)
{
    if (m_iNumStackedAnims >= static_cast<int32_t>(kMaxStackedAnims))
        return false;
    const int32_t slot = m_iNumStackedAnims;
    m_uiNextObjectHash[slot] = objectHash;
    m_uiNextStartKeyFrameHash[slot] = startHash;
    m_uiNextLoopStartKeyFrameHash[slot] = loopStartHash;
    m_uiNextEndKeyFrameHash[slot] = endHash;
    m_NextPlayBackType[slot] = pbtype;
    m_iNextLoopCount[slot] = NumLoops;
    m_bIsStacked = true;
    ++m_iNumStackedAnims;
    return true;
}

// Starts each queued animation through the scene manager (which adds one to
// each loop count), then empties the queue. The queue is copied first: a
// started animation may queue on this object again.
void CObjectEntry::StartStackedAnims()
{
    const int32_t count = m_iNumStackedAnims;
    uint32_t objects[kMaxStackedAnims];
    uint32_t starts[kMaxStackedAnims];
    uint32_t loopStarts[kMaxStackedAnims];
    uint32_t ends[kMaxStackedAnims];
    PLAYBACKTYPE types[kMaxStackedAnims];
    int32_t loops[kMaxStackedAnims];
    for (int32_t i = 0; i < count; ++i) {
        objects[i] = m_uiNextObjectHash[i];
        starts[i] = m_uiNextStartKeyFrameHash[i];
        loopStarts[i] = m_uiNextLoopStartKeyFrameHash[i];
        ends[i] = m_uiNextEndKeyFrameHash[i];
        types[i] = m_NextPlayBackType[i];
        loops[i] = m_iNextLoopCount[i];
    }
    // Emptied before the first start, so that whatever a started animation stacks here goes into
    // slot 0 and is not lost.
    m_iNumStackedAnims = 0;
    for (int32_t i = 0; i < count; ++i)
        g_scene_manager.PlayObjectAnimByHash(objects[i], starts[i], loopStarts[i], ends[i], types[i], loops[i], true);
}

// Takes one frame step per call. With different start and end it runs to the end and goes back to
// the loop start for each further round: start 0, loop start 4, end 10 and two rounds play 0 to 9,
// then 4 to 10. With start and end equal it travels to the loop start and back, m_uStage telling
// which leg it is on.
void CObjectEntry::UpdateAnimation()
{
    const int32_t s = FloatToS32(m_uiStartKeyFrame);
    const int32_t e = FloatToS32(m_uiEndKeyFrame);
    const int32_t l = FloatToS32(m_uiLoopStartKeyFrame);
    int32_t c = FloatToS32(m_uiCurrentKeyFrame);
    bool startQueue = false;
    // One round ends: count it; true when it was the last.
    auto roundEnds = [this]() {
        // -1 is left alone and loops until stopped; a count of 1 ends here, and 2 allows one more
        // round.
        if (m_iLoopCount != -1)
            --m_iLoopCount;
        return m_iLoopCount == 0;
    };
    if (s != e) {
        c += s < e ? 1 : -1;
        // Frames may run downwards, so the end test turns with the direction.
        if (s < e ? c >= e : c <= e) {
            if (roundEnds()) {
                m_bIsPlayingAnimation = false;
                c = e;
                startQueue = m_bIsStacked;
            } else {
                // The end frame itself is skipped between rounds; only the last round rests on it.
                c = l;
            }
        }
    } else if (!(c == e && l == e)) {
        // Stage 0 heads for the loop start, stage 1 back to the end: from 0 by way of 5, one round
        // takes ten updates.
        if (m_uStage == 0) {
            c += s < l ? 1 : -1;
            if (c == l)
                m_uStage = 1;
        } else {
            c += l < e ? 1 : -1;
            if (c == e) {
                m_uStage = 0;
                if (roundEnds()) {
                    m_bIsPlayingAnimation = false;
                    startQueue = m_bIsStacked;
                } else {
                    c = s;
                }
            }
        }
    }
    // Stored before the stacked animations start, since one of them may play on this object and
    // set its own current frame, which the evaluation below must then use.
    m_uiCurrentKeyFrame = static_cast<float>(c);
    if (startQueue) {
        m_bIsStacked = false;
        StartStackedAnims();
    }
    GetKeyframeProperties();
    m_bDirty = true;
}

void CObjectEntry::GetKeyframeProperties()
{
    // Without keys the last values stand and the render properties are not rebuilt.
    if (m_pKeyFrameEntry == nullptr || m_pKeyFrameEntry->Frames() == 0)
        return;
    m_pKeyFrameEntry->GetKeyFrameFromIndex(m_KeyFrameState.KeyframeData, m_uiCurrentKeyFrame,
                                           m_KeyFrameState.AnimTimer.AnimType, m_uOverride);
    // IsDrawable reads this copy while queueing reads is_on itself, so a new evaluation must
    // refresh it.
    m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
    UpdateRenderProperties();
}

bool CObjectEntry::GetKeyframeDataAtKeyframe(KeyFrameData& Dest, uint32_t keyHash)
{
    const KeyFrameData* key = m_pKeyFrameEntry != nullptr ? m_pKeyFrameEntry->GetKeyFrameDataByHash(keyHash) : nullptr;
    if (key == nullptr)
        return false;
    // Evaluates into Dest under the current playback type and override; the object's own current
    // frame does not move.
    m_pKeyFrameEntry->GetKeyFrameFromIndex(Dest, static_cast<float>(key->frame_number),
                                           m_KeyFrameState.AnimTimer.AnimType, m_uOverride);
    m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
    UpdateRenderProperties();
    return true;
}

bool CObjectEntry::GetKeyframeDataAtFrame(KeyFrameData& Dest, uint32_t frame)
{
    // Without a set Dest is left as it was, and the result is still true.
    if (m_pKeyFrameEntry != nullptr)
        m_pKeyFrameEntry->GetKeyFrameFromIndex(Dest, static_cast<float>(frame), m_KeyFrameState.AnimTimer.AnimType,
                                               m_uOverride);
    m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
    UpdateRenderProperties();
    return true;
}

bool CObjectEntry::SetPositionAtKeyframe(uint32_t keyHash, float xp, float yp)
{
    if (m_pKeyFrameEntry == nullptr)
        return false;
    for (uint32_t i = 0; i < m_pKeyFrameEntry->Frames(); ++i) {
        KeyFrameData* key = m_pKeyFrameEntry->GetKeyFrameDataMutable(i);
        if (key->hash == keyHash) {
            // Writes into the set's own key, so the change lasts for later evaluations; the
            // object's current values follow at the next one. Only the first key of that hash is
            // changed.
            key->x = xp;
            key->y = yp;
            UpdateRenderProperties();
            return true;
        }
    }
    return false;
}

void CObjectEntry::SetOverrideType(uint8_t mask)
{
    // Masks add up, 1 and then 4 giving 5, while 0 clears them all; the evaluation below applies
    // the result at once.
    m_uOverride = mask == 0 ? 0 : static_cast<uint8_t>(m_uOverride | mask);
    GetKeyframeProperties();
}
