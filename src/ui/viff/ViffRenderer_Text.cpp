// Text: a text object's string laid out in its font, one textured quad per
// glyph.
#include <cmath>

#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/objects/CTextObject.h"
#include "ui/system/FontManager.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/viff/ViffRendererDetail.h"
#include "ui/viff/ViffUtf.h"
#include "platform/gx/GX.h"
#include "ui/system/WiiTextureManager.h"

using namespace viff_render;

namespace {

// One limit serves the generated bytes and the converted units. Each unit uses up at least one
// byte of UTF-8, so a generated string that fits its buffer also fits once converted.
constexpr uint32_t kMaxText = CStringGenerator::kMaxString;
constexpr char16_t kLineFeed = 10;

// The glyph drawn for `code`: a character the font lacks is drawn as '?'
// when the font has one, else as the font's fallback glyph.
const character_info* GlyphFor(const Viff::Font::TableEntry* font, char16_t code)
{
    const character_info* glyph = g_font_manager.GetCharacter(font, code);
    // 0xFFFF marks the fallback glyph. If '?' is missing too, the second lookup yields the
    // fallback again.
    if (glyph != nullptr && glyph->char_code == 0xFFFF)
        return g_font_manager.GetCharacter(font, u'?');
    return glyph;
}

} // namespace

// Prepares what DrawString needs: the matrix, the colour and the string in UTF-16. A generator,
// when given, takes precedence over the string in the object's data.
void ViffRenderer::RenderKeyframeText(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                      Viff::Object::TextObject* data, CStringGenerator* generator,
                                      const CTextObject* object)
{
    if (object->m_pScene == nullptr)
        return;
    const CSceneEntry& scene = *object->m_pScene;
    SetBlendType(data->blend_type);
    // Unlike a quad, text carries its key-frame scale in its matrix.
    const float c = std::cos(kf.rotation);
    const float s = std::sin(kf.rotation);
    // The rows are the x axis, the y axis and the origin, which lies at the anchor. DrawString
    // starts its lines at minus the anchor, so scale and rotation pivot there. With a width of
    // 640, x 0.1 and anchor 0.25, the origin is 224 and a line starts at -160: it lands at 64 at
    // scale 1 and at -96 at scale 2.
    VrnMatrix transform(VrnVector4(c * kf.scale_x, s * kf.scale_x, 0.0f, 0.0f),
                        VrnVector4(-s * kf.scale_y, c * kf.scale_y, 0.0f, 0.0f), VrnVector4(0.0f, 0.0f, 1.0f, 0.0f),
                        VrnVector4((kf.x + data->anchor_x) * scene.m_ToolScreenWidth,
                                   (kf.y + data->anchor_y) * scene.m_ToolScreenHeight, 0.0f, 1.0f));
    // The result replaces the first operand, so Matrix_Multiply has to allow its output to be one
    // of its inputs.
    if (parent != nullptr)
        Matrix_Multiply(&transform, &transform, &parent->m_myMat);
    float colour[4];
    ObjectColour(colour, kf, parent);
    // Fully transparent text ends here, before the generator is asked for a string.
    if (colour[3] == 0.0f)
        return;
    const GXColor rgba = ToRGBA8(colour);
    unsigned char generated[kMaxText];
    const char* utf8 = nullptr;
    if (generator != nullptr) {
        generator->GenerateString(generated, kMaxText);
        utf8 = reinterpret_cast<const char*>(generated);
    } else if (data->font_ptr.Address() != 0 && data->string_ptr.Address() != 0) {
        utf8 = data->string_ptr;
    }
    // Stays unfilled when there is no source string, which is why DrawString is then given null
    // instead of this buffer.
    char16_t text[kMaxText];
    if (utf8 != nullptr)
        utf8_to_utf16(text, kMaxText, utf8);
    const uint32_t packed = Packed(rgba);
    DrawString(data, utf8 != nullptr ? text : nullptr, transform, object, packed, &scene);
}

// Walks the string line by line with a pen (x, y) measured from the anchor. Each glyph's box is
// built in that space, put through `transform` and then converted to screen coordinates.
void ViffRenderer::DrawString(Viff::Object::TextObject* data, const char16_t* text, VrnMatrix transform,
                              const CTextObject* object, uint32_t colour, const CSceneEntry* scene)
{
    if (!GXDrawsRead())
        return; // laying out glyphs nobody sees
    // No colour is passed here; the material colour is set with each glyph below.
    SetTexturedQuadState(nullptr);
    SetScissor(data->scissor_ptr, *scene);
    const float w = scene->m_ToolScreenWidth;
    const float h = scene->m_ToolScreenHeight;
    float y = -data->anchor_y * h;
    const Viff::Font::TableEntry* font = data->font_ptr;
    if (font == nullptr || text == nullptr || text[0] == 0)
        return;
    // Declared at function level because `text` may point into it until the last glyph is drawn.
    char16_t wrapped[kMaxText];
    if (data->word_wrap != 0) {
        VrnVector2 tl;
        VrnVector2 br;
        // The width of the scissor region is the width to wrap to.
        GetScissorRegion(data->scissor_ptr, tl, br, scene);
        g_font_manager.ProcessWordWrap(font, text, wrapped, kMaxText, br.x - tl.x, transform.GetRowX().x);
        text = wrapped;
    }
    // Lines wider than the limit are squeezed to fit; heights never are.
    float sx = 1.0f;
    // Measured after wrapping, so the limit applies to the lines as they will be drawn. With a
    // limit of 320 and a widest line of 400, sx is 0.8 for every line, the shorter ones included.
    // The test for 0 guards the division.
    if (data->is_constrained != 0) {
        const float limit = data->constrain_value * w;
        const auto widest = static_cast<float>(g_font_manager.GetMaxStringPixelLength(font, text));
        if (widest != 0.0f && widest >= limit)
            sx = limit / widest;
    }
    // Unpacks the colour with red in the top byte: 0xFF8000C0 becomes 255, 128, 0, 192.
    const GXColor material{static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                           static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
    const WiiTextureManager* textures = object->m_pLoadSet != nullptr ? &object->m_pLoadSet->m_TextureManager : nullptr;
    // The texture set last, so that a run of glyphs from the same one sets it only once.
    const WiiTextureEntry* bound = nullptr;
    for (const char16_t* line = text; *line != 0;) {
        float x = -data->anchor_x * w;
        const auto length = static_cast<float>(g_font_manager.GetStringPixelLength(font, line));
        // 1 centres the line on its start and 2 ends it there; other values leave it starting
        // there. A length of 100 at sx 0.8 moves the pen back by 40 or 80.
        if (data->justification == 1)
            x -= length * sx * 0.5f;
        else if (data->justification == 2)
            x -= length * sx;
        const char16_t* at = line;
        for (; *at != 0 && *at != kLineFeed; ++at) {
            const character_info* glyph = GlyphFor(font, *at);
            if (glyph == nullptr)
                continue;
            float k = 0.0f;
            // A glyph without a graphic, as a space can be, only advances the pen and gets no
            // kerning.
            if (glyph->hasgraphic != 0) {
                const WiiTextureEntry* texture = textures != nullptr ? textures->GetTexture(glyph->texture_hash) : nullptr;
                // A texture that cannot be found ends the whole string, not just this glyph; quads
                // already sent remain.
                if (texture == nullptr)
                    return;
                if (texture != bound) {
                    texture->SetTexture();
                    bound = texture;
                }
                // The first glyph of a line has no neighbour: at[-1] would be the preceding line
                // feed or lie before the buffer.
                if (at != line)
                    k = static_cast<float>(g_font_manager.GetKerning(font, *at, at[-1])) * sx;
                // sx is applied to horizontal measures alone: kerning, shifts and width. A
                // positive yadjust raises the glyph.
                const float left = x + k + static_cast<float>(int16_t{glyph->preshift}) * sx;
                const float top = y - static_cast<float>(int16_t{glyph->yadjust});
                const float right = left + static_cast<float>(uint16_t{glyph->w}) * sx;
                const float bottom = top + static_cast<float>(uint16_t{glyph->h});
                const Viff::Texture::TableEntry& image = *texture->m_pTextureData;
                const float iw = image.ImageWidth;
                const float ih = image.ImageHeight;
                // Both edges move back by half a texel, so the sampled width is unchanged: x 10
                // and w 8 in an image 64 wide give 9.5/64 to 17.5/64.
                const float u0 = (static_cast<float>(uint16_t{glyph->x}) - 0.5f) / iw;
                const float v0 = (static_cast<float>(uint16_t{glyph->y}) - 0.5f) / ih;
                const float u1 = (static_cast<float>(glyph->x + glyph->w) - 0.5f) / iw;
                const float v1 = (static_cast<float>(glyph->y + glyph->h) - 0.5f) / ih;
                const VrnVector3 box[4] = {VrnVector3(left, top, 1.0f), VrnVector3(right, top, 1.0f),
                                           VrnVector3(right, bottom, 1.0f), VrnVector3(left, bottom, 1.0f)};
                const float u[4] = {u0, u1, u1, u0};
                const float v[4] = {v0, v0, v1, v1};
                VrnToolVertex quad[4];
                for (int i = 0; i < 4; ++i) {
                    VrnVector3 p;
                    Matrix_CalcPoint3(&p, &transform, &box[i]);
                    const VrnVector2 screen = ToScreen(VrnVector4(p.x, p.y, p.z, 1.0f), *scene);
                    quad[i] = VrnToolVertex{VrnVector3(screen.x, screen.y, 0.0f), u[i], v[i], colour};
                }
                GXSetChanMatColor(GX_COLOR0A0, material);
                SendTexturedStrip(quad);
            }
            // The kerning is added to the pen as well, so the rest of the line moves with this
            // glyph.
            x += static_cast<float>(int16_t{glyph->postshift}) * sx + k;
        }
        // Steps over the line feed. Without this the next line would start on it and the outer
        // loop would never end. An empty line still moves y down.
        if (*at == kLineFeed)
            ++at;
        y += static_cast<float>(int32_t{font->baseline_adder});
        line = at;
    }
}
