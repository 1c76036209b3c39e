#pragma once

#include <cstdint>

class NetInPacket;
class NetOutPacket;

// A player's character choice, one 64-bit word sent as its 8 bytes, most
// significant first:
//
//   bit  63          set: a character is chosen
//        62          the host granted it
//        61 - 58     the requesting local player
//        57 - 26     the character's 32-bit hash
//        25 - 0      free
class NetCharacter {
public:
    void Reset() { m_PackedData = 0; }
    bool operator==(const NetCharacter& other) const = default;
    bool IsInitialised() const { return (m_PackedData >> 63) != 0; }

    void Write(NetOutPacket& packet) const;
    void Read(NetInPacket& packet);

    uint32_t GetPlayerHash() const { return static_cast<uint32_t>(m_PackedData >> kHashShift); }
    // Also marks the character chosen; the other fields stay.
    void SetPlayerHash(uint32_t hash);

    // The host's verdict on a request, and the local player who asked.
    bool IsAvailable() const { return ((m_PackedData >> kAvailableShift) & 1u) != 0; }
    void SetAvailable(bool available);
    uint32_t GetLocalPlayerIdx() const { return static_cast<uint32_t>(m_PackedData >> kLocalShift) & kLocalMask; }
    void SetLocalPlayerIdx(uint32_t index);

    uint64_t GetPackedData() const { return m_PackedData; }

private:
    static constexpr uint32_t kHashShift = 26;
    static constexpr uint32_t kLocalShift = 58;
    static constexpr uint32_t kLocalMask = 0xF;
    static constexpr uint32_t kAvailableShift = 62;

    uint64_t m_PackedData = 0;
};
