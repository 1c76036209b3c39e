#pragma once

#include <bit>
#include <cstdint>

// A block of N words in an image: word 0 is a mask, word 1 + k belongs to
// float id k. With bit k of the mask set, word 1 + k is an index into the
// drawn instance's animated floats; otherwise it is the float itself.
template <uint32_t N>
struct KoAnimatedFloatData {
    uint32_t m_words[N];

    static constexpr uint32_t kValues = N - 1;

    bool IsAnimated(uint32_t id) const { return id < kValues && id < 32 && (m_words[0] >> id & 1) != 0; }

    // Float `id`: from `instanceFloats` (`count` of them, may be null) when
    // it is animated and the instance has floats, else the stored value. An
    // index past the instance's floats reads the stored word as a float.
    float GetValue(uint32_t id, const float* instanceFloats, uint32_t count) const
    {
        if (id >= kValues)
            return 0.0f;
        const uint32_t word = m_words[1 + id];
        if (IsAnimated(id) && instanceFloats != nullptr && word < count)
            return instanceFloats[word];
        return std::bit_cast<float>(word);
    }

    // Float id 0 of a block whose whole mask says whether it is animated
    // (any bit set): the instance's float at the stored index, else the
    // stored value. An index past the instance's floats reads the stored
    // word as a float.
    float GetMaskedValue(const float* instanceFloats, uint32_t count) const
    {
        const uint32_t word = m_words[1];
        if (m_words[0] != 0 && instanceFloats != nullptr && word < count)
            return instanceFloats[word];
        return std::bit_cast<float>(word);
    }
};
