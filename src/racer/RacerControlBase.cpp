/*
 * Holds the replaceable function that makes racer controllers, and the plain controller's step,
 * which keeps the racing-line tracker at the racer's position.
 */
#include "racer/RacerControlBase.h"

#include <new>

#include "racer/Racer.h"

namespace {

RacerControlBase* CreatePlainControl() { return new (std::nothrow) RacerControlBase(); }

RacerControlBase::Creator g_controlCreator = CreatePlainControl;

} // namespace

void RacerControlBase::SetCreator(Creator creator)
{
    g_controlCreator = creator != nullptr ? creator : CreatePlainControl;
}

RacerControlBase* RacerControlBase::Create() { return g_controlCreator(); }

void RacerControlBase::SetRacer(Racer* racer)
{
    m_pRacer = racer;
    m_RacingLineTracker.SetRacer(racer);
}

void RacerControlBase::OnUpdate() { UpdatePosition(); }

void RacerControlBase::UpdatePosition()
{
    if (m_pRacer == nullptr)
        return;
    // A dirty transform is rebuilt even when no navigation exists; only the tracker's move depends
    // on s_pNavigation, and it comes second.
    if (m_pRacer->m_bWorldTransformDirty)
        m_pRacer->BuildWorldTransform();
    if (Viff::NavData::Navigation::s_pNavigation != nullptr)
        m_RacingLineTracker.UpdatePosition(m_pRacer->m_vPosition);
}
