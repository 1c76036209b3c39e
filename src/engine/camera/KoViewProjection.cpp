/*
 * Projects a world point to frame-buffer pixels in one pass, without touching any state: world to
 * eye to clip space, then the divide by w and the placement on the rectangle.
 */
#include "engine/camera/KoViewProjection.h"

#include "engine/camera/KoCamera.h"
#include "engine/state/KoGlobalRenderState.h"

KoViewPoint ProjectToViewPixels(const KoVector3& world, const KoCamera& camera, const float rect[4])
{
    // Row vectors: out = in x m.
    const auto transform = [](const float in[4], const KoMatrix44& m, float out[4]) {
        const KoVector4* rows[4] = {&m.m_vRowX, &m.m_vRowY, &m.m_vRowZ, &m.m_vTran};
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        for (int r = 0; r < 4; ++r) {
            out[0] += in[r] * rows[r]->x;
            out[1] += in[r] * rows[r]->y;
            out[2] += in[r] * rows[r]->z;
            out[3] += in[r] * rows[r]->w;
        }
    };
    const float point[4] = {world.x, world.y, world.z, 1.0f};
    float eye[4];
    float clip[4];
    transform(point, camera.m_ViewMat, eye);
    transform(eye, camera.m_ProjMat, clip);
    KoViewPoint v;
    v.w = clip[3];
    // Avoids dividing by zero; x, y and onScreen keep their defaults.
    if (clip[3] == 0.0f)
        return v;
    const float sx = 0.5f * (1.0f + clip[0] / clip[3]);
    const float sy = 0.5f * (1.0f + clip[1] / clip[3]);
    // Tests x and y only, so a caller must check the sign of w as well.
    v.onScreen = sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f;
    v.x = (rect[0] + sx * rect[2]) * static_cast<float>(KoGlobalRenderState::ms_uScreenWidth);
    // Clip y points up and pixel y down: sy = 1 lands on the rectangle's top edge, rect[1].
    v.y = (rect[1] + (1.0f - sy) * rect[3]) * static_cast<float>(KoGlobalRenderState::ms_uScreenHeight);
    return v;
}
