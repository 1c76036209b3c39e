#pragma once

#include "track/triggers/TriggerBase.h"

// A sphere is read from files and kept, but is inert: it is never hit,
// draws nothing, does not change when edited and writes nothing. Its
// records: the radius at offset 12 (compact 32 bytes); image: the radius
// after the position (48).
class TriggerSphere final : public TriggerBase {
public:
    TriggerSphere() : TriggerBase(kKindSphere) {}

    void Create(const KoVector3* position) override { m_Position = *position; }

    float m_Radius = 0.0f;

private:
    bool GetShapeRecord(TriggerShapeRecord& record) override
    {
        record = {{}, 0, &m_Radius, 32, 48, false};
        return true;
    }
};
