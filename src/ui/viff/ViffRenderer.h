#pragma once

#include <cstdint>

#include "ui/viff/ViffKeyFrame.h"
#include "ui/system/VrnMatrix.h"

class CCallbackObject;
class CGouraudObject;
class CMessageBox;
class CParticleSystemObject;
class CGroupObject;
class CKeyFrameEntry;
class CSceneEntry;
class CScissorObject;
class CStringGenerator;
class CTextObject;
class CTextureObject;
struct ViffLoadSet;
namespace Viff::Object {
struct TextObject;
} // namespace Viff::Object

// Draws the UI objects in immediate mode. A batch of UI drawing sits between
// BeginFrame, which puts the chip into an orthographic, unculled, depth-free
// state with both alpha comparisons passing, and EndFrame, which puts
// blending, depth and the alpha compare back to the 3-D defaults (culling,
// the projection and the last scissor stay). Each object sets its own blend
// mode, scissor and colour. Positions are fractions of the scene's tool
// screen; the scene maps tool pixels to the screen.
class ViffRenderer {
public:
    // The colour quadruple of each box corner (top-left, top-right,
    // bottom-right, bottom-left) in a gouraud key frame, which stores them
    // top-left, bottom-left, top-right, bottom-right.
    static constexpr int kCornerColour[4] = {0, 2, 3, 1};

    // The scissor object and scene of the object drawn last (null: none);
    // cleared by BeginFrame.
    static CScissorObject* s_pCurrentScissor;
    static const CSceneEntry* s_pCurrentScissorScene;

    struct ManagedVBuffer {
        static uint32_t ms_uBufferSize;
        static VrnMatrix ms_OrthoProjection; // 1280 × 720, depth 1 to 10000
    };

    static void Initialise();
    // `renderListHash` becomes the scene manager's current list; an opaque
    // frame draws without blending and ignores every blend change until
    // EndFrame.
    static void BeginFrame(uint32_t renderListHash, bool opaque);
    static void EndFrame();
    // The pixel projection, for callbacks that draw their own content.
    static void SetDefault2DRenderStates(bool);
    static void RestoreDefault3DRenderStates() {}
    static bool IsTextureValid(const ViffLoadSet*, uint32_t) { return true; }

    // The object's rotation about its anchor and its place on the tool
    // screen, in tool pixels; no scale.
    static void CreateObjectMatrix(VrnMatrix* out, const Viff::KeyFrame::KeyFrameData& kf, float anchorX, float anchorY,
                                   const CSceneEntry* scene);
    // The object's box in tool pixels: top-left, top-right, bottom-right,
    // bottom-left, scaled by (factorX, factorY), through the object matrix
    // and the parent group's.
    static void TransformedBox(VrnVector4 corners[4], const Viff::KeyFrame::KeyFrameData& kf, float factorX,
                               float factorY, const CKeyFrameEntry* keys, float anchorX, float anchorY,
                               const CSceneEntry& scene, const CGroupObject* parent);
    // The region a scissor object clips to, in tool pixels (the scene's clip
    // rectangle in screen pixels for none).
    static void GetScissorRegion(CScissorObject* scissor, VrnVector2& tl, VrnVector2& br, const CSceneEntry* scene);

    static void RenderKeyframeQuad(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                   const CTextureObject* object);
    static void RenderKeyframeText(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                   Viff::Object::TextObject* data, CStringGenerator* generator,
                                   const CTextObject* object);
    // Lays `text` out in the object's font (lines, justification, wrapping
    // and squeezing by the payload) and draws its glyphs through
    // `transform` (font units to tool pixels) in `colour` (RGBA8).
    static void DrawString(Viff::Object::TextObject* data, const char16_t* text, VrnMatrix transform,
                           const CTextObject* object, uint32_t colour, const CSceneEntry* scene);
    static void RenderKeyframeGouraud(const Viff::KeyFrame::GouraudKeyFrameData& kf, const CGroupObject* parent,
                                      const CGouraudObject* object);
    // Sets the object's scissor and hands its corners to its game callback.
    static void RenderKeyframeCallback(const CCallbackObject* object);
    // The message box's frame: its nine textures over its box, scaled as
    // the key frame says, in its colour.
    static void RenderKeyframeMessageBox(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                         const CMessageBox* object);
    // The particles of the system's emitter, each a square of its texture.
    static void RenderKeyframeParticles(const Viff::KeyFrame::ParticleKeyFrameData& kf, const CGroupObject* parent,
                                        const CParticleSystemObject* object);
};
