#pragma once

#include <cstddef>
#include <cstdint>

namespace host_gl {

// FNV-1a over a program key's bytes: the keys are plain structs that are
// zeroed before they are filled, so equal keys have equal bytes.
template <typename Key>
uint64_t HashOfBytes(const Key& key)
{
    uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const uint8_t*>(&key);
    for (size_t i = 0; i < sizeof key; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace host_gl
