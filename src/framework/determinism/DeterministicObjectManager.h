#pragma once

#include <cstdint>

#include "foundation/random/SimpleRandom.h"
#include "framework/determinism/Determinism.h"

class DeterministicObject;

// The race's table of deterministic objects, and a random generator seeded
// alike on every console. Each logic step updates the objects in table
// order, holding still those that need events while events are paused, and
// removes the dying ones. A fixed table: the manager never allocates.
class DeterministicObjectManager {
public:
    static constexpr uint16_t kMaxObjects = 1024;

    // Not initialised; the argument has no effect.
    explicit DeterministicObjectManager(bool = false) {}
    // Removes every object as Reset does.
    ~DeterministicObjectManager();
    DeterministicObjectManager(const DeterministicObjectManager&) = delete;
    DeterministicObjectManager& operator=(const DeterministicObjectManager&) = delete;

    // Seeds the shared generator, empties the table and restarts the ids.
    void Init(int seed);
    // One logic step; `eEventsState` is the event manager's answer for it.
    void Update(Determinism::EventsStateType eEventsState);
    // Removes every object (removal hook, delete when it is to be deleted),
    // empties the table and leaves the manager uninitialised.
    void Reset();

    // Appends the object and gives it the next id of its kind
    // (deterministic and non-deterministic objects count apart). Refused
    // with a log line, the caller keeping the object, before Init and when
    // the table is full.
    bool AddObject(DeterministicObject* object);

    SimpleRandom& GetRandom() { return m_Random; }
    uint16_t GetObjectNum() const { return m_uObjectNum; }
    DeterministicObject* GetObject(uint16_t i) const { return i < m_uObjectNum ? m_Objects[i] : nullptr; }

private:
    static void Remove(DeterministicObject* object);

    SimpleRandom m_Random;
    DeterministicObject* m_Objects[kMaxObjects] = {};
    uint16_t m_uObjectNum = 0;
    bool m_bInitialised = false;
    uint16_t m_uNextDeterministicId = 0;
    uint16_t m_uNextNonDeterministicId = 0;
};
