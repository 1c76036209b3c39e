#pragma once

#include <cstdint>

// A value that packs itself into a bit stream (BitPacker order). The network
// layer packs lists of these with a running bit position, keeps an unpacked
// copy of what it last sent and asks whether the value would now pack
// differently from that copy.
class INetPackable {
public:
    virtual ~INetPackable() = default;

    // Bits the value occupies in a stream.
    virtual uint32_t GetNumPackedBits() const = 0;
    // Size of the unpacked form that Copy writes and Compare reads, in bits.
    virtual uint32_t GetNumUnpackedBits() const = 0;

    // Writes the value at *bitPosition and advances it by GetNumPackedBits().
    virtual void Pack(uint8_t* buffer, uint32_t* bitPosition) const = 0;
    // Reads the value at *bitPosition into the object and advances it. The
    // caller has checked that the buffer holds the packed bits.
    virtual void UnPack(const uint8_t* buffer, uint32_t* bitPosition) = 0;

    // Writes the unpacked form (host memory order; it never leaves the machine).
    virtual void Copy(uint8_t* destination) const = 0;
    // True when the unpacked form at `source` would pack differently from the
    // object's value.
    virtual bool Compare(const uint8_t* source) const = 0;
};
