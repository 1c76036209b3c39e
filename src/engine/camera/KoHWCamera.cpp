/*
 * Turns the engine's row-vector matrices into the chip's column-vector form, loads them into the
 * hardware and keeps copies for later products. The view has to be set before the world matrix,
 * which is multiplied by the stored view, and the projection before fog or the view lock, which
 * read their depths back out of it. Changing a matrix only marks the object-to-clip product stale;
 * GetHWMatScreenWorld rebuilds it on request. SetLockView stores a second view, projection and set
 * of camera axes, from which the culling matrix and the drawn frustum are then made.
 */
#include "engine/camera/KoHWCamera.h"

#include <cmath>
#include <cstring>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"

KoHWCamera g_hwCamera;
// Read only inside DoFogEnable, so a change takes effect at the next call there.
bool g_bKillAllFog = false;

bool KoHWCameraWii::ms_bLockViewEnabled = false;
bool KoHWCameraWii::ms_bRenderViewVolumeEnabled = false;
// SetLockView overwrites these backups; the initial values only stand until the first lock.
float KoHWCameraWii::ms_fBackupNearDist = 1.0f;
float KoHWCameraWii::ms_fBackupFarDist = 10000.0f;
float KoHWCameraWii::ms_fBackupFovY = 0.0f;
float KoHWCameraWii::ms_fBackupAspectRatio = 0.0f;
KoVector4 KoHWCameraWii::ms_BackupCameraPos(0.0f);
KoVector4 KoHWCameraWii::ms_BackupCamUp(0.0f);
KoVector4 KoHWCameraWii::ms_BackupCamForwards(0.0f);
KoVector4 KoHWCameraWii::ms_BackupCamRight(0.0f);

namespace {

static_assert(sizeof(KoMatrix44) == sizeof(Mtx44));

// Changes the layout of nothing: the source must already be in column-vector form. The assertion
// above keeps the byte copy within both types.
void Copy(const KoMatrix44& m, Mtx44 out) { std::memcpy(out, &m, sizeof(Mtx44)); }

void Transpose(const KoMatrix44& m, Mtx44 out)
{
    Mtx44 rows;
    Copy(m, rows);
    PSMTX44Transpose(rows, out);
}

// The near and far distances a hardware perspective projection was made for.
struct Depths {
    float nearZ, farZ;
};
// Inverts the depth terms -n/(f-n) and -fn/(f-n) of a perspective projection. For n = 1 and f =
// 101 they are -0.01 and -1.01, so near is -1.01 / -1.01 = 1 and far is -1.01 / -0.01 = 101.
Depths ProjectionDepths(const Mtx44 p) { return {p[2][3] / (p[2][2] - 1.0f), p[2][3] / p[2][2]}; }

uint8_t FogColourByte(float f) { return static_cast<uint8_t>(FloatToU32(255.0f * f)); }

} // namespace

void KoHWCamera::SetWorldMatrix(const KoMatrix44& matrix)
{
    // Bitwise equality is enough here, as a mismatch costs only a recalculation. The flag also
    // demands that the view has not changed since the product was made.
    const bool unchanged = m_bWorldHeld && std::memcmp(&m_matWorld, &matrix, sizeof matrix) == 0;
    m_matWorld = matrix;
    MarkDirty();
    if (!unchanged) {
        Transpose(matrix, m_HWObjMat);
        PSMTX44Concat(m_HWViewMat, m_HWObjMat, m_HWWorldMat);
        m_bWorldHeld = true;
        // Compares the three rows the inverse depends on. This second cache outlives a view
        // change: if the new product comes out identical, the inverse and the specular rotation
        // are kept.
        if (!m_bWorldInverseHeld ||
            std::memcmp(m_HWWorldMatInverted, m_HWWorldMat, sizeof m_HWWorldMatInverted) != 0) {
            PSMTXInverse(m_HWWorldMat, m_HWWorldMatInv);
            // The transpose leaves the translation column zero: a pure
            // rotation taking normals into view space.
            PSMTXTranspose(m_HWWorldMatInv, m_HWWorldSpecularTexMatrix);
            std::memcpy(m_HWWorldMatInverted, m_HWWorldMat, sizeof m_HWWorldMatInverted);
            m_bWorldInverseHeld = true;
        }
    }
    // Loaded even when nothing was recomputed, because other drawing may have put its own matrices
    // into these slots.
    GXLoadPosMtxImm(m_HWWorldMat, GX_PNMTX1);
    GXLoadTexMtxImm(m_HWWorldSpecularTexMatrix, kSpecularTexMtx, GX_MTX3x4);
}

void KoHWCamera::SetViewMatrix(const KoMatrix44& matrix)
{
    Transpose(matrix, m_HWViewMat);
    // m_HWWorldMat still contains the old view, so even an equal world matrix must be multiplied
    // out again.
    m_bWorldHeld = false;
    GXLoadPosMtxImm(m_HWViewMat, GX_PNMTX0);
    PSMTXInverse(m_HWViewMat, m_HWViewMatInv);
    GXSetCurrentMtx(GX_PNMTX0);
    m_matView = matrix;
    MarkDirty();
}

void KoHWCamera::SetProjectionMatrix(const KoMatrix44& matrix, bool) { SetProjection(matrix, GX_PERSPECTIVE); }

void KoHWCameraWii::SetProjectionOrthoMatrix(const KoMatrix44& matrix) { SetProjection(matrix, GX_ORTHOGRAPHIC); }

void KoHWCameraWii::SetProjection(const KoMatrix44& matrix, GXProjectionType type)
{
    // m_xMatTrn is kept after the load because ProjectionDepths and the unlocked object-to-clip
    // product use it.
    Transpose(matrix, m_xMatTrn);
    GXSetProjection(m_xMatTrn, type);
    // Not the pixel projection, whatever it is: the next direct projection
    // must be sent.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    m_matProj = matrix;
    MarkDirty();
}

void KoHWCamera::SetViewport(float x, float y, float width, float height)
{
    const float W = static_cast<float>(WiiRenderMode::ms_Info.fbWidth);
    // Fractions refer to the frame without 32 of the buffer's lines: with efbHeight 528, a y of
    // 0.5 becomes 248.
    const float H = static_cast<float>(WiiRenderMode::ms_Info.efbHeight - 32);
    const int32_t px = FloatToS32(x * W);
    const int32_t py = FloatToS32(y * H);
    const uint32_t pw = FloatToU32(width * W);
    const uint32_t ph = FloatToU32(height * H);
    // The offsets shift the viewport alone; the scissor rectangle below stays at the unshifted
    // position.
    GXSetViewport(static_cast<float>(px) + m_fViewportXOffset, static_cast<float>(py) + m_fViewportYOffset,
                  static_cast<float>(pw), static_cast<float>(ph), 0.0f, 1.0f);
    RVL_GXSetScissor(static_cast<uint32_t>(px), static_cast<uint32_t>(py), pw, ph, false);
}

void KoHWCameraWii::DoFogEnable(bool enable, GXFogType type)
{
    if (enable && !g_bKillAllFog && type != GX_FOG_NONE) {
        // The depths come from the projection set last, and a later projection does not resend the
        // fog, so call this again after changing it.
        const Depths depths = ProjectionDepths(m_xMatTrn);
        const GXColor colour = {FogColourByte(KoGlobalRenderState::ms_fFogRed),
                                FogColourByte(KoGlobalRenderState::ms_fFogGreen),
                                FogColourByte(KoGlobalRenderState::ms_fFogBlue), 255};
        const float start = KoGlobalRenderState::ms_fFogStartDistance;
        const float thinness = 1.0f - KoGlobalRenderState::ms_fFogEndDensity;
        // Lower end density pushes the end of the fog outwards: density 1 keeps the set distance,
        // 0.5 gives 6 × 0.25 + 1 = 2.5 times it, and 0 gives 7 times.
        const float end = (6.0f * thinness * thinness + 1.0f) * KoGlobalRenderState::ms_fFogEndDistance;
        // An empty or reversed range falls through to the switch-off below, so fog from an earlier
        // call does not linger.
        if (depths.farZ > depths.nearZ && end > start) {
            GXSetFog(type, start, end, depths.nearZ, depths.farZ, colour);
            m_FogType = type;
            m_bFogEnabled = true;
            return;
        }
    }
    // The off command is sent only if this class turned fog on. m_FogType keeps the last type
    // used.
    if (m_bFogEnabled) {
        GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
        m_bFogEnabled = false;
    }
}

const Mtx44* KoHWCameraWii::GetHWMatScreenWorld()
{
    // The pointer leads to a member, so a later call after a matrix change overwrites what the
    // caller sees through it.
    if (!m_bMSWDirty)
        return &m_HWScreenObjMat;
    if (m_bLockView && ms_bLockViewEnabled) {
        const float n = ms_fBackupNearDist, f = ms_fBackupFarDist;
        // Writes the depth terms anew from the backup distances, in the same form that
        // ProjectionDepths inverts. The other two rows stay as SetLockView copied them.
        m_matProjBackup.SetRowZ(KoVector4(0.0f, 0.0f, -n / (f - n), -1.0f));
        m_matProjBackup.SetRowW(KoVector4(0.0f, 0.0f, f * n / (n - f), 0.0f));
        // Row vectors multiply from the left, hence world, view, projection; the transpose then
        // gives the chip's form, which Copy takes as it is.
        m_matWVP = (m_matWorld * m_matViewBackup * m_matProjBackup).GetTranspose();
        Copy(m_matWVP, m_HWScreenObjMat);
    } else {
        // The model-view already includes the view, so one product with the projection suffices.
        PSMTX44Concat(m_xMatTrn, m_HWWorldMat, m_HWScreenObjMat);
    }
    m_bMSWDirty = false;
    return &m_HWScreenObjMat;
}

void KoHWCameraWii::ResetHwCameras()
{
    GXLoadPosMtxImm(m_HWViewMat, GX_PNMTX0);
    GXLoadPosMtxImm(m_HWWorldMat, GX_PNMTX1);
    GXLoadTexMtxImm(m_HWWorldSpecularTexMatrix, kSpecularTexMtx, GX_MTX3x4);
}

bool KoHWCameraWii::SetLockView()
{
    if (!ms_bLockViewEnabled)
        return false;
    const Depths depths = ProjectionDepths(m_xMatTrn);
    ms_fBackupNearDist = depths.nearZ;
    ms_fBackupFarDist = depths.farZ;
    m_matViewBackup = m_matView;
    m_matProjBackup = m_matProj;
    m_bLockView = true;
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    // Must precede the reads below, which take the view matrix and lens values straight from the
    // camera's fields.
    camera->BringUpToDate();
    const KoMatrix44& v = camera->m_ViewMat;
    ms_fBackupFovY = camera->m_fFov;
    ms_fBackupAspectRatio = camera->m_fAspect;
    ms_BackupCameraPos = KoVector4(camera->m_Position, camera->m_Position.pad);
    // In a row-vector view matrix the columns are the camera's axes in world space, and it looks
    // along its negative z. An identity view gives up (0, 1, 0), forwards (0, 0, -1) and right (1,
    // 0, 0).
    ms_BackupCamUp = KoVector4(v.m_vRowX.y, v.m_vRowY.y, v.m_vRowZ.y, 0.0f);
    ms_BackupCamForwards = KoVector4(-v.m_vRowX.z, -v.m_vRowY.z, -v.m_vRowZ.z, 0.0f);
    ms_BackupCamRight = KoVector4(v.m_vRowX.x, v.m_vRowY.x, v.m_vRowZ.x, 0.0f);
    return true;
}

void KoHWCameraWii::RenderViewVolume()
{
    if (!ms_bRenderViewVolumeEnabled || !m_bLockView || !ms_bLockViewEnabled)
        return;
    // Half the frustum's height at distance 1. With a 90 degree field of view and aspect 2, a
    // corner at distance 10 lies 10 up and 20 to the right of the axis.
    const float t = std::tan(0.5f * ms_fBackupFovY);
    const float a = ms_fBackupAspectRatio;
    // Corner of the frozen frustum at distance d, above (up 1) or below (-1)
    // and right (1) or left (-1) of the axis.
    const auto corner = [&](float d, float up, float right) {
        return ms_BackupCameraPos + ms_BackupCamForwards * KoVector4(d) + ms_BackupCamUp * KoVector4(up * d * t) +
               ms_BackupCamRight * KoVector4(right * d * t * a);
    };
    const float n = ms_fBackupNearDist, f = ms_fBackupFarDist;
    // Each face as its four corners in strip order.
    struct Face {
        float d[4], up[4], right[4];
        GXColor colour;
    };
    // Translucent, so the frozen volume shows without hiding the scene.
    constexpr uint8_t kAlpha = 0x60;
    const Face faces[] = {
        {{n, n, n, n}, {1, 1, -1, -1}, {-1, 1, -1, 1}, {255, 255, 255, kAlpha}},   // near
        {{f, f, f, f}, {1, 1, -1, -1}, {-1, 1, -1, 1}, {0, 255, 0, kAlpha}},       // far
        {{n, f, n, f}, {1, 1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 255, kAlpha}},     // left
        {{n, f, n, f}, {1, 1, -1, -1}, {1, 1, 1, 1}, {0, 255, 255, kAlpha}},       // right
        {{n, f, n, f}, {1, 1, 1, 1}, {-1, -1, 1, 1}, {255, 255, 0, kAlpha}},       // top
        {{n, f, n, f}, {-1, -1, -1, -1}, {-1, -1, 1, 1}, {255, 255, 255, kAlpha}}, // bottom
    };

    // Taken before the first state change, so that Restore at the end can undo the changes below.
    const RVL_SavedDrawState saved;
    RVL_ReleaseAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    // Near and far list their corners in the same order and so wind oppositely seen from outside;
    // culling would drop some faces.
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    // World-space positions through the view matrix alone.
    GXSetCurrentMtx(GX_PNMTX0);
    RVL_SetFlatColourDrawing();
    for (const Face& face : faces) {
        GXSetChanMatColor(GX_COLOR0A0, face.colour);
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 4);
        for (int v = 0; v < 4; ++v) {
            const KoVector4 p = corner(face.d[v], face.up[v], face.right[v]);
            GXPosition3f32(p.x, p.y, p.z);
        }
        GXEnd();
    }

    saved.Restore();
}
