#include "collision/EmCollisionGJK.h"

#include "collision/EmCollShape.h"
#include "collision/EmCollisionGjkEpa_Bullet.h"

uint32_t EmCollisionGJK::ms_uUpdatesThisFrame = 0;

void EmCollisionGJK::SolveClosestPoints(EmCollisionGJKCallback& callback)
{
    ++ms_uUpdatesThisFrame;
    EmCollisionGjkEpa_Bullet::sResults results;
    if (!EmCollisionGjkEpa_Bullet::Collide(m_pShapeA, *m_transA, m_pShapeB, *m_transB, results))
        return;
    if (!(results.depth > kMinDepth))
        return;
    KoVector3 n = results.witnesses[1] - results.witnesses[0];
    if (!(n.GetLengthSquared().v > 0.0f))
        return;
    n.Normalise();
    callback.OnAddResult(m_pShapeA->m_pOwner, m_pShapeB->m_pOwner, n, results.witnesses[0], results.witnesses[1],
                         results.depth);
}
