#pragma once

// What the two script fuzzers share: placing the input in the arena as the
// loaders place it, the oracle that a relocated image must satisfy, and the
// mutator that lays one part of an image over another.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptImageCheck.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"

namespace script_fuzz {

constexpr size_t kMaxInput = 1 << 20;

[[noreturn]] inline void Finding(const char* what)
{
    std::fprintf(stderr, "script fuzz finding: %s\n", what);
    std::abort();
}

// The input in a game-heap block; the bytes past it are poisoned, so that the
// sanitizer catches a read or write beyond the loaded file.
class Placed {
public:
    Placed(const uint8_t* data, size_t size)
        : m_size(static_cast<uint32_t>(size)), m_room((m_size + 15) & ~7u),
          m_bytes(static_cast<uint8_t*>(mem::memalign(64, m_room)))
    {
        if (m_bytes == nullptr)
            return;
        std::memcpy(m_bytes, data, size);
        MemPoison(m_bytes + m_size, m_room - m_size);
    }
    ~Placed()
    {
        if (m_bytes == nullptr)
            return;
        MemUnpoison(m_bytes + m_size, m_room - m_size);
        mem::free(m_bytes);
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;

    uint8_t* Bytes() const { return m_bytes; }
    uint32_t Size() const { return m_size; }

private:
    uint32_t m_size;
    uint32_t m_room;
    uint8_t* m_bytes;
};

// Walks a relocated image of `size` bytes (host order now) as the
// interpreter may: every address it holds must lead inside it, every text
// must end inside it, and the code must be the code that was checked
// (`stored`: the image as it was before relocation).
class RelocatedImage {
public:
    RelocatedImage(const uint8_t* image, uint32_t size, const uint8_t* stored)
        : m_image(image), m_size(size), m_base(ToArenaAddress(image))
    {
        const auto* h = reinterpret_cast<const VrnScriptVM_ScriptBinaryHeader*>(image);
        if (h->relocated == 0 || h->refCount != 0)
            Finding("header not relocated");
        const uint32_t code = Span(static_cast<uint32_t>(h->scriptBinOffset), static_cast<uint32_t>(h->scriptBinSize));
        if (std::memcmp(image + code, stored + code, static_cast<uint32_t>(h->scriptBinSize)) != 0)
            Finding("byte code changed by relocation");

        const uint32_t functions = Table(static_cast<uint32_t>(h->functionDataOffset), 8);
        for (uint32_t i = 0; i < Word(functions); ++i)
            if (Word(functions + 8 + 8 * i) >= static_cast<uint32_t>(h->scriptBinSize))
                Finding("function outside the code");
        const uint32_t values = Table(static_cast<uint32_t>(h->globalDataOffset), 8);
        for (uint32_t i = 0; i < Word(values); ++i)
            Value(values + 4 + 8 * i, 0);
        if (h->globalVariableOffset != 0)
            Table(static_cast<uint32_t>(h->globalVariableOffset), 4);
        if (h->filenameListSize != 0) {
            const uint32_t names = Span(static_cast<uint32_t>(h->filenameListOffset),
                                        static_cast<uint32_t>(h->filenameListSize));
            for (uint32_t i = 0; i < static_cast<uint32_t>(h->filenameListSize) / 4; ++i)
                Text(Word(names + 4 * i));
        }
    }

private:
    uint32_t Word(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, m_image + Span(at, 4), 4);
        return v;
    }
    uint32_t Span(uint32_t at, uint32_t bytes) const
    {
        if (at > m_size || bytes > m_size - at)
            Finding("a part of the image reaches past its end");
        return at;
    }
    uint32_t Table(uint32_t at, uint32_t entrySize) const
    {
        Span(at, 4);
        if (Word(at) > (m_size - at - 4) / entrySize)
            Finding("a table reaches past the image");
        return at;
    }
    // The image offset of an arena address.
    uint32_t Offset(uint32_t address, uint32_t bytes) const { return Span(address - m_base, bytes); }
    void Text(uint32_t at) const
    {
        Span(at, 1);
        if (std::memchr(m_image + at, 0, m_size - at) == nullptr)
            Finding("a text runs past the image");
    }
    void Value(uint32_t at, int depth) const
    {
        if (depth > VrnScriptImageCheck::kMaxDepth + 1)
            Finding("constants nested past the limit");
        const uint32_t payload = Word(at);
        switch (Word(at + 4)) {
        case SCVT_NULL:
        case SCVT_FLOAT:
        case SCVT_INT:
        case SCVT_UINT:
        case SCVT_FUNCPTR:
            return;
        case SCVT_CONSTSTRING:
            Text(Offset(payload, 1));
            return;
        case SCVT_SARRAY: {
            const auto* a = reinterpret_cast<const VrnScriptVMArrayData*>(m_image + Offset(payload, 16));
            if (a->flags != VrnScriptVMArrayData::kRelocated || a->size < 0 || a->capacity < a->size)
                Finding("constant array not relocated");
            const uint32_t elements = Offset(ToArenaAddress(a->pData.get()), static_cast<uint32_t>(a->size) * 8);
            for (int32_t i = 0; i < a->size; ++i)
                Value(elements + 8 * static_cast<uint32_t>(i), depth + 1);
            return;
        }
        case SCVT_MAP: {
            const auto* m = reinterpret_cast<const VrnScriptVMMapData*>(m_image + Offset(payload, 16));
            if ((m->flags & VrnScriptVMMapData::kRelocated) == 0 || m->element_count < 0)
                Finding("constant map not relocated");
            const uint32_t entries =
                Offset(ToArenaAddress(m->m_pDataMap.get()), static_cast<uint32_t>(m->element_count) * 16);
            for (int32_t i = 0; i < 2 * m->element_count; ++i)
                Value(entries + 8 * static_cast<uint32_t>(i), depth + 1);
            return;
        }
        default:
            Finding("a constant of a type with no stored form");
        }
    }

    const uint8_t* m_image;
    uint32_t m_size;
    uint32_t m_base;
};

// A VM to register relocated images in.
class FuzzVM : public VrnScriptVM {
public:
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs*) override {}
    void DebugPrintHandler(const char*) override {}
};

class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed) {}
    uint32_t Below(uint32_t n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return n == 0 ? 0 : (m_state >> 8) % n;
    }

private:
    uint32_t m_state;
};

// An offset field of a stored image: where it is, what it counts from, and
// whether it carries the low mark bit of a collection's element offset.
struct OffsetField {
    size_t at;
    size_t from;
    bool marked;
};

inline int64_t StoredWord(const uint8_t* data, size_t size, size_t at)
{
    return at + 4 <= size ? static_cast<int32_t>(LoadBE32(data + at)) : -1;
}

// Gathers the offset fields of the stored image at `image` and the places
// they lead to: the header's tables and code, each constant collection's
// block and elements (the first few levels).
inline void GatherImage(const uint8_t* data, size_t size, size_t image, std::vector<OffsetField>& fields,
                        std::vector<size_t>& places)
{
    static constexpr size_t kHeaderFields[] = {12, 20, 24, 28, 44};
    auto add = [&](size_t at, size_t from, bool marked) {
        if (at + 4 > size)
            return;
        const int64_t v = StoredWord(data, size, at);
        fields.push_back({at, from, marked});
        const int64_t place = static_cast<int64_t>(from) + (marked ? (v & ~int64_t{1}) : v);
        if (place >= 0 && static_cast<size_t>(place) < size)
            places.push_back(static_cast<size_t>(place));
    };
    for (size_t f : kHeaderFields)
        add(image + f, image, false);
    const int64_t table = StoredWord(data, size, image + 24);
    if (table < 0)
        return;
    std::vector<size_t> values;
    const int64_t count = StoredWord(data, size, image + static_cast<size_t>(table));
    for (int64_t i = 0; i < count && i < 64; ++i)
        values.push_back(image + static_cast<size_t>(table) + 4 + 8 * static_cast<size_t>(i));
    for (size_t n = 0; n < values.size() && n < 256; ++n) {
        const size_t value = values[n];
        const int64_t type = StoredWord(data, size, value + 4);
        if (type < 0 || (type & 0x80) == 0 || ((type & 0x7F) != SCVT_SARRAY && (type & 0x7F) != SCVT_MAP))
            continue;
        const int64_t block = static_cast<int64_t>(value) + StoredWord(data, size, value);
        if (block < 0 || static_cast<size_t>(block) + 16 > size)
            continue;
        add(value, value, false);
        const size_t elementField = static_cast<size_t>(block) + 8;
        add(elementField, elementField, true);
        const int64_t elements = static_cast<int64_t>(elementField) + (StoredWord(data, size, elementField) & ~1);
        const int64_t n2 = StoredWord(data, size, static_cast<size_t>(block));
        for (int64_t i = 0; elements >= 0 && i < n2 && i < 16; ++i)
            values.push_back(static_cast<size_t>(elements) + 8 * static_cast<size_t>(i));
    }
}

// The stored images of a package: where each record's image offset leads.
inline void GatherPackage(const uint8_t* data, size_t size, std::vector<OffsetField>& fields,
                          std::vector<size_t>& places, std::vector<size_t>& images)
{
    const int64_t records = 8 + StoredWord(data, size, 8);
    const int64_t count = StoredWord(data, size, 12);
    fields.push_back({8, 8, false});
    fields.push_back({32, 32, false});
    for (int64_t i = 0; records >= 0 && i < count && i < 16; ++i) {
        const size_t r = static_cast<size_t>(records) + 32 * static_cast<size_t>(i);
        for (size_t f : {r + 20, r + 28}) {
            const int64_t v = StoredWord(data, size, f);
            if (v == -1)
                continue;
            fields.push_back({f, f, false});
            const int64_t place = static_cast<int64_t>(f) + v;
            if (place >= 0 && static_cast<size_t>(place) + 80 <= size) {
                places.push_back(static_cast<size_t>(place));
                if (f == r + 28)
                    images.push_back(static_cast<size_t>(place));
            }
        }
    }
}

// Lays one offset field of the input over another part: a table onto
// another table, a collection onto another's block, elements onto other
// elements, give or take a few words. `package`: the input is a script
// package, whose own fields or one of whose images is changed.
inline void MoveOffset(uint8_t* data, size_t size, uint32_t seed, bool package)
{
    Rng rng(seed);
    std::vector<OffsetField> fields;
    std::vector<size_t> places;
    if (package) {
        std::vector<size_t> images;
        GatherPackage(data, size, fields, places, images);
        if (!images.empty() && rng.Below(4) != 0) {
            fields.clear();
            GatherImage(data, size, images[rng.Below(static_cast<uint32_t>(images.size()))], fields, places);
        }
    } else {
        GatherImage(data, size, 0, fields, places);
    }
    if (fields.empty() || places.empty())
        return;
    const OffsetField& f = fields[rng.Below(static_cast<uint32_t>(fields.size()))];
    const int64_t nudge = rng.Below(2) == 0 ? 0 : 4 * (static_cast<int64_t>(rng.Below(5)) - 2);
    const int64_t target = static_cast<int64_t>(places[rng.Below(static_cast<uint32_t>(places.size()))]) + nudge;
    const auto stored = static_cast<uint32_t>(target - static_cast<int64_t>(f.from)) | (f.marked ? 1u : 0u);
    if (f.at + 4 <= size)
        StoreBE32(data + f.at, stored);
}

} // namespace script_fuzz
