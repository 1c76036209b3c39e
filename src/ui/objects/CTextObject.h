#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"
#include "ui/system/FontManager.h"

class CStringGenerator;
class CSizedStringGen;

namespace Viff::Object {

struct TextObject {
    BEU32 font_hash;
    BEU32 string_hash;
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 scissor_hash;
    BEArenaPtr<Viff::Font::TableEntry> font_ptr; // run time
    BEArenaPtr<const char> string_ptr;           // run time: UTF-8 from the text tables
    BEU32 keyframe_ptr;
    BEU32 pointerarea_ptr;
    BEArenaPtr<CScissorObject> scissor_ptr;
    BEU16 justification; // 0 left, 1 centred, 2 right
    BEU8 word_wrap;
    BEU8 is_constrained;
    BEFloat constrain_value; // widest line, fraction of the tool screen width
    BEU32 is_bilinear;
    BEI32 blend_type;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
static_assert(sizeof(TextObject) == 68);

} // namespace Viff::Object

// A text object ("TEXT"): a string in a font, from the file set's text
// tables or from a string generator, which the object may own.
class CTextObject : public CObjectEntry {
public:
    explicit CTextObject(const Viff::Object::TableEntry* entry);
    ~CTextObject() override;

    void KillObject() override;
    // Whether the object is to be seen now; the drawing itself is the UI
    // renderer's.
    bool Render() override;
    const void* GetData() const override { return ptextobjectdata; }
    int GetLayer() const override { return ptextobjectdata->layer; }
    void StoreLayer(int layer) override { ptextobjectdata->layer = layer; }
    uint32_t GetObjectSize() override { return (sizeof(CTextObject) + 15u) & ~15u; }
    void FixupPointers() override;

    // Shows the caller's generator (which must outlive its use here).
    void SetStringGenerator(CStringGenerator* generator);
    // Shows a copy of the generator's current string (none for null).
    void CopyStringGenerator(CStringGenerator* generator);
    // An owned generator with room for `length` characters, to write into.
    CSizedStringGen* AllocStringGenerator(int length);
    // The table string of that hash in the object's own file set; false,
    // changing nothing, when it has none.
    bool ChangeString(uint32_t hash);
    // The same in `set`; the generator is dropped whatever the result.
    bool ChangeString(uint32_t hash, const ViffLoadSet* set);
    bool SetNewFont(uint32_t hash);

    // Measures against the scissor object's key frame `keyFrameHash`.
    bool DoesTextObjectFit(const unsigned char* text, uint32_t keyFrameHash);
    void CalcTextScissorLines(const unsigned char* text, uint32_t keyFrameHash, int& overlap);
    // The bottom of `text` laid out from the object's key frame
    // `keyFrameHash` (wrapped at `width` when the object wraps), tool pixels.
    float GetStringHeightYExtent(uint32_t keyFrameHash, char16_t* text, const Viff::Font::TableEntry* font,
                                 float width);

    Viff::Object::TextObject* ptextobjectdata;
    CStringGenerator* m_pStringGenerator = nullptr;
    bool m_bAllocatedStringGen = false;

private:
    void DropGenerator();
    void Adopt(CStringGenerator* generator, bool owned);
    // The scissor's key frame `keyFrameHash` and the extent of `text`
    // against it; false when something is missing.
    bool Measure(const unsigned char* text, uint32_t keyFrameHash, float* extent, float* bottom);
};
