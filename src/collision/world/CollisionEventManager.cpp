/*
 * Allocates a fixed pool of event records up front, owns them through an intrusive list and
 * publishes the manager in a static pointer. CleanUp resets the records in place; only the
 * destructor frees them.
 */
#include "collision/world/CollisionEventManager.h"

CollisionEventManager* CollisionEventManager::s_pInstance = nullptr;

void CollisionEvent::Reset()
{
    m_bInUse = false;
    m_pBodyA = nullptr;
    m_pBodyB = nullptr;
    m_vVelocityBodyA = KoVector3(0.0f, 0.0f, 0.0f);
    m_vVelocityBodyB = KoVector3(0.0f, 0.0f, 0.0f);
}

CollisionEventManager::CollisionEventManager()
{
    s_pInstance = this;
    for (int i = 0; i < kNumEvents; ++i)
        m_CollisionEventList.AddTail(new CollisionEvent());
    m_pCollisionEventListEnd = m_CollisionEventList.GetFirst();
}

CollisionEventManager::~CollisionEventManager()
{
    while (CollisionEvent* event = m_CollisionEventList.GetFirst()) {
        event->Reset();
        // The list hook lives inside the record, so it must be unlinked before the delete.
        m_CollisionEventList.Remove(event);
        delete event;
    }
    m_pCollisionEventListEnd = nullptr;
    // A later instance may have taken over the pointer, which then stays.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void CollisionEventManager::CleanUp()
{
    for (CollisionEvent* e = m_CollisionEventList.GetFirst(); e != nullptr; e = m_CollisionEventList.GetNext(e))
        e->Reset();
    m_pCollisionEventListEnd = m_CollisionEventList.GetFirst();
}
