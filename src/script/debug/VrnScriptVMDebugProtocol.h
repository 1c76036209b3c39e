#pragma once

#include <cstdint>
#include <cstring>

// The remote script debugger's wire vocabulary. A packet is a 24-byte header
// and a body; every integer in both is big-endian:
//
//   0  "bin."      mark
//   4  i32         body length
//   8  char[8]     ident: the message name, NUL-padded, unterminated at 8
//   16 u64         request id
//
// A body is a run of u32 / u64 / strings (characters and their NUL) / raw
// bytes; a boolean is a u32 0 or 1.

inline constexpr int32_t kDebugPacketHeaderSize = 24;
inline constexpr char kDebugPacketMark[4] = {'b', 'i', 'n', '.'};
// Largest body either side accepts: a larger announced length is a broken
// stream, not a packet to wait for.
inline constexpr int32_t kDebugPacketMaxBody = 65536;

struct VrnScriptVMDebugProtocolPacketIdent {
    char chars[8] = {};

    VrnScriptVMDebugProtocolPacketIdent() = default;
    // Copies at most 8 characters of the name and zero-fills the rest.
    explicit VrnScriptVMDebugProtocolPacketIdent(const char* name)
    {
        for (int i = 0; i < 8 && name[i] != '\0'; ++i)
            chars[i] = name[i];
    }
    uint64_t AsU64() const
    {
        uint64_t v;
        std::memcpy(&v, chars, sizeof v);
        return v;
    }
    bool operator==(const VrnScriptVMDebugProtocolPacketIdent& other) const { return AsU64() == other.AsU64(); }
    bool Is(const char* name) const { return *this == VrnScriptVMDebugProtocolPacketIdent(name); }
};

inline void VrnScriptVMDebugMakeNetworkByteOrder32(void* out, uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(out, b, 4);
}
inline void VrnScriptVMDebugMakeNetworkByteOrder64(void* out, uint64_t value)
{
    VrnScriptVMDebugMakeNetworkByteOrder32(out, uint32_t(value >> 32));
    VrnScriptVMDebugMakeNetworkByteOrder32(static_cast<uint8_t*>(out) + 4, uint32_t(value));
}
inline void VrnScriptVMDebugMakeHostByteOrder32(uint32_t* out, const void* in)
{
    const auto* b = static_cast<const uint8_t*>(in);
    *out = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline void VrnScriptVMDebugMakeHostByteOrder64(uint64_t* out, const void* in)
{
    uint32_t hi, lo;
    VrnScriptVMDebugMakeHostByteOrder32(&hi, in);
    VrnScriptVMDebugMakeHostByteOrder32(&lo, static_cast<const uint8_t*>(in) + 4);
    *out = uint64_t(hi) << 32 | lo;
}

enum StopReason : uint32_t {
    SR_NONE = 0,
    SR_STOP = 1,
    SR_STEPPED = 2,
    SR_BRK = 3,
    SR_CODE = 4,
    SR_RUNTIME_ERROR = 5,
};

enum YieldMode : uint32_t {
    YM_CONTINUE = 0,
    YM_STOP = 1,
    YM_STOP_ON_NEXT_VM = 2,
};

enum RunMode : uint32_t {
    RM_FREE = 0,
    RM_STEP_IN = 1,
    RM_STEP_OVER = 2,
    RM_STEP_OUT = 3,
};

// Names as the debugger shows them, indexed by the enumerations.
inline constexpr const char* kStopReasonNames[] = {"SR_NONE", "SR_STOP", "SR_STEPPED",
                                                   "SR_BRK",  "SR_CODE", "SR_RUNTIME_ERROR"};
inline constexpr const char* kRunModeNames[] = {"RM_FREE", "RM_STEP_IN", "RM_STEP_OVER", "RM_STEP_OUT"};

// Kinds of an "eval" import.
enum EvalImportKind : uint32_t {
    EIK_STACK = 0,
    EIK_DATA = 1,
    EIK_GLOBAL = 2,
};
