/*
 * Makes sounds follow moving track parts by pairing audio groups with branches of animated render
 * instances. Bind fills the table of pairs, Update compares each branch matrix with that of the
 * step before to get velocity and turn rate, and Release stops what still plays and empties the
 * table. The table holds plain pointers to groups and instances, so both must outlive the span
 * from Bind to Release.
 */
#include "track/circuit/TrackAudioGroups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al2/XoAL2_AudioGroup.h"
#include "audio/interface/XoAudioInterface.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "track/vis/VisManager.h"

namespace {

XoVector3 ToXo(const KoVector3& v) { return {v.x, v.y, v.z}; }

// The group named "<prefix>_<name>" in capitals, or null.
XoAL2_AudioGroup* FindGroup(XoAL1_AudioManager& manager, const char* prefix, const char* name)
{
    char event[128];
    const int n = std::snprintf(event, sizeof event, "%s_%s", prefix, name);
    // A name of 128 characters or more is refused, because a shortened one would hash to a
    // different name.
    if (n < 0 || static_cast<size_t>(n) >= sizeof event)
        return nullptr;
    for (char* c = event; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // The manager returns a base item pointer, so the type hash has to match before the downcast
    // is valid.
    XoAL1_PlaybackItem* item = manager.GetUpdateItem(XoAL0_Hash_String(event));
    return item != nullptr && item->GetItemTypeHash() == Hash_XoAL2_AudioGroup ? static_cast<XoAL2_AudioGroup*>(item)
                                                                                : nullptr;
}

} // namespace

void TrackAudioGroups::Bind(const char* prefix)
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr || prefix == nullptr)
        return;
    for (uint32_t i = 0; i < g_VisManager.GetInstanceQty() && m_uCount < kMaxGroups; ++i) {
        const KoRenderInstance* instance = g_VisManager.GetInstance(i);
        // Update reads the world matrices without a check, and branch 0 supplies the name, so
        // instances lacking either are passed over here.
        if (instance == nullptr || instance->m_pWorldMatrices == nullptr || instance->m_pTree->m_uNumBranches == 0)
            continue;
        XoAL2_AudioGroup* group = FindGroup(*manager, prefix, instance->m_pTree->GetBranch(0)->m_pName.get());
        if (group == nullptr)
            continue;
        Binding& b = m_aBindings[m_uCount++];
        // Release resets only the count, so a reused slot must be cleared: an old playing flag
        // would suppress Start, and an old position would give a false velocity.
        b = Binding{};
        b.group = group;
        b.instance = instance;
        b.branch = instance->m_pTree->m_uNumBranches > 1 ? 1 : 0;
    }
}

void TrackAudioGroups::Update(bool on, float seconds)
{
    for (uint32_t i = 0; i < m_uCount; ++i) {
        Binding& b = m_aBindings[i];
        const KoMatrix44& m = b.instance->m_pWorldMatrices[b.branch];
        const KoVector3 position = m.GetRowW().AsKoVector3();
        const KoVector3 front = m.GetRowZ().AsKoVector3();
        float rate = 0.0f;
        KoVector3 velocity(0.0f, 0.0f, 0.0f);
        // The first step has no earlier position and a step of zero would divide by zero; both
        // leave velocity and rate at 0.
        if (b.placed && seconds > 0.0f) {
            velocity = (position - b.position) * KoFloatInVec(1.0f / seconds);
            // Rounding can push the product of two unit vectors just past 1, where acos gives NaN.
            const float cosine = std::clamp(front.DotProduct(b.front).v, -1.0f, 1.0f);
            rate = std::acos(cosine) / seconds;
        }
        b.position = position;
        b.front = front;
        b.placed = true;
        // A turn of 0.0025 radians in 1/60 second is a rate of 0.15, so t is 0.5, the level 1800
        // and the pitch 0.95.
        const float t = std::min(rate / kFullTurnRate, 1.0f);
        b.group->SetPosition(ToXo(position), ToXo(velocity));
        b.group->SetOrientation(ToXo(m.GetRowY().AsKoVector3()), ToXo(front));
        b.group->SetVolume(static_cast<uint16_t>(std::lround(kRestLevel + (kTurningLevel - kRestLevel) * t)));
        b.group->SetFrequencyOffset(kRestPitch + (kTurningPitch - kRestPitch) * t);
        // Start and Stop are called only when the state changes, after the group has been placed
        // and its level set.
        if (on != b.playing) {
            if (on)
                b.group->Start();
            else
                b.group->Stop();
            XoOutput("XoA: Audio group 0x%08X %s\n", static_cast<unsigned>(b.group->GetHash()), on ? "started" : "stopped");
            b.playing = on;
        }
    }
}

void TrackAudioGroups::Release()
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aBindings[i].playing)
            m_aBindings[i].group->Stop();
    m_uCount = 0;
}
