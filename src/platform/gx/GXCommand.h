#pragma once

// Internal to the graphics module: the state calls as commands that are either
// applied at once or recorded into a display list and applied when it plays.
//
// A recorded call is a host-private record under a command byte the chip does
// not use (kHostCommandBase + the call's row in CommandList), followed by its
// arguments packed most significant bit first in the widths its row gives:
//
//   byte 0     kHostCommandBase + row
//   bytes 1..  arguments, bit-packed, zero-padded to a whole byte
//
// Each record takes no more bytes than the chip command it stands for, so a
// list buffer sized for the chip holds what it held there (static_assert in
// Command). Lists may come from files, so every argument a record decodes to
// is checked by the apply function before anything is written: an apply
// returns false and changes nothing when its arguments are out of range.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/gx/GXState.h"
#include "platform/os/OSReport.h"

namespace host_gx {

// -- The live state and the recording hooks ---------------------------------

namespace detail {
// Read by every call, so kept where the calls read them inline.
extern State g_live;
extern bool g_recording; // a display list is open
// The changes to each kind of setting (GXSettingsKind's bit numbers; the
// last entry: settings of no kind). GXGetSettingsGeneration adds up those it
// is not told to leave out.
inline constexpr uint32_t kSettingsKinds = 3;
inline constexpr uint32_t kOtherSettings = kSettingsKinds;
extern uint64_t g_changes[kSettingsKinds + 1];
} // namespace detail

// The number Live takes for a kind of setting.
constexpr uint32_t KindNumber(GXSettingsKind kind) { return static_cast<uint32_t>(std::countr_zero(uint32_t{kind})); }
static_assert(KindNumber(GX_SETTINGS_PIXEL_MODES) < detail::kSettingsKinds);

// The live state to change: every write reaches it through here, naming the
// kind of setting it writes, so the settings generation moves with every
// change (and with failed attempts).
inline State& Live(uint32_t kind = detail::kOtherSettings)
{
    ++detail::g_changes[kind];
    return detail::g_live;
}
// The live state to read.
inline const State& LiveView() { return detail::g_live; }
Stats& MutableStats();
inline bool IsRecording() { return detail::g_recording; }
// For calls the chip takes outside the command stream (copies, frame-buffer
// formats), which a display list cannot hold: false, after an assertion,
// while a list is being recorded.
inline bool NotRecording()
{
    const bool recording = IsRecording();
    OS_ASSERT(!recording);
    return !recording;
}
// Appends `bytes` to the list being recorded, or marks it overflowed; returns
// false once the list no longer fits.
bool AppendToList(const uint8_t* bytes, uint32_t count);
// Where the list being recorded takes its next byte, with the `room` left
// for it; null once the list overflowed.
uint8_t* ListRoom(uint32_t& room);
// `count` bytes were written at ListRoom's place.
void ListWrote(uint32_t count);
// A write did not fit: the list overflows.
void ListOverflow();
// The state as it will be when the list recorded so far has played: what the
// calls recorded so far would have set, applied to the state at
// GXBeginDisplayList.
State& RecordingState();

// -- The chip's own commands in a display list ------------------------------

// 0x20, 0x28, 0x30: load a position, normal or texture matrix from its array.
constexpr bool IsIndexedMatrixLoad(uint8_t command) { return command == 0x20 || command == 0x28 || command == 0x30; }
// `word`: index << 16 | (words - 1) << 12 | matrix-memory address. False, and
// nothing written, when the address range or the array is not valid.
bool LoadIndexedMatrix(State& s, uint8_t command, uint32_t word);

// 0x80-0xB8 | format: a primitive.
constexpr bool IsDrawCommand(uint8_t command)
{
    const uint8_t type = command & 0xF8;
    return command >= 0x80 && command < 0xC0 && type != 0x88;
}
// The vertex size of a list's last drawn format, while nothing played since
// could have changed the vertex layout: the draws of a list mostly follow
// one another.
struct ListVertexSize {
    bool known = false;
    uint8_t format = 0;
    uint32_t bytes = 0;
};
// Draws, with the live state, the run of primitives (command, big-endian
// count, vertex data) that starts at byte `at` of the `bytes`-byte list at
// `list`, and the no-ops between them: a geometry list is mostly such runs.
// Returns where the run ends (the end, or the first command of another kind),
// or the draw that cannot be played, with `why` set: its vertices run past
// the end or its vertex format sends nothing.
uint32_t DrawFromList(const uint8_t* list, uint32_t at, uint32_t bytes, ListVertexSize& size, const char*& why);

// 0x00: a no-op. A list ends in up to 31 of them and data files pad between
// commands with a few.
inline constexpr uint8_t kNop = 0x00;
// The first byte from `at` of the `bytes`-byte list at `list` that is not a
// no-op, or `bytes`. A word at a time: on this little-endian host the word's
// low byte is its first, so its trailing zero bits count the no-ops that
// lead it.
inline uint32_t SkipNops(const uint8_t* list, uint32_t at, uint32_t bytes)
{
    static_assert(kNop == 0 && std::endian::native == std::endian::little);
    for (uint64_t word = 0; bytes - at >= sizeof word; at += sizeof word) {
        std::memcpy(&word, list + at, sizeof word);
        if (word != 0)
            return at + static_cast<uint32_t>(std::countr_zero(word)) / 8;
    }
    while (at < bytes && list[at] == kNop)
        ++at;
    return at;
}
// An immediate primitive is between GXBegin and GXEnd.
bool ImmediateOpen();
// A back end or the draw sink reads what is drawn. Without one, nothing
// drawn is read: display lists are not played, and immediate vertex data is
// only counted.
bool DrawsRead();
// A renderer drew into the embedded frame buffer: the model's pixels are stale
// until fetched.
void FrameBufferDrawn();

// -- Bit packing -------------------------------------------------------------

class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : m_out(out) {}
    void Put(uint32_t value, uint32_t bits)
    {
        for (uint32_t i = bits; i-- > 0; ++m_bit)
            if ((value >> i) & 1)
                m_out[m_bit >> 3] = static_cast<uint8_t>(m_out[m_bit >> 3] | 0x80u >> (m_bit & 7));
    }

private:
    uint8_t* m_out;
    uint32_t m_bit = 0;
};

class BitReader {
public:
    explicit BitReader(const uint8_t* in) : m_in(in) {}
    uint32_t Get(uint32_t bits)
    {
        if (bits == 0)
            return 0;
        const uint32_t first = m_bit >> 3;
        const uint32_t last = (m_bit + bits - 1) >> 3;
        uint64_t window = 0;
        for (uint32_t i = first; i <= last; ++i)
            window = window << 8 | m_in[i];
        const uint32_t shift = (last + 1) * 8 - (m_bit + bits);
        m_bit += bits;
        return static_cast<uint32_t>(window >> shift) & static_cast<uint32_t>((uint64_t{1} << bits) - 1);
    }

private:
    const uint8_t* m_in;
    uint32_t m_bit = 0;
};

// How an argument of type T packs into `bits` bits.
template <typename T>
struct Field {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
    static void Put(BitWriter& w, T value, uint32_t bits)
    {
        const auto v = static_cast<uint32_t>(static_cast<int64_t>(value));
        if constexpr (std::is_signed_v<T>) {
            // Two's complement in `bits` bits: the value must survive the trip.
            const int64_t low = -(int64_t{1} << (bits - 1));
            OS_ASSERT(static_cast<int64_t>(value) >= low && static_cast<int64_t>(value) < -low);
            w.Put(v & static_cast<uint32_t>((uint64_t{1} << bits) - 1), bits);
        } else {
            OS_ASSERT(bits == 32 || (static_cast<uint64_t>(v) >> bits) == 0);
            w.Put(v, bits);
        }
    }
    static T Get(BitReader& r, uint32_t bits)
    {
        const uint32_t v = r.Get(bits);
        if constexpr (std::is_signed_v<T>) {
            const uint32_t sign = uint32_t{1} << (bits - 1);
            return static_cast<T>(static_cast<int32_t>((v ^ sign) - sign));
        } else {
            return static_cast<T>(v);
        }
    }
};

template <>
struct Field<float> {
    static void Put(BitWriter& w, float value, uint32_t) { w.Put(std::bit_cast<uint32_t>(value), 32); }
    static float Get(BitReader& r, uint32_t) { return std::bit_cast<float>(r.Get(32)); }
};

template <>
struct Field<GXColor> {
    static void Put(BitWriter& w, GXColor c, uint32_t)
    {
        w.Put(uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a, 32);
    }
    static GXColor Get(BitReader& r, uint32_t)
    {
        const uint32_t v = r.Get(32);
        return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v)};
    }
};

// Arrays split their bits evenly over their elements.
template <typename T, std::size_t N>
struct Field<std::array<T, N>> {
    static void Put(BitWriter& w, const std::array<T, N>& a, uint32_t bits)
    {
        for (const T& e : a)
            Field<T>::Put(w, e, bits / N);
    }
    static std::array<T, N> Get(BitReader& r, uint32_t bits)
    {
        std::array<T, N> a{};
        for (T& e : a)
            e = Field<T>::Get(r, bits / N);
        return a;
    }
};

// A texture object at load time: what the chip's texture registers take.
inline constexpr uint32_t kTexObjBits = 32 + 11 + 11 + 6 + 2 + 2 + 1 + 3 + 1 + 1 + 1 + 2 + 3 * 32;

template <>
struct Field<GXTexObj> {
    static void Put(BitWriter& w, const GXTexObj& o, uint32_t);
    static GXTexObj Get(BitReader& r, uint32_t);
};

inline constexpr uint32_t kLightBits = 32 + 12 * 32;

template <>
struct Field<Light> {
    static void Put(BitWriter& w, const Light& l, uint32_t);
    static Light Get(BitReader& r, uint32_t);
};

template <>
struct Field<GXFogAdjTable> {
    static void Put(BitWriter& w, const GXFogAdjTable& t, uint32_t)
    {
        for (uint16_t v : t.r)
            w.Put(v, 16);
    }
    static GXFogAdjTable Get(BitReader& r, uint32_t)
    {
        GXFogAdjTable t{};
        for (uint16_t& v : t.r)
            v = static_cast<uint16_t>(r.Get(16));
        return t;
    }
};

// -- Commands ----------------------------------------------------------------

// Sizes of the chip commands that the records stand in for.
inline constexpr uint32_t kBpWrite = 5;
inline constexpr uint32_t kCpWrite = 6;
constexpr uint32_t XfWrite(uint32_t words) { return 5 + 4 * words; }

inline constexpr uint8_t kHostCommandBase = 0xC0;

template <auto Apply, uint32_t ChipBytes, uint32_t... Bits>
struct Command;

template <typename... Args, bool (*Apply)(State&, Args...), uint32_t ChipBytes, uint32_t... Bits>
struct Command<Apply, ChipBytes, Bits...> {
    static_assert(sizeof...(Args) == sizeof...(Bits), "one width per argument");
    static constexpr uint32_t kBytes = 1 + ((0 + ... + Bits) + 7) / 8;
    static_assert(kBytes <= ChipBytes, "a record may not outgrow the chip command it stands for");

    static void Encode(uint8_t* payload, Args... args)
    {
        BitWriter w(payload);
        (Field<Args>::Put(w, args, Bits), ...);
    }

    // Decodes the arguments and applies them to `s`; false if they are out
    // of range.
    static bool Replay(State& s, const uint8_t* payload)
    {
        BitReader r(payload);
        // Braced initialisation reads the fields in order.
        std::tuple<Args...> args{Field<Args>::Get(r, Bits)...};
        return std::apply([&s](Args... a) { return Apply(s, a...); }, args);
    }

    static bool ApplyTo(State& s, Args... args) { return Apply(s, args...); }
};

// The apply functions, one per recordable call, by concern.
namespace apply {
// GXGeometry.cpp
bool ClearVtxDesc(State&);
bool VtxDesc(State&, GXAttr attribute, GXAttrType type);
bool VtxAttrFmt(State&, GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint32_t fraction);
bool SetArray(State&, GXAttr attribute, uint32_t base, uint32_t stride, bool hostOrder);
bool InvalidateVtxCache(State&);
// GXTransform.cpp
bool SetProjection(State&, GXProjectionType type, std::array<float, 6> terms);
bool SetViewport(State&, std::array<float, 6> box, uint32_t jitterField);
bool Scissor(State&, uint32_t left, uint32_t top, uint32_t width, uint32_t height);
bool ZScaleOffset(State&, float scale, float offset);
bool PosMatrix(State&, uint32_t id, std::array<float, 12> m);
bool NrmMatrix(State&, uint32_t id, std::array<float, 9> m);
bool TexMatrix34(State&, uint32_t id, std::array<float, 12> m);
bool TexMatrix24(State&, uint32_t id, std::array<float, 8> m);
bool CurrentMtx(State&, uint32_t id);
bool NumTexGens(State&, uint32_t count);
bool TexCoordGen(State&, GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix, bool normalise,
                 uint32_t postMatrix);
bool LineWidth(State&, uint32_t width, uint32_t texOffsets);
bool PointSize(State&, uint32_t size, uint32_t texOffsets);
bool TexOffsets(State&, GXTexCoordID coord, bool line, bool point);
// GXLight.cpp
bool NumChans(State&, uint32_t count);
bool ChanCtrl(State&, GXChannelID channel, bool enable, GXColorSrc ambient, GXColorSrc material, uint32_t lights,
              GXDiffuseFn diffuse, GXAttnFn attenuation);
bool ChanAmbColor(State&, GXChannelID channel, GXColor colour);
bool ChanMatColor(State&, GXChannelID channel, GXColor colour);
bool LoadLight(State&, uint32_t index, Light light);
// GXTexture.cpp
bool LoadTexObj(State&, GXTexMapID map, GXTexObj object);
bool InvalidateTexAll(State&);
// GXTev.cpp
bool NumTevStages(State&, uint32_t count);
bool TevOrder(State&, GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel);
bool TevColorIn(State&, GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
bool TevAlphaIn(State&, GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
bool TevColorOp(State&, GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
bool TevAlphaOp(State&, GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
bool TevColor(State&, GXTevRegID reg, GXColor colour);
bool TevKColor(State&, GXTevKColorID id, GXColor colour);
bool TevKColorSel(State&, GXTevStageID stage, GXTevKColorSel select);
bool TevKAlphaSel(State&, GXTevStageID stage, GXTevKAlphaSel select);
bool TevSwapMode(State&, GXTevStageID stage, GXTevSwapSel rasterised, GXTevSwapSel texture);
bool TevSwapTable(State&, GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                  GXTevColorChan alpha);
bool NumIndStages(State&, uint32_t count);
bool IndTexOrder(State&, GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
bool IndTexScale(State&, GXIndTexStageID stage, GXIndTexScale s, GXIndTexScale t);
// Entries in signed 1.10 fixed point; the exponent biased by 17.
bool IndTexMtx(State&, GXIndTexMtxID id, std::array<int16_t, 6> m, uint32_t biasedExponent);
bool SetTevIndirect(State&, GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                    GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, bool addPrevious, bool unmodifiedLod,
                    GXIndTexAlphaSel alpha);
// GXPixel.cpp
bool SetZMode(State&, bool compare, GXCompare function, bool update);
bool ZCompLoc(State&, bool beforeTexture);
bool ColorUpdate(State&, bool update);
bool AlphaUpdate(State&, bool update);
bool CullMode(State&, GXCullMode mode);
bool BlendMode(State&, GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
bool SetAlphaCompare(State&, GXCompare comp0, uint32_t ref0, GXAlphaOp op, GXCompare comp1, uint32_t ref1);
bool Dither(State&, bool dither);
bool DstAlpha(State&, bool enable, uint32_t alpha);
bool FieldMask(State&, bool odd, bool even);
bool CoPlanar(State&, bool enable);
bool ZTexture(State&, GXZTexOp op, GXTexFmt format, uint32_t bias);
bool SetFog(State&, GXFogType type, std::array<float, 4> range, GXColor colour);
bool FogRangeAdj(State&, bool enable, uint32_t center, GXFogAdjTable table);
} // namespace apply

// One row per recordable call: its apply function, the size of the chip
// command it stands for, and the width of each argument.
using ClearVtxDescCmd = Command<&apply::ClearVtxDesc, 2 * kCpWrite>;
using VtxDescCmd = Command<&apply::VtxDesc, kCpWrite, 5, 2>;
using VtxAttrFmtCmd = Command<&apply::VtxAttrFmt, kCpWrite, 3, 5, 2, 3, 5>;
using SetArrayCmd = Command<&apply::SetArray, 2 * kCpWrite, 5, 32, 8, 1>;
using InvalidateVtxCacheCmd = Command<&apply::InvalidateVtxCache, 1>;
using ProjectionCmd = Command<&apply::SetProjection, XfWrite(7), 1, 6 * 32>;
using ViewportCmd = Command<&apply::SetViewport, XfWrite(6), 6 * 32, 2>;
using ScissorCmd = Command<&apply::Scissor, 2 * kBpWrite, 11, 11, 11, 11>;
using ZScaleOffsetCmd = Command<&apply::ZScaleOffset, XfWrite(6), 32, 32>;
using PosMatrixCmd = Command<&apply::PosMatrix, XfWrite(12), 5, 12 * 32>;
using NrmMatrixCmd = Command<&apply::NrmMatrix, XfWrite(9), 5, 9 * 32>;
using TexMatrix34Cmd = Command<&apply::TexMatrix34, XfWrite(12), 7, 12 * 32>;
using TexMatrix24Cmd = Command<&apply::TexMatrix24, XfWrite(8), 7, 8 * 32>;
using CurrentMtxCmd = Command<&apply::CurrentMtx, kCpWrite + XfWrite(1), 5>;
using NumTexGensCmd = Command<&apply::NumTexGens, XfWrite(1), 4>;
using TexCoordGenCmd = Command<&apply::TexCoordGen, 2 * XfWrite(1), 3, 4, 5, 6, 1, 7>;
using LineWidthCmd = Command<&apply::LineWidth, kBpWrite, 8, 3>;
using PointSizeCmd = Command<&apply::PointSize, kBpWrite, 8, 3>;
using TexOffsetsCmd = Command<&apply::TexOffsets, kBpWrite, 3, 1, 1>;
using NumChansCmd = Command<&apply::NumChans, XfWrite(1), 2>;
using ChanCtrlCmd = Command<&apply::ChanCtrl, XfWrite(1), 4, 1, 1, 1, 8, 2, 2>;
using ChanAmbColorCmd = Command<&apply::ChanAmbColor, XfWrite(1), 4, 32>;
using ChanMatColorCmd = Command<&apply::ChanMatColor, XfWrite(1), 4, 32>;
using LoadLightCmd = Command<&apply::LoadLight, XfWrite(13), 3, kLightBits>;
using LoadTexObjCmd = Command<&apply::LoadTexObj, 6 * kBpWrite, 3, kTexObjBits>;
using InvalidateTexAllCmd = Command<&apply::InvalidateTexAll, 2 * kBpWrite>;
using NumTevStagesCmd = Command<&apply::NumTevStages, kBpWrite, 5>;
using TevOrderCmd = Command<&apply::TevOrder, kBpWrite, 4, 8, 9, 8>;
using TevColorInCmd = Command<&apply::TevColorIn, kBpWrite, 4, 4, 4, 4, 4>;
using TevAlphaInCmd = Command<&apply::TevAlphaIn, kBpWrite, 4, 3, 3, 3, 3>;
using TevColorOpCmd = Command<&apply::TevColorOp, kBpWrite, 4, 4, 2, 2, 1, 2>;
using TevAlphaOpCmd = Command<&apply::TevAlphaOp, kBpWrite, 4, 4, 2, 2, 1, 2>;
using TevColorCmd = Command<&apply::TevColor, 2 * kBpWrite, 2, 32>;
using TevKColorCmd = Command<&apply::TevKColor, 2 * kBpWrite, 2, 32>;
using TevKColorSelCmd = Command<&apply::TevKColorSel, kBpWrite, 4, 5>;
using TevKAlphaSelCmd = Command<&apply::TevKAlphaSel, kBpWrite, 4, 5>;
using TevSwapModeCmd = Command<&apply::TevSwapMode, kBpWrite, 4, 2, 2>;
using TevSwapTableCmd = Command<&apply::TevSwapTable, 2 * kBpWrite, 2, 2, 2, 2, 2>;
using NumIndStagesCmd = Command<&apply::NumIndStages, kBpWrite, 3>;
using IndTexOrderCmd = Command<&apply::IndTexOrder, kBpWrite, 2, 8, 8>;
using IndTexScaleCmd = Command<&apply::IndTexScale, kBpWrite, 2, 4, 4>;
using IndTexMtxCmd = Command<&apply::IndTexMtx, 3 * kBpWrite, 2, 6 * 11, 6>;
using TevIndirectCmd = Command<&apply::SetTevIndirect, kBpWrite, 4, 2, 2, 3, 4, 3, 3, 1, 1, 2>;
using ZModeCmd = Command<&apply::SetZMode, kBpWrite, 1, 3, 1>;
using ZCompLocCmd = Command<&apply::ZCompLoc, kBpWrite, 1>;
using ColorUpdateCmd = Command<&apply::ColorUpdate, kBpWrite, 1>;
using AlphaUpdateCmd = Command<&apply::AlphaUpdate, kBpWrite, 1>;
using CullModeCmd = Command<&apply::CullMode, kBpWrite, 2>;
using BlendModeCmd = Command<&apply::BlendMode, kBpWrite, 2, 3, 3, 4>;
using AlphaCompareCmd = Command<&apply::SetAlphaCompare, kBpWrite, 3, 8, 2, 3, 8>;
using DitherCmd = Command<&apply::Dither, kBpWrite, 1>;
using DstAlphaCmd = Command<&apply::DstAlpha, kBpWrite, 1, 8>;
using FieldMaskCmd = Command<&apply::FieldMask, kBpWrite, 1, 1>;
using CoPlanarCmd = Command<&apply::CoPlanar, kBpWrite, 1>;
using ZTextureCmd = Command<&apply::ZTexture, 2 * kBpWrite, 2, 6, 24>;
using FogCmd = Command<&apply::SetFog, 5 * kBpWrite, 4, 4 * 32, 32>;
using FogRangeAdjCmd = Command<&apply::FogRangeAdj, 6 * kBpWrite, 1, 16, 160>;

template <typename... C>
struct CommandList {
    static constexpr uint32_t kCount = sizeof...(C);
};

using Commands =
    CommandList<ClearVtxDescCmd, VtxDescCmd, VtxAttrFmtCmd, SetArrayCmd, InvalidateVtxCacheCmd, ProjectionCmd,
                ViewportCmd, ScissorCmd, ZScaleOffsetCmd, PosMatrixCmd, NrmMatrixCmd, TexMatrix34Cmd, TexMatrix24Cmd,
                CurrentMtxCmd, NumTexGensCmd, TexCoordGenCmd, LineWidthCmd, PointSizeCmd, TexOffsetsCmd, NumChansCmd,
                ChanCtrlCmd, ChanAmbColorCmd, ChanMatColorCmd, LoadLightCmd, LoadTexObjCmd, InvalidateTexAllCmd,
                NumTevStagesCmd, TevOrderCmd, TevColorInCmd, TevAlphaInCmd, TevColorOpCmd, TevAlphaOpCmd, TevColorCmd,
                TevKColorCmd, TevKColorSelCmd, TevKAlphaSelCmd, TevSwapModeCmd, TevSwapTableCmd, NumIndStagesCmd,
                IndTexOrderCmd, IndTexScaleCmd, IndTexMtxCmd, TevIndirectCmd, ZModeCmd, ZCompLocCmd, ColorUpdateCmd,
                AlphaUpdateCmd, CullModeCmd, BlendModeCmd, AlphaCompareCmd, DitherCmd, DstAlphaCmd, FieldMaskCmd,
                CoPlanarCmd, ZTextureCmd, FogCmd, FogRangeAdjCmd>;
static_assert(Commands::kCount <= 0x100 - kHostCommandBase, "host records must stay above the chip's commands");

// The kind of setting a command writes (see Live).
template <typename C>
constexpr uint32_t KindOf()
{
    if constexpr (std::is_same_v<C, PosMatrixCmd> || std::is_same_v<C, NrmMatrixCmd> ||
                  std::is_same_v<C, TexMatrix34Cmd> || std::is_same_v<C, TexMatrix24Cmd>)
        return KindNumber(GX_SETTINGS_MATRICES);
    else if constexpr (std::is_same_v<C, ZScaleOffsetCmd>)
        return KindNumber(GX_SETTINGS_DEPTH_SCALE);
    else if constexpr (std::is_same_v<C, ZModeCmd> || std::is_same_v<C, CullModeCmd> ||
                       std::is_same_v<C, BlendModeCmd> || std::is_same_v<C, AlphaCompareCmd>)
        return KindNumber(GX_SETTINGS_PIXEL_MODES);
    else
        return detail::kOtherSettings;
}

template <typename C, typename... L>
constexpr uint8_t RowOf(CommandList<L...>)
{
    uint8_t row = 0;
    bool found = false;
    ((found = found || std::is_same_v<C, L>, row = static_cast<uint8_t>(row + (found ? 0 : 1))), ...);
    return row;
}

// Applies a call now, or records it into the open display list (and applies
// it to the recording state, which sizes the list's own vertices). Arguments
// out of range are a programming error here: they assert and change nothing.
// Each row's widths hold every value its apply function accepts.
template <typename C, typename... A>
void Send(A... args)
{
    if (!IsRecording()) {
        const bool applied = C::ApplyTo(Live(KindOf<C>()), args...);
        OS_ASSERT(applied);
        return;
    }
    static_assert(RowOf<C>(Commands{}) < Commands::kCount, "every command has its row");
    // A setting inside a recorded primitive would land among its vertices.
    OS_ASSERT(!ImmediateOpen());
    // Checked first, so that only arguments in range are packed.
    const bool applied = C::ApplyTo(RecordingState(), args...);
    OS_ASSERT(applied);
    if (!applied)
        return;
    uint8_t record[C::kBytes] = {};
    record[0] = static_cast<uint8_t>(kHostCommandBase + RowOf<C>(Commands{}));
    C::Encode(record + 1, args...);
    AppendToList(record, C::kBytes);
}

} // namespace host_gx
