// The renderer's drawing of the kinds that draw more than one quad: a
// message box's frame of nine pieces and a particle system's particles.
#include <algorithm>
#include <cmath>

#include "platform/gx/GX.h"
#include "ui/CMessageBox.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/objects/UiParticleEmitter.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/system/WiiTextureManager.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/viff/ViffRendererDetail.h"

using namespace viff_render;

namespace {

// Length in the picture plane; z and w play no part.
float Distance(const VrnVector4& a, const VrnVector4& b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace

// Cuts the transformed box into a three by three grid and draws one textured quad per cell, all
// nine in the same colour. The outer cells keep the border's size while the middle ones stretch
// with the box.
void ViffRenderer::RenderKeyframeMessageBox(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                            const CMessageBox* object)
{
    // The frame is for the chip alone.
    if (object->m_pScene == nullptr || !GXDrawsRead())
        return;
    const CSceneEntry& scene = *object->m_pScene;
    const Viff::Object::MessageBoxObject& data = *object->m_pMessageBoxData;
    SetBlendType(0);
    SetScissor(data.scissor_ptr, scene);
    VrnVector4 box[4];
    TransformedBox(box, kf, kf.scale_x, kf.scale_y, object->m_pKeyFrameEntry, 0.0f, 0.0f, scene, parent);
    float colour[4];
    ObjectColour(colour, kf, parent);
    const GXColor rgba = ToRGBA8(colour);
    // Where the border ends across and down, as shares of the box's sides;
    // a border wider than half the box meets the other in the middle.
    const float across = Distance(box[0], box[1]), down = Distance(box[0], box[3]);
    // Dividing by the side's length turns the border into a share of it: a border of 20 on a side
    // of 200 gives 0.1, so the cuts fall at 0, 0.1, 0.9 and 1. A border of 150 is held at 0.5,
    // which leaves the middle column no width. A side of length 0 takes 0.5 without dividing.
    const float bx = across > 0.0f ? std::clamp(static_cast<float>(int16_t{data.w}) / across, 0.0f, 0.5f) : 0.5f;
    const float by = down > 0.0f ? std::clamp(static_cast<float>(int16_t{data.h}) / down, 0.0f, 0.5f) : 0.5f;
    const float us[4] = {0.0f, bx, 1.0f - bx, 1.0f};
    const float vs[4] = {0.0f, by, 1.0f - by, 1.0f};
    // Maps shares of the box to a point by walking from corner 0 towards corners 1 and 3, so the
    // grid turns with a rotated box. Corner 2 is not read: the box is taken to be a parallelogram.
    const auto at = [&](float u, float v) {
        return VrnVector4(box[0].x + u * (box[1].x - box[0].x) + v * (box[3].x - box[0].x),
                          box[0].y + u * (box[1].y - box[0].y) + v * (box[3].y - box[0].y), 0.0f, 1.0f);
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // The textures are stored row by row: 0 is the top-left corner, 4 the middle, 8 the
            // bottom-right corner.
            const WiiTextureEntry* texture = data.texture_pointers[3 * row + column];
            // A piece without a texture leaves its cell undrawn; the others still appear.
            if (texture == nullptr)
                continue;
            float u[4], v[4];
            UsedPart(*texture, u, v);
            // The corners run top-left, top-right, bottom-right, bottom-left, and must stay in
            // step with the u and v that UsedPart fills in.
            const VrnVector4 piece[4] = {at(us[column], vs[row]), at(us[column + 1], vs[row]),
                                         at(us[column + 1], vs[row + 1]), at(us[column], vs[row + 1])};
            texture->SetTexture();
            SetTexturedQuadState(&rgba);
            VrnToolVertex quad[4];
            for (int i = 0; i < 4; ++i) {
                const VrnVector2 p = ToScreen(piece[i], scene);
                quad[i] = VrnToolVertex{VrnVector3(p.x, p.y, 0.0f), u[i], v[i], Packed(rgba)};
            }
            SendTexturedStrip(quad);
        }
}

void ViffRenderer::RenderKeyframeParticles(const Viff::KeyFrame::ParticleKeyFrameData& kf, const CGroupObject* parent,
                                           const CParticleSystemObject* object)
{
    const Viff::Object::ParticleObject& data = *object->m_pParticleObjectData;
    const WiiTextureEntry* texture = data.texture_ptr;
    const UiParticleEmitter* emitter = object->m_pEmitter;
    // The particles are for the chip alone.
    if (object->m_pScene == nullptr || texture == nullptr || emitter == nullptr || emitter->Particles().empty() ||
        !GXDrawsRead())
        return;
    const CSceneEntry& scene = *object->m_pScene;
    // Blend type, scissor and texture are the same for the whole system, so they are set once
    // ahead of the loop; only colour and corners change from particle to particle.
    SetBlendType(data.blend_type);
    SetScissor(data.scissor_ptr, scene);
    texture->SetTexture();
    float colour[4];
    ObjectColour(colour, kf, parent);
    // Kept apart because the loop overwrites colour[3]; fading that value in place would carry one
    // particle's fade into the next.
    const float alpha = colour[3];
    const int32_t decay = kf.particle_decaytime;
    float u[4], v[4];
    UsedPart(*texture, u, v);
    for (const UiParticleEmitter::Particle& p : emitter->Particles()) {
        // Share of the life already spent. At age 15 of 60 it is 0.25, so a size going from 8 to
        // 16 stands at 10 and half is 5.
        const float grown = static_cast<float>(p.age) / static_cast<float>(p.life);
        const float half =
            0.5f * (kf.particle_start_size + grown * (kf.particle_end_size - kf.particle_start_size));
        const int32_t left = p.life - p.age;
        // Full alpha until fewer than `decay` steps are left, then a straight fade: with a decay
        // of 20 and 5 left, a quarter remains. A decay of 0 or less means no fade and avoids the
        // division.
        colour[3] = alpha * (decay > 0 && left < decay ? static_cast<float>(left) / static_cast<float>(decay) : 1.0f);
        const GXColor rgba = ToRGBA8(colour);
        SetTexturedQuadState(&rgba);
        // The square turned about its middle: corners top-left, top-right,
        // bottom-right, bottom-left.
        const float c = std::cos(p.rotation) * half, s = std::sin(p.rotation) * half;
        // c and s already contain the half size. Without rotation s is 0 and the corners are plus
        // and minus half about the middle.
        const float dx[4] = {-c + s, c + s, c - s, -c - s};
        const float dy[4] = {-s - c, s - c, s + c, -s + c};
        VrnToolVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            // The particle's position goes to the screen without the parent's matrix; the parent
            // only affects the colour.
            const VrnVector2 at = ToScreen(VrnVector4(p.x + dx[i], p.y + dy[i], 0.0f, 1.0f), scene);
            quad[i] = VrnToolVertex{VrnVector3(at.x, at.y, 0.0f), u[i], v[i], Packed(rgba)};
        }
        SendTexturedStrip(quad);
    }
}
