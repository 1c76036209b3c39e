#pragma once

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "platform/gx/GX.h"

// The matrices the graphics chip draws with, in its own column-vector form
// (the transposes of the engine's row-vector matrices): the view in position
// slot 0, the model-view of whatever is drawn in slot 1, the view rotation
// for specular texture generation in texture slot 57, and the projection.
// Also hardware fog, the viewport and a debug lock that freezes the culling
// frustum while drawing goes on from the live camera.
class KoHWCameraWii {
public:
    // Reloads the three matrix slots after a primitive used them for
    // something else.
    void ResetHwCameras();
    void SetProjectionOrthoMatrix(const KoMatrix44& matrix);
    // Fog between the projection's near and far planes from the global
    // render state's colour and distances; off when not wanted or when the
    // range is unusable.
    void DoFogEnable(bool enable, GXFogType type);
    // The object-to-clip matrix of the current world matrix, recomputed when
    // world, view or projection changed since.
    const Mtx44* GetHWMatScreenWorld();
    // Freezes the culling frustum at the current view (debug switch
    // ms_bLockViewEnabled); false when the switch is off.
    bool SetLockView();
    void ResetLockView() { m_bLockView = false; }
    // Draws the frozen frustum (debug switch ms_bRenderViewVolumeEnabled).
    void RenderViewVolume();

    KoMatrix44 m_matWorld;
    KoMatrix44 m_matView;
    KoMatrix44 m_matProj;
    KoMatrix44 m_matWVP;
    bool m_bWVPDirty = false;
    bool m_bMSWDirty = false;
    bool m_bFogEnabled = false;
    bool m_bCameraHasFog = false;
    GXFogType m_FogType = GX_FOG_PERSP_EXP2;
    Mtx44 m_HWViewMat = {};
    Mtx m_HWViewMatInv = {};
    Mtx44 m_HWWorldMat = {};
    Mtx m_HWWorldMatInv = {};
    Mtx44 m_xMatTrn = {};
    Mtx44 m_HWObjMat = {};
    Mtx m_HWWorldSpecularTexMatrix = {};
    Mtx44 m_HWScreenObjMat = {};
    float m_fViewportXOffset = 0.0f;
    float m_fViewportYOffset = 0.0f;
    bool m_bLockView = false;
    KoMatrix44 m_matViewBackup;
    KoMatrix44 m_matProjBackup;

    static bool ms_bLockViewEnabled;
    static bool ms_bRenderViewVolumeEnabled;
    static float ms_fBackupNearDist;
    static float ms_fBackupFarDist;
    static float ms_fBackupFovY;
    static float ms_fBackupAspectRatio;
    static KoVector4 ms_BackupCameraPos;
    static KoVector4 ms_BackupCamUp;
    static KoVector4 ms_BackupCamForwards;
    static KoVector4 ms_BackupCamRight;

protected:
    void SetProjection(const KoMatrix44& matrix, GXProjectionType type);
    void MarkDirty() { m_bWVPDirty = m_bMSWDirty = true; }
};

class KoHWCamera : public KoHWCameraWii {
public:
    // Per drawn object: loads the model-view (view × object) and its
    // specular rotation. Set the view first.
    void SetWorldMatrix(const KoMatrix44& matrix);
    void SetViewMatrix(const KoMatrix44& matrix);
    void SetProjectionMatrix(const KoMatrix44& matrix, bool unused);
    // Fractions of the drawable frame.
    void SetViewport(float x, float y, float width, float height);

private:
    // Whether m_HWWorldMat is the model-view of m_matWorld under the current
    // view: objects drawn one after another often share a world matrix (the
    // whole static scene has none of its own), and it is not multiplied out
    // again for them.
    bool m_bWorldHeld = false;
    // The model-view whose inverse and specular rotation are held: objects
    // drawn one after another often share it, and its inverse is not
    // worked out again for them.
    Mtx m_HWWorldMatInverted = {};
    bool m_bWorldInverseHeld = false;
};

extern KoHWCamera g_hwCamera;
// Debug switch: no fog anywhere.
extern bool g_bKillAllFog;

// The texture-matrix slot of the specular rotation.
inline constexpr uint32_t kSpecularTexMtx = GX_TEXMTX9;
