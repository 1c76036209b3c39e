// The trails of a dynamic object.
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderList.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTTrail.h"

namespace {

// Trails draw late in the alpha pass, over what they streak across.
constexpr uint32_t kTrailLayer = 180;

} // namespace

// The new trail goes to the head of m_pTrail, so the walks below meet the newest first. When
// BKTTrail::CreateTrail returns null the list stays as it was, and the caller is told nothing.
void BKTDynamicObject::CreateTrail(const char* forestName, const char* trailDataName, const char* materialName,
                                   const char* attachName, float red, float green, float blue, float alpha,
                                   uint32_t length)
{
    if (trailDataName == nullptr || attachName == nullptr)
        return;
    BKTTrail* trail = BKTTrail::CreateTrail(this, forestName, trailDataName, materialName, attachName, red, green,
                                            blue, alpha, length);
    if (trail == nullptr)
        return;
    trail->m_pNext = m_pTrail;
    m_pTrail = trail;
}

void BKTDynamicObject::ResetTrails()
{
    for (BKTTrail* t = m_pTrail; t != nullptr; t = t->m_pNext)
        t->Reset();
}

void BKTDynamicObject::SetTrailsActive(bool active, float fadeTime)
{
    for (BKTTrail* t = m_pTrail; t != nullptr; t = t->m_pNext) {
        if (active)
            t->Activate(fadeTime);
        else
            t->Deactivate(fadeTime);
    }
}

void BKTDynamicObject::SetTrailsColour(float alpha, float red, float green, float blue)
{
    for (BKTTrail* t = m_pTrail; t != nullptr; t = t->m_pNext)
        t->SetTrailColour(alpha, red, green, blue);
}

void BKTDynamicObject::SetTrailsAlpha(float alpha)
{
    // This factor multiplies the alpha set by SetTrailsColour when the trail draws, so 0.5 over an
    // alpha of 0.8 gives 0.4 before fading, and the stored alpha is kept.
    for (BKTTrail* t = m_pTrail; t != nullptr; t = t->m_pNext)
        t->m_fDynamicAlpha = alpha;
}

void BKTDynamicObject::RenderTrails()
{
    for (BKTTrail* t = m_pTrail; t != nullptr; t = t->m_pNext) {
        KoRenderCallback callback;
        callback.m_pCallback = BKTTrail::RenderCallback;
        // The callback carries the raw trail pointer, so the trail must live until the collectors
        // are done with it.
        callback.m_pCallbackObject = t;
        callback.m_uLayer = kTrailLayer;
        for (IPrimCollector* c = KoGlobalRenderState::ms_pCurrentPrimCollector; c != nullptr; c = c->m_pNext)
            c->AcceptCallback(callback, nullptr);
    }
}

void BKTDynamicObject::DestroyTrails()
{
    while (m_pTrail != nullptr) {
        // The link is read first, since it goes with the trail. m_pTrail ends null, so a second
        // call does nothing.
        BKTTrail* next = m_pTrail->m_pNext;
        delete m_pTrail;
        m_pTrail = next;
    }
}
