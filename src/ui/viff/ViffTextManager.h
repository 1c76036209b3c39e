#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "ui/viff/ViffBlockList.h"

// The "TEXT" chunk: a file set's localised strings, big-endian, used in
// place.
//
//   0   next, prev (list links, written at registration), u32 num_strings
//   12  num_strings x TableEntry {u32 hash, text offset (relocated)}, sorted
//       by hash (unsigned)
//   ... the strings: UTF-8, zero-ended
namespace Viff::Text {

struct Header {
    BEArenaPtr<Header> next;
    BEArenaPtr<Header> prev;
    BEU32 num_strings;
};
static_assert(sizeof(Header) == 12);

struct TableEntry {
    BEU32 hash;
    BEArenaPtr<const char> text;
};
static_assert(sizeof(TableEntry) == 8);

} // namespace Viff::Text

class ViffTextManager {
public:
    ViffTextManager() = default;
    ViffTextManager(const ViffTextManager&) = delete;
    ViffTextManager& operator=(const ViffTextManager&) = delete;

    void RegisterTextPack(Viff::Text::Header* header) { m_textBlockList.Register(header); }
    void UnregisterTextPack(Viff::Text::Header* header) { m_textBlockList.Unregister(header); }
    // The string of that hash in the chunk registered last that has one.
    const char* GetString(uint32_t hash) const;

    ViffBlockList<Viff::Text::Header> m_textBlockList;
};
