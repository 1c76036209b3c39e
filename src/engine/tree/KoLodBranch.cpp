#include <bit>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/tree/KoRenderTree.h"

bool KoLodBranch::s_bForceHiLod = false;
uint32_t KoLodBranch::s_uMinLod = 0;
bool KoLodBranch::s_bTestLods = false;
bool KoLodBranch::ms_bReturnOnlyExistingLODS = false;

namespace {

// The field of view at which levels switch at their stored distances.
constexpr float kReferenceFov = std::bit_cast<float>(0x3F860AA6u); // 60 degrees
// Unless every level counts, a branch has at most this many.
constexpr uint32_t kUsualLevels = 3;

} // namespace

KoLodThreshold* KoLodBranch::GetCurrentLod(const KoMatrix44& branchMatrix) const
{
    const uint32_t stored = m_uNumThresholds;
    KoLodThreshold* t = m_pThresholds.get();
    if (stored == 0)
        return nullptr; // no level to choose
    if (s_bForceHiLod)
        return &t[0];
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    camera->BringUpToDate();
    const KoVector3& eye = camera->m_Position;
    const float dx = eye.x - branchMatrix.m_vTran.x;
    const float dy = eye.y - branchMatrix.m_vTran.y;
    const float dz = eye.z - branchMatrix.m_vTran.z;
    const float d = 1.0f / KoRecipSqrtEstimate(dx * dx + dy * dy + dz * dz);
    // Narrower views than the reference see more detail, wider ones less.
    const float dist = d + (camera->m_fFov - kReferenceFov) * 4.0f * (d / 5.0f);

    const uint32_t n = ms_bReturnOnlyExistingLODS || stored < kUsualLevels ? stored : kUsualLevels;
    uint32_t i = 0;
    while (i < n - 1 && t[i].m_fThresholdDistance < dist)
        ++i;
    if (i < s_uMinLod)
        i = s_uMinLod < n - 1 ? s_uMinLod : n - 1;
    if (s_bTestLods)
        return s_uMinLod <= i ? &t[i] : nullptr;
    if (ms_bReturnOnlyExistingLODS && n <= kUsualLevels && i == n - 1 && i != 0) {
        const float limit = i >= 2 ? t[i - 1].m_fThresholdDistance +
                                         1.25f * (t[i - 1].m_fThresholdDistance - t[i - 2].m_fThresholdDistance)
                                   : t[0].m_fThresholdDistance + 1.25f * t[0].m_fThresholdDistance;
        if (dist > limit)
            return nullptr;
    }
    return &t[i];
}
