#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// A file's bytes as the game keeps them: in game memory, 32-byte aligned as
// the loader places files (forest images and texels need it).
class GameBuffer {
public:
    explicit GameBuffer(const std::vector<uint8_t>& bytes) : m_size(static_cast<uint32_t>(bytes.size()))
    {
        m_bytes = static_cast<uint8_t*>(::operator new(bytes.size() + 32, std::align_val_t{32}));
        if (!bytes.empty())
            std::memcpy(m_bytes, bytes.data(), bytes.size());
    }
    ~GameBuffer() { ::operator delete(m_bytes, std::align_val_t{32}); }
    GameBuffer(const GameBuffer&) = delete;
    GameBuffer& operator=(const GameBuffer&) = delete;

    uint8_t* Data() const { return m_bytes; }
    uint32_t Size() const { return m_size; }
    std::vector<uint8_t> Bytes() const { return {m_bytes, m_bytes + m_size}; }

private:
    uint8_t* m_bytes;
    uint32_t m_size;
};
