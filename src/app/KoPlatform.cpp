#include "app/KoPlatform.h"

#include "foundation/Assert.h"

KoPlatform* KoPlatform::ms_pPlatform = nullptr;

KoPlatform::KoPlatform()
{
    KART_ASSERT(ms_pPlatform == nullptr);
    ms_pPlatform = this;
}

KoPlatform::~KoPlatform() { ms_pPlatform = nullptr; }

bool KoPlatform::Update()
{
    const uint32_t now = GetTimeNow();
    // Unsigned, so a wrap of the millisecond clock still gives the right step.
    if (m_lastTime != 0)
        m_timeDiff = now - m_lastTime;
    m_lastTime = now;
    return true;
}

bool KoPlatform::NetworkUpdate() { return true; }

bool KoPlatform::Finished() { return m_bFinished; }

bool KoPlatform::GetDLCFileExists(char*) { return false; }
