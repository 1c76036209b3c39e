#include <array>
#include <cstring>

#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

// A display list holds, in any order:
//
//   0x00                       no-op (padding)
//   0x20 / 0x28 / 0x30  u32    indexed load of a position / normal / texture
//                              matrix: index << 16 | (words - 1) << 12 | address
//   0x80-0xB8 | format  u16    a primitive (GXPrimitive) of that many vertices
//                              in vertex format `format`, its vertex data after
//                              it, big-endian
//   0xC0 + row  ...            a recorded state call (GXCommand.h)
//
// Multi-byte fields are big-endian, as the chip reads them.

namespace {

struct Recording {
    bool overflowed;
    uint8_t* list;
    uint32_t size;
    uint32_t used;
};

constinit Recording s_recording{};
bool& s_listOpen = host_gx::detail::g_recording;
constinit host_gx::State s_recordingState{};

using host_gx::kNop;

using ReplayFn = bool (*)(host_gx::State&, const uint8_t*);

struct Row {
    ReplayFn replay;
    uint32_t bytes;
    uint32_t kind;
};

template <typename... C>
constexpr std::array<Row, sizeof...(C)> RowsOf(host_gx::CommandList<C...>)
{
    return {{{&C::Replay, C::kBytes, host_gx::KindOf<C>()}...}};
}

constexpr auto kRows = RowsOf(host_gx::Commands{});

// Plays the command at byte `at` of the `bytes`-byte list at `p`, a run of
// draws at a time; returns where the next command may start, or `at` with
// `why` set when the command cannot be played.
uint32_t PlayCommand(const uint8_t* p, uint32_t at, uint32_t bytes, host_gx::ListVertexSize& size, const char*& why)
{
    const uint8_t command = p[at];
    const uint32_t left = bytes - at;
    if (host_gx::IsDrawCommand(command))
        return host_gx::DrawFromList(p, at, bytes, size, why);
    if (host_gx::IsIndexedMatrixLoad(command)) {
        if (left < 5) {
            why = "matrix load runs past the end";
            return at;
        }
        host_gx::State& live = host_gx::Live(host_gx::KindNumber(GX_SETTINGS_MATRICES));
        if (!host_gx::LoadIndexedMatrix(live, command, host_gx::BitReader(p + at + 1).Get(32))) {
            why = "matrix load out of range";
            return at;
        }
        return at + 5;
    }
    if (command >= host_gx::kHostCommandBase && uint32_t{command} - host_gx::kHostCommandBase < kRows.size()) {
        const Row& row = kRows[command - host_gx::kHostCommandBase];
        size.known = false; // a state record may change the vertex layout
        if (left < row.bytes) {
            why = "state record runs past the end";
            return at;
        }
        if (!row.replay(host_gx::Live(row.kind), p + at + 1)) {
            why = "state record out of range";
            return at;
        }
        return at + row.bytes;
    }
    why = "unknown command";
    return at;
}

} // namespace

constinit bool host_gx::detail::g_recording = false;

namespace host_gx {

State& RecordingState() { return s_recordingState; }

bool AppendToList(const uint8_t* bytes, uint32_t count)
{
    Recording& r = s_recording;
    if (r.overflowed)
        return false;
    if (count > r.size - r.used) {
        ListOverflow();
        return false;
    }
    std::memcpy(r.list + r.used, bytes, count);
    r.used += count;
    return true;
}

uint8_t* ListRoom(uint32_t& room)
{
    const Recording& r = s_recording;
    room = r.overflowed ? 0 : r.size - r.used;
    return r.overflowed ? nullptr : r.list + r.used;
}

void ListWrote(uint32_t count)
{
    // The writer was given no more than the room.
    Recording& r = s_recording;
    if (!r.overflowed)
        r.used += count;
}

void ListOverflow()
{
    Recording& r = s_recording;
    if (r.overflowed)
        return;
    // The chip would have written on past the buffer; here nothing more is
    // written and the list comes back empty.
    r.overflowed = true;
    OSReport("GX: display list of %u bytes at %p overflowed; nothing past it was written\n", r.size,
             static_cast<void*>(r.list));
}

} // namespace host_gx

void GXBeginDisplayList(void* list, uint32_t size)
{
    const bool valid = !s_listOpen && !host_gx::ImmediateOpen() && list != nullptr &&
                       (reinterpret_cast<uintptr_t>(list) & 31) == 0 && (size & 31) == 0;
    OS_ASSERT(valid);
    if (!valid)
        return;
    s_recording = {false, static_cast<uint8_t*>(list), size, 0};
    s_listOpen = true;
    s_recordingState = host_gx::LiveView();
}

uint32_t GXEndDisplayList()
{
    OS_ASSERT(s_listOpen && !host_gx::ImmediateOpen());
    Recording& r = s_recording;
    if (!s_listOpen)
        return 0;
    s_listOpen = false;
    if (r.overflowed)
        return 0;
    // The buffer's size is a multiple of 32, so the padding always fits.
    const uint32_t padded = (r.used + 31) & ~31u;
    std::memset(r.list + r.used, kNop, padded - r.used);
    return padded;
}

void GXResetWriteGatherPipe() {}

void GXCallDisplayList(const void* list, uint32_t bytes)
{
    OS_ASSERT(!s_listOpen); // the chip cannot call a list from a list
    OS_ASSERT(list != nullptr && (reinterpret_cast<uintptr_t>(list) & 31) == 0 && (bytes & 31) == 0);
    if (s_listOpen || list == nullptr)
        return;
    ++host_gx::MutableStats().displayListCalls;
    // Played only for what reads the draws: a list is read when it is called,
    // as the chip reads it, and not at all when nothing draws.
    if (!host_gx::DrawsRead())
        return;
    const auto* p = static_cast<const uint8_t*>(list);
    host_gx::ListVertexSize size;
    for (uint32_t at = host_gx::SkipNops(p, 0, bytes); at < bytes; at = host_gx::SkipNops(p, at, bytes)) {
        const char* why = nullptr;
        at = PlayCommand(p, at, bytes, size, why);
        if (why != nullptr) {
            ++host_gx::MutableStats().displayListErrors;
            OSReport("GX: display list %p stopped at byte %u of %u (command 0x%02X): %s\n", list, at, bytes, p[at],
                     why);
            return;
        }
    }
}
