/*
 * Shows and measures a string that comes either from the load set's text tables or from a string
 * generator. Changes of generator go through DropGenerator and Adopt, which keep the pointer and
 * its ownership flag in step. The ChangeString overloads drop the generator and point the record
 * at a table string. The fit tests share Measure, which sets the text's bottom edge against that
 * of the scissor rectangle.
 */
#include "ui/objects/CTextObject.h"

#include <cstring>

#include "platform/ConsoleArithmetic.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/objects/CScissorObject.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/objects/ObjectManager.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/viff/ViffUtf.h"

CTextObject::CTextObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), ptextobjectdata(reinterpret_cast<Viff::Object::TextObject*>(entry->index.get()))
{
    // Must come before the string lookup below, which goes through this set.
    m_pLoadSet = DefinitionSet();
    Viff::Object::TextObject& data = *ptextobjectdata;
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::KeyFrameData));
    data.font_ptr = g_font_manager.FindFont(data.font_hash);
    data.string_ptr = m_pLoadSet != nullptr ? m_pLoadSet->m_TextManager.GetString(data.string_hash) : nullptr;
    BindScissor(data.scissor_hash, data.scissor_ptr);
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    ResetObject(false);
}

CTextObject::~CTextObject() { DropGenerator(); }

void CTextObject::DropGenerator()
{
    // Only an owned generator is deleted; a borrowed one stays with its caller. Both fields are
    // cleared either way, so KillObject followed by the destructor frees it once.
    if (m_bAllocatedStringGen)
        delete m_pStringGenerator;
    m_pStringGenerator = nullptr;
    m_bAllocatedStringGen = false;
}

void CTextObject::Adopt(CStringGenerator* generator, bool owned)
{
    DropGenerator();
    m_pStringGenerator = generator;
    // A null generator is never marked as owned.
    m_bAllocatedStringGen = owned && generator != nullptr;
}

void CTextObject::KillObject()
{
    DropGenerator();
    CObjectEntry::KillObject();
}

// Rebinds the scissor and pointer area only; the font and string pointers stay as the constructor
// or a later setter left them.
void CTextObject::FixupPointers()
{
    Viff::Object::TextObject& data = *ptextobjectdata;
    if (data.scissor_hash != 0)
        m_pScissorObject = BindScissor(data.scissor_hash, data.scissor_ptr);
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}

bool CTextObject::Render()
{
    if (!IsDrawable())
        return false;
    // With neither a generator nor a table string there is nothing to draw, and m_bDirty stays as
    // it was.
    if (m_pStringGenerator == nullptr && ptextobjectdata->string_ptr.Address() == 0)
        return false;
    ViffRenderer::RenderKeyframeText(m_KeyFrameState.KeyframeData, m_pParentPtr, ptextobjectdata, m_pStringGenerator,
                                     this);
    m_bDirty = false;
    return true;
}

void CTextObject::SetStringGenerator(CStringGenerator* generator) { Adopt(generator, false); }

void CTextObject::CopyStringGenerator(CStringGenerator* generator)
{
    CSizedStringGen* copy = nullptr;
    if (generator != nullptr) {
        unsigned char buffer[CStringGenerator::kMaxString];
        // The string is taken before Adopt runs, because the source may be the generator this
        // object owns, which Adopt deletes.
        generator->GenerateString(buffer, sizeof(buffer));
        const auto length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(buffer)));
        // Length counts bytes, not characters, and the extra one holds the terminator: "abc"
        // allocates 4 and copies 4.
        copy = new CSizedStringGen(length + 1);
        std::memcpy(copy->m_String, buffer, static_cast<size_t>(length) + 1);
    }
    Adopt(copy, true);
}

CSizedStringGen* CTextObject::AllocStringGenerator(int length)
{
    // One more than asked, for the terminator.
    auto* generator = new CSizedStringGen(length + 1);
    Adopt(generator, true);
    return generator;
}

bool CTextObject::ChangeString(uint32_t hash)
{
    // The lookup comes first, so a miss leaves the generator and the old string in place.
    const char* text = m_pLoadSet != nullptr ? m_pLoadSet->m_TextManager.GetString(hash) : nullptr;
    if (text == nullptr)
        return false;
    m_bDirty = true;
    DropGenerator();
    // Only the pointer changes; string_hash keeps its earlier value.
    ptextobjectdata->string_ptr = text;
    return true;
}

bool CTextObject::ChangeString(uint32_t hash, const ViffLoadSet* set)
{
    const char* text = set != nullptr ? set->m_TextManager.GetString(hash) : nullptr;
    m_bDirty = true;
    // Dropped before the result is checked: on a miss the object falls back to the table string it
    // already had.
    DropGenerator();
    if (text == nullptr)
        return false;
    ptextobjectdata->string_ptr = text;
    return true;
}

bool CTextObject::SetNewFont(uint32_t hash)
{
    Viff::Font::TableEntry* font = g_font_manager.FindFont(hash);
    if (font == nullptr)
        return false;
    // Pointer and hash change together, and only once the font is found.
    ptextobjectdata->font_ptr = font;
    ptextobjectdata->font_hash = hash;
    return true;
}

float CTextObject::GetStringHeightYExtent(uint32_t keyFrameHash, char16_t* text, const Viff::Font::TableEntry* font,
                                          float width)
{
    const Viff::KeyFrame::KeyFrameData* key =
        m_pKeyFrameEntry != nullptr ? m_pKeyFrameEntry->GetKeyFrameDataByHash(keyFrameHash) : nullptr;
    if (key == nullptr || font == nullptr)
        return 0.0f;
    const float h = m_pScene != nullptr ? m_pScene->m_ToolScreenHeight : 0.0f;
    char16_t wrapped[CStringGenerator::kMaxString];
    const char16_t* lines = text;
    if (ptextobjectdata->word_wrap != 0) {
        g_font_manager.ProcessWordWrap(font, text, wrapped, CStringGenerator::kMaxString, width, 1.0f);
        lines = wrapped;
    }
    const float lineHeight = static_cast<float>(font->baseline_adder) * font->scale_y * h;
    // Starts at the key's y plus one line, so empty text still counts as one line. With y 0.25, a
    // screen height of 480, baseline_adder 20 and scale_y 0.0025, a line is 24 and the extent
    // starts at 144.
    float extent = key->y * h + lineHeight;
    for (const char16_t* c = lines; *c != 0; ++c) {
        // 10 is the line feed, and each adds a line: two of them take 144 to 192.
        if (*c == 10)
            extent += lineHeight;
    }
    return extent;
}

bool CTextObject::Measure(const unsigned char* text, uint32_t keyFrameHash, float* extent, float* bottom)
{
    if (text == nullptr)
        return false;
    char16_t units[CStringGenerator::kMaxString];
    utf8_to_utf16(units, CStringGenerator::kMaxString, reinterpret_cast<const char*>(text));
    const Viff::Font::TableEntry* font = ptextobjectdata->font_ptr;
    const CScissorObject* scissor = ptextobjectdata->scissor_ptr;
    if (font == nullptr || scissor == nullptr || scissor->m_pKeyFrameEntry == nullptr)
        return false;
    // The same hash is used twice: here among the scissor's key frames, and in
    // GetStringHeightYExtent among the text's own.
    const Viff::KeyFrame::KeyFrameData* k = scissor->m_pKeyFrameEntry->GetKeyFrameDataByHash(keyFrameHash);
    if (k == nullptr)
        return false;
    const float w = m_pScene != nullptr ? m_pScene->m_ToolScreenWidth : 0.0f;
    // Key positions and scissor sizes are fractions of the screen: y 0.5 plus scale_y 0.25 on a
    // height of 480 puts the bottom at 360. Without a scene both factors are 0, and so are the
    // results.
    const float h = m_pScene != nullptr ? m_pScene->m_ToolScreenHeight : 0.0f;
    *bottom = (k->y + k->scale_y) * h;
    *extent = GetStringHeightYExtent(keyFrameHash, units, font, k->scale_x * w);
    return true;
}

bool CTextObject::DoesTextObjectFit(const unsigned char* text, uint32_t keyFrameHash)
{
    float extent = 0.0f;
    float bottom = 0.0f;
    // Text that ends exactly on the scissor's bottom edge fits; text that cannot be measured does
    // not.
    return Measure(text, keyFrameHash, &extent, &bottom) && !(extent > bottom);
}

void CTextObject::CalcTextScissorLines(const unsigned char* text, uint32_t keyFrameHash, int& overlap)
{
    float extent = 0.0f;
    float bottom = 0.0f;
    // The result is in tool pixels, not lines: extent 384 against bottom 360 gives 24, and a
    // negative value is room to spare. When Measure fails, overlap keeps the caller's value.
    if (Measure(text, keyFrameHash, &extent, &bottom))
        overlap = FloatToS32(extent - bottom);
}
