/*
 * Owns the added objects and steps them in the order they were added. AddObject works only between
 * Init and Reset. Update removes dying objects in two passes, first emptying their slots and then
 * closing the gaps, so indices stay put while updates and removal hooks run.
 */
#include "framework/determinism/DeterministicObjectManager.h"

#include "foundation/DebugTTY.h"
#include "framework/determinism/DeterministicObject.h"

using namespace Determinism;

DeterministicObjectManager::~DeterministicObjectManager()
{
    Reset();
}

void DeterministicObjectManager::Init(int seed)
{
    m_Random.SetSeed(seed);
    m_uObjectNum = 0;
    m_uNextDeterministicId = 0;
    m_uNextNonDeterministicId = 0;
    m_bInitialised = true;
}

void DeterministicObjectManager::Remove(DeterministicObject* object)
{
    const bool deleteIt = object->IsDeleteWhenDead(); // read first: the hook may change it
    object->OnRemoved();
    if (deleteIt)
        delete object;
}

void DeterministicObjectManager::Update(EventsStateType eEventsState)
{
    bool removed = false;
    // The count is read each time round: an update may add objects, and
    // those run in this same step.
    for (uint16_t i = 0; i < m_uObjectNum; ++i) {
        DeterministicObject* object = m_Objects[i];
        // Tested before the dying flag, so a dying object of this kind also stays in the table
        // while events are paused.
        if (object->GetUpdateType() == DeterministicObject::UPDATE_EVENTS_OK && eEventsState == EVENTS_PAUSED)
            continue;
        if (!object->IsDying()) {
            object->Update();
            continue;
        }
        // Emptied before the hook runs, so GetObject gives null for this slot rather than an
        // object about to be deleted.
        m_Objects[i] = nullptr;
        removed = true;
        Remove(object);
    }
    if (!removed)
        return;
    // Closes the gaps without changing the order, which is the update order: A, null, C becomes A,
    // C.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < m_uObjectNum; ++i)
        if (m_Objects[i] != nullptr)
            m_Objects[kept++] = m_Objects[i];
    m_uObjectNum = kept;
}

void DeterministicObjectManager::Reset()
{
    // Makes a second Reset, such as the destructor's after an explicit one, do nothing.
    if (!m_bInitialised)
        return;
    // Emptied as it goes, so nothing can reach a deleted object before the
    // next Init.
    for (uint16_t i = 0; i < m_uObjectNum; ++i) {
        DeterministicObject* object = m_Objects[i];
        m_Objects[i] = nullptr;
        Remove(object);
    }
    m_uObjectNum = 0;
    m_bInitialised = false;
}

bool DeterministicObjectManager::AddObject(DeterministicObject* object)
{
    if (!m_bInitialised || m_uObjectNum == kMaxObjects) {
        DebugTTYPrint(tty::kGame, "DeterministicObjectManager: object refused: %s\n",
                      m_bInitialised ? "the table of 1024 objects is full" : "the manager is not initialised");
        return false;
    }
    // Separate counters keep an object that exists on one console alone, added as
    // non-deterministic, from shifting the deterministic ids.
    object->m_uId = object->GetType() == DeterministicObject::DETERMINISTIC ? m_uNextDeterministicId++
                                                                            : m_uNextNonDeterministicId++;
    m_Objects[m_uObjectNum++] = object;
    return true;
}
