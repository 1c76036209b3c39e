/*
 * Validates the chunk payloads of a UI file and hands them to the managers that index them. Check
 * sees a payload while its pointers are still offsets from the payload's start; the loader then
 * turns those offsets into arena addresses, and Link registers the result. Unlink takes the same
 * address out again. A Check therefore proves two things: that the tables and arrays it follows
 * lie inside the payload, and that relocation will not change the counts and kinds it relied on.
 * Key frames, objects, texts and textures go to the current load set, scenes and fonts to global
 * managers.
 */
#include "ui/viff/ViffChunkHandlers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ByteOrder.h"
#include "platform/gx/GX.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/system/FontManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffKeyFrame.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffObject.h"
#include "ui/viff/ViffTextManager.h"
#include "ui/system/WiiTextureManager.h"

namespace {

// `count` records of `recordSize` bytes fit behind `header` bytes.
bool TableFits(uint32_t size, uint32_t header, uint32_t count, uint32_t recordSize)
{
    // Dividing the room instead of multiplying the count keeps a huge count from wrapping round.
    // With 64 bytes, a 4-byte header and 20-byte records, 60 / 20 allows 3 records and refuses 4.
    return size >= header && count <= (size - header) / recordSize;
}

// Returns false so that a check can report and leave in one statement. CheckPair builds its
// message from the reason, so a refusal has to set one.
bool Refuse(const char** error, const char* reason)
{
    *error = reason;
    return false;
}

constexpr const char* kCountRelocated = "a count or kind word is relocated";

// A byte range of a payload; `written` when the runtime writes into it.
struct Span {
    // Both are offsets from the payload's start, with `end` one past the last byte.
    uint32_t begin;
    uint32_t end;
    bool written;
};

// True when a written span shares a byte with any other span (read-only
// spans may share bytes with each other).
bool WrittenSpanOverlaps(std::vector<Span>& spans)
{
    // Once sorted by start, a span meets an earlier one exactly when it begins before the furthest
    // end seen so far. Spans with equal starts may come in either order, since both orders are
    // caught.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    uint32_t readEnd = 0;    // furthest end of the read-only spans so far
    uint32_t writtenEnd = 0; // furthest end of the written spans so far
    for (const Span& span : spans) {
        // An empty array shares no byte with anything, so its offset may even lie within a record.
        if (span.begin == span.end)
            continue;
        // Written [0,40) followed by read-only [40,60) passes, as the two only touch. A written
        // [56,80) after that is refused, because 56 is below the read-only end of 60.
        if (span.begin < writtenEnd || (span.written && span.begin < readEnd))
            return true;
        (span.written ? writtenEnd : readEnd) = std::max(span.written ? writtenEnd : readEnd, span.end);
    }
    return false;
}
constexpr uint16_t kMaxTextureSide = 1024; // the chip's largest texture

} // namespace

bool KeyFrameLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated,
                           const char** error) const
{
    using Viff::KeyFrame::TableEntry;
    // A payload too short to hold the count gets 0 here, and TableFits then refuses it because the
    // header does not fit.
    const uint32_t count = size >= 4 ? LoadBE32(data) : 0;
    if (!TableFits(size, 4, count, sizeof(TableEntry)))
        return Refuse(error, "key-frame table outside the chunk");
    // Counts are checked as stored: relocation must not change them after.
    if (relocated.Contains(0))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = 4 + i * sizeof(TableEntry);
        // `frames` and `type` share this word. Looking for its exact start is enough, since both
        // the field and the relocated words are 4-byte aligned.
        if (relocated.Contains(entry + 8))
            return Refuse(error, kCountRelocated);
        // Keys are counted at the 40-byte base size, so 3 frames need 120 bytes from the target
        // onwards.
        const uint64_t keys = uint64_t{LoadBE16(data + entry + 8)} * sizeof(Viff::KeyFrame::KeyFrameData);
        if (!relocated.Target(data, size, entry + 4, keys))
            return Refuse(error, "key array outside the chunk");
    }
    return true;
}

// Runs after relocation, so the entries' key pointers are already arena addresses. The current
// load set must not be null, which LinkFile makes sure of before it gets here.
void KeyFrameLoader::Link(char* data, uint32_t size) const
{
    g_viff_current_loadset->m_KeyframeManager.RegisterKeyFrameLibrary(reinterpret_cast<Viff::KeyFrame::Header*>(data),
                                                                      size);
}

void KeyFrameLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_KeyframeManager.UnregisterKeyFrameLibrary(
        reinterpret_cast<Viff::KeyFrame::Header*>(data));
}

// Follows table, record and hash array in that order, reading each level only after the one before
// is known to lie inside the payload. The byte ranges met on the way are collected for one overlap
// test at the end.
bool ObjectLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Object::TableEntry;
    const uint32_t count = size >= sizeof(Viff::Object::Header) ? LoadBE32(data + 8) : 0;
    if (!TableFits(size, sizeof(Viff::Object::Header), count, sizeof(TableEntry)))
        return Refuse(error, "object table outside the chunk");
    if (relocated.Contains(8))
        return Refuse(error, kCountRelocated);
    // Objects write their run-time pointers into their records: a record may
    // share no byte with the table, another record or a hash array, or a
    // written pointer would change a count or kind that was checked here.
    std::vector<Span> spans{{0, static_cast<uint32_t>(sizeof(Viff::Object::Header) + count * sizeof(TableEntry)), true}};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = sizeof(Viff::Object::Header) + i * sizeof(TableEntry);
        if (relocated.Contains(entry + 4))
            return Refuse(error, kCountRelocated);
        // The kind decides how large the record is and where its hash array is described, which is
        // why the kind word must not change after this lookup.
        const Viff::Object::RecordFormat* format = Viff::Object::FindRecordFormat(LoadBE32(data + entry + 4));
        if (format == nullptr)
            continue; // a kind the runtime does not know is never made
        if (!relocated.Target(data, size, entry + 8, format->size))
            return Refuse(error, "object record outside the chunk");
        // Still an offset from the payload's start; the arena base is added only after all checks
        // pass.
        const uint32_t record = LoadBE32(data + entry + 8);
        // Two table entries naming the same record are refused through this, because both spans
        // count as written.
        spans.push_back({record, record + format->size, true});
        // An offset of 0 marks a format that has no hash array.
        if (format->arrayPointerOffset == 0)
            continue;
        if (relocated.Contains(record + format->arrayCountOffset))
            return Refuse(error, kCountRelocated);
        // The product needs 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
        // pass as an empty array.
        const uint64_t bytes = uint64_t{LoadBE32(data + record + format->arrayCountOffset)} * 4;
        if (!relocated.Target(data, size, record + format->arrayPointerOffset, bytes))
            return Refuse(error, "object hash array outside the chunk");
        const uint32_t array = LoadBE32(data + record + format->arrayPointerOffset);
        // Target has limited `bytes` to the payload's size, so the narrowing loses nothing. As a
        // read-only span, one array may serve several records.
        spans.push_back({array, static_cast<uint32_t>(array + bytes), false});
    }
    if (WrittenSpanOverlaps(spans))
        return Refuse(error, "object records overlap");
    return true;
}

void ObjectLoader::Link(char* data, uint32_t) const
{
    g_viff_current_loadset->m_ObjectDefManager.RegisterObjectDefLibrary(reinterpret_cast<Viff::Object::Header*>(data));
}

void ObjectLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_ObjectDefManager.UnregisterObjectDefLibrary(
        reinterpret_cast<Viff::Object::Header*>(data));
}

bool SceneLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Scene::TableEntry;
    const uint32_t count = size >= 4 ? LoadBE32(data) : 0;
    if (!TableFits(size, 4, count, sizeof(TableEntry)))
        return Refuse(error, "scene table outside the chunk");
    if (relocated.Contains(0))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* scene = reinterpret_cast<const TableEntry*>(data + 4 + i * sizeof(TableEntry));
        // This word holds the object count that sizes the array checked below.
        if (relocated.Contains(4 + i * sizeof(TableEntry) + 4))
            return Refuse(error, kCountRelocated);
        const float width = scene->width;
        const float height = scene->height;
        // The negated form also refuses NaN, for which `> 0` is false; isfinite is there for
        // infinity.
        if (!(width > 0.0f && std::isfinite(width) && height > 0.0f && std::isfinite(height)))
            return Refuse(error, "scene size not positive");
        const uint32_t field = 4 + i * sizeof(TableEntry) + 12;
        // Array elements are 4 bytes each, so a scene of 5 objects needs 20 bytes at the target.
        if (!relocated.Target(data, size, field, uint64_t{scene->num_objects} * 4))
            return Refuse(error, "scene object array outside the chunk");
    }
    return true;
}

// Scenes go to the global manager, so this registration does not touch the current load set
// itself.
void SceneLoader::Link(char* data, uint32_t size) const { g_scene_manager.RegisterSceneLibrary(data, size); }

void SceneLoader::Unlink(char* data, uint32_t) const { g_scene_manager.UnregisterSceneLibrary(data); }

bool FontLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Font::TableEntry;
    const uint32_t count = size >= sizeof(Viff::Font::Header) ? LoadBE32(data + 8) : 0;
    if (!TableFits(size, sizeof(Viff::Font::Header), count, sizeof(TableEntry)))
        return Refuse(error, "font table outside the chunk");
    if (relocated.Contains(8))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = sizeof(Viff::Font::Header) + i * sizeof(TableEntry);
        // The glyph and kerning counts are the two halves of this word, so one test covers both.
        if (relocated.Contains(entry + 4))
            return Refuse(error, kCountRelocated);
        const uint32_t glyphs = LoadBE16(data + entry + 4);
        const uint32_t pairs = LoadBE16(data + entry + 6);
        // With a count of zero the pointer is not followed, and it needs no relocation entry.
        if (glyphs != 0 && !relocated.Target(data, size, entry + 8, uint64_t{glyphs} * sizeof(Viff::Font::character_info)))
            return Refuse(error, "glyphs outside the chunk");
        if (pairs != 0 && !relocated.Target(data, size, entry + 12, uint64_t{pairs} * sizeof(Viff::Font::kerning_info)))
            return Refuse(error, "kerning pairs outside the chunk");
    }
    return true;
}

void FontLoader::Link(char* data, uint32_t) const
{
    g_font_manager.RegisterFontPack(reinterpret_cast<Viff::Font::Header*>(data));
}

void FontLoader::Unlink(char* data, uint32_t) const
{
    g_font_manager.UnregisterFontPack(reinterpret_cast<Viff::Font::Header*>(data));
}

bool TextLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Text::TableEntry;
    const uint32_t count = size >= sizeof(Viff::Text::Header) ? LoadBE32(data + 8) : 0;
    if (!TableFits(size, sizeof(Viff::Text::Header), count, sizeof(TableEntry)))
        return Refuse(error, "string table outside the chunk");
    if (relocated.Contains(8))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t field = sizeof(Viff::Text::Header) + i * sizeof(TableEntry) + 4;
        // Only the start can be tested here, as the length is unknown until the terminator is
        // found. A start equal to `size` passes, but memchr then has no bytes to search and the
        // string is refused.
        if (!relocated.Target(data, size, field, 0))
            return Refuse(error, "string outside the chunk");
        const uint32_t text = LoadBE32(data + field);
        const void* nul = std::memchr(data + text, 0, size - text);
        if (nul == nullptr)
            return Refuse(error, "string runs past the chunk");
        // Relocation would write a pointer over the string, or its end.
        const auto end = static_cast<uint32_t>(static_cast<const char*>(nul) - data) + 1;
        // `end` counts the terminator: "OK" at offset 100 fills 100 to 102, so `end` is 103 and a
        // relocated word at 100 is refused.
        if (relocated.Overlaps(text, end))
            return Refuse(error, "string overlaps a relocated word");
    }
    return true;
}

void TextLoader::Link(char* data, uint32_t) const
{
    g_viff_current_loadset->m_TextManager.RegisterTextPack(reinterpret_cast<Viff::Text::Header*>(data));
}

void TextLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_TextManager.UnregisterTextPack(reinterpret_cast<Viff::Text::Header*>(data));
}

namespace {

// An image of `format` and the record's allocated size at payload offset
// `at`: inside the payload, and 32-byte aligned where it lies in memory, as
// the chip reads it.
bool ImageFits(const char* data, uint32_t size, uint64_t at, const Viff::Texture::TableEntry& record, uint32_t format)
{
    const uint16_t w = record.ImageWidth;
    const uint16_t h = record.ImageHeight;
    // Testing `at` against `size` here keeps the subtraction below from wrapping.
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide || at > size)
        return false;
    // Asks for a single level without mipmaps. GX rounds up to whole tiles, so a 5x5 GX_TF_I8
    // image takes 8x8 texels, or 64 bytes.
    const uint32_t bytes = GXGetTexBufferSize(w, h, format, GX_FALSE, 0);
    // The memory address counts, not the offset alone. If the payload starts 16 bytes past a
    // 32-byte boundary, image offsets 16 and 48 pass while 32 fails.
    return bytes <= size - at && (reinterpret_cast<uintptr_t>(data) + at) % 32 == 0;
}

} // namespace

bool WiiTextureLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated,
                             const char** error) const
{
    using Viff::Texture::TableEntry;
    const uint32_t count = size >= sizeof(Viff::Texture::Header) ? LoadBE32(data + 8) : 0;
    if (!TableFits(size, sizeof(Viff::Texture::Header), count, sizeof(TableEntry)))
        return Refuse(error, "texture table outside the chunk");
    if (relocated.Contains(8))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = sizeof(Viff::Texture::Header) + i * sizeof(TableEntry);
        const auto& record = *reinterpret_cast<const TableEntry*>(data + entry);
        // Relocating any of these words would alter the record after it was checked. The image
        // word at 16 is the opposite case and has to be relocated.
        for (uint32_t word : {4u, 8u, 12u, 28u}) {
            if (relocated.Contains(entry + word))
                return Refuse(error, kCountRelocated);
        }
        // Proves only where the image starts; ImageFits measures its length.
        if (!relocated.Target(data, size, entry + 16, 0))
            return Refuse(error, "texture image outside the chunk");
        const uint32_t image = LoadBE32(data + entry + 16);
        if (!ImageFits(data, size, image, record, Viff::Texture::ColourFormat(record.AlphaType)))
            return Refuse(error, "texture image outside the chunk or misaligned");
        const uint32_t alphaFormat = Viff::Texture::AlphaFormat(record.AlphaType);
        // The alpha image has the colour image's width and height but its own format. AlphaOffset
        // counts from the colour image, not from the payload, and the 64-bit sum keeps a large
        // offset from wrapping back inside.
        if (alphaFormat != Viff::Texture::kNoAlphaImage &&
            !ImageFits(data, size, uint64_t{image} + record.AlphaOffset, record, alphaFormat))
            return Refuse(error, "alpha image outside the chunk or misaligned");
    }
    return true;
}

void WiiTextureLoader::Link(char* data, uint32_t) const
{
    g_viff_current_loadset->m_TextureManager.RegisterTexturePack(data);
}

void WiiTextureLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_TextureManager.UnregisterTexturePack(data);
}

// The order of these calls does not set the order of linking, which follows the chunks' order in
// the file.
void RegisterViffChunkHandlers(ViffLoader& loader)
{
    loader.RegisterChunkHandler<KeyFrameLoader>(ChunkId("KFRM"));
    loader.RegisterChunkHandler<SceneLoader>(ChunkId("SCNE"));
    loader.RegisterChunkHandler<ObjectLoader>(ChunkId("OBJS"));
    loader.RegisterChunkHandler<FontLoader>(ChunkId("FONT"));
    loader.RegisterChunkHandler<TextLoader>(ChunkId("TEXT"));
}

// Without this call the loader steps over a "PTEX" chunk as it does any id without a handler,
// neither relocating nor registering it.
void RegisterViffTextureHandler(ViffLoader& loader) { loader.RegisterChunkHandler<WiiTextureLoader>(ChunkId("PTEX")); }
