#pragma once

#include <cstdint>

#include "ui/viff/ViffKeyFrame.h"

// One key-frame set: a "KFRM" table entry used in place, with the accessors
// and the evaluation between keys. Its key array was checked at link to hold
// `frames` plain keys; a kind that reads larger keys checks they fit when it
// binds the set (KeyFrameManager::KeysFit).
class CKeyFrameEntry : public Viff::KeyFrame::TableEntry {
public:
    uint32_t Frames() const { return frames; }

    // The key at `index` (< Frames()).
    const Viff::KeyFrame::KeyFrameData* GetKeyFrameData(uint32_t index) const;
    Viff::KeyFrame::KeyFrameData* GetKeyFrameDataMutable(uint32_t index) const;

    // The first key with that hash (linear search), or null.
    const Viff::KeyFrame::KeyFrameData* GetKeyFrameDataByHash(uint32_t hash) const;
    const Viff::KeyFrame::GouraudKeyFrameData* GetGouraudKeyFrameDataByHash(uint32_t hash) const;
    const Viff::KeyFrame::ParticleKeyFrameData* GetParticleKeyFrameDataByHash(uint32_t hash) const;

    // The key at exactly that frame (binary search), or null.
    const Viff::KeyFrame::GouraudKeyFrameData* GetGouraudKeyFrameDataByFrame(uint32_t frame) const;
    const Viff::KeyFrame::ParticleKeyFrameData* GetParticleKeyFrameDataByFrame(uint32_t frame) const;

    // Evaluates the set at a fractional frame into OutKey, leaving the
    // properties whose override bits are set alone. A set without keys
    // writes nothing. Interpolating between keys of different depth sets the
    // render queues' re-sort flags.
    void GetKeyFrameFromIndex(Viff::KeyFrame::KeyFrameData& OutKey, float Frame, int InterpolType,
                              uint8_t uOverride) const;
    void GetKeyFrameFromIndex(Viff::KeyFrame::KeyFrameData& OutKey, Viff::KeyFrame::GouraudKeyFrameData& GouraudOutKey,
                              float Frame, int InterpolType, uint8_t uOverride) const;
    void GetKeyFrameFromIndex(Viff::KeyFrame::KeyFrameData& OutKey,
                              Viff::KeyFrame::ParticleKeyFrameData& ParticleOutKey, float Frame, int InterpolType,
                              uint8_t uOverride) const;
};
static_assert(sizeof(CKeyFrameEntry) == sizeof(Viff::KeyFrame::TableEntry));
