/*
 * Converts avatar details to and from the 76-byte stored record. Both directions share the same
 * offsets and the kProfile table, so a change to either reaches encoding and decoding together.
 * Encoding writes the fields and then the checksum over them; decoding checks the whole record
 * before it fills the caller's structure.
 */
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/BigEndianBytes.h"
#include "platform/rfl/RFL.h"

namespace {

constexpr uint32_t kIdAt = 0;
constexpr uint32_t kNameAt = 8;
constexpr uint32_t kCreatorAt = 28;
constexpr uint32_t kProfileAt = 48;
constexpr uint32_t kReservedAt = 55;
constexpr uint32_t kCrcAt = 74;

// Works from the top bit down with no final inversion: the nine ASCII characters 123456789 give
// 0x29B1, and an empty input gives the start value 0xFFFF.
uint16_t Crc16(const uint8_t* bytes, uint32_t length)
{
    uint16_t crc = 0xFFFF;
    for (uint32_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

void StoreName(uint8_t* out, const char16_t (&name)[RFL_NAME_LEN])
{
    for (uint16_t i = 0; i < RFL_NAME_LEN; ++i)
        host_bytes::Store16(out + 2 * i, static_cast<uint16_t>(name[i]));
}

void LoadName(const uint8_t* in, char16_t (&name)[RFL_NAME_LEN])
{
    for (uint16_t i = 0; i < RFL_NAME_LEN; ++i)
        name[i] = static_cast<char16_t>(host_bytes::Load16(in + 2 * i));
}

// The profile bytes in stored order, with the largest value each may hold.
struct ProfileField {
    uint8_t RFLAdditionalInfo::*field;
    uint8_t max;
};
// Entry i is byte 48 + i of the record, so reordering the entries changes the stored format.
constexpr ProfileField kProfile[] = {
    {&RFLAdditionalInfo::gender, 1},   {&RFLAdditionalInfo::birthMonth, 12},
    {&RFLAdditionalInfo::birthDay, 31}, {&RFLAdditionalInfo::favoriteColor, RFLFavoriteColor_Max - 1},
    {&RFLAdditionalInfo::favorite, 1}, {&RFLAdditionalInfo::height, 127},
    {&RFLAdditionalInfo::build, 127},
};
// 48 + 7 = 55: a profile field added without moving the reserved bytes stops the build.
static_assert(kProfileAt + std::size(kProfile) == kReservedAt);

} // namespace

namespace host_rfl {

// Ranges are not checked here: a height of 200 would be stored under a matching checksum, and
// DecodeStoreData would then refuse it.
void EncodeStoreData(const RFLAdditionalInfo& info, RFLStoreData* data)
{
    uint8_t* out = data->bytes;
    // Gives reserved bytes 55 to 73 the zeros that decoding insists on.
    std::memset(out, 0, sizeof data->bytes);
    std::memcpy(out + kIdAt, info.createID.data, sizeof info.createID.data);
    StoreName(out + kNameAt, info.name);
    StoreName(out + kCreatorAt, info.creatorName);
    for (size_t i = 0; i < std::size(kProfile); ++i)
        out[kProfileAt + i] = info.*kProfile[i].field;
    // Must come last, since the checksum covers all the bytes before it.
    host_bytes::Store16(out + kCrcAt, Crc16(out, kCrcAt));
}

bool DecodeStoreData(const RFLStoreData& data, RFLAdditionalInfo* info, const char** reason)
{
    const uint8_t* in = data.bytes;
    const char* why = nullptr;
    if (host_bytes::Load16(in + kCrcAt) != Crc16(in, kCrcAt)) {
        why = "checksum does not match";
    } else if (std::all_of(in + kIdAt, in + kIdAt + 8, [](uint8_t b) { return b == 0; })) {
        why = "no creation identifier";
    } else if (!std::all_of(in + kReservedAt, in + kCrcAt, [](uint8_t b) { return b == 0; })) {
        why = "reserved bytes are not zero";
    } else {
        for (size_t i = 0; i < std::size(kProfile) && why == nullptr; ++i)
            if (in[kProfileAt + i] > kProfile[i].max)
                why = "profile value out of range";
    }
    if (why != nullptr) {
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    // Reached only when every check has passed, so refused data leaves `info` untouched. `reason`
    // is written only on refusal.
    RFLAdditionalInfo out{};
    std::memcpy(out.createID.data, in + kIdAt, sizeof out.createID.data);
    LoadName(in + kNameAt, out.name);
    LoadName(in + kCreatorAt, out.creatorName);
    for (size_t i = 0; i < std::size(kProfile); ++i)
        out.*kProfile[i].field = in[kProfileAt + i];
    *info = out;
    return true;
}

} // namespace host_rfl
