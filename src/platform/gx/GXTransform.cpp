/*
 * Sets how vertices reach the screen: projection, viewport, scissor, matrix memory,
 * texture-coordinate generation, and line and point sizes. The GX setters pack their arguments
 * into a command for Send, while the functions in apply write such arguments to a State and return
 * false, with the state untouched, when a range check fails. Indexed matrix loads take another
 * path: IndexedLoad either appends the command's bytes to the list being recorded or has
 * LoadIndexedMatrix copy the matrix from game memory into the live state. The getters read the
 * live view.
 */
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

// Matrix-memory regions, in words: position and texture matrices, normal
// matrices, post-transform matrices. An indexed load names a word address in
// one of them.
constexpr uint32_t kNormalBase = 0x400;
constexpr uint32_t kPostBase = 0x500;

// Ids count rows of four words and a matrix has three rows, so valid ids are multiples of 3, and
// id * 4 is the matrix's first word: id 6 starts at word 24.
bool IsPosMatrix(uint32_t id) { return id <= GX_PNMTX9 && id % 3 == 0; }
// Texture-matrix ids may also name the position slots: they share memory.
bool IsTexMatrix(uint32_t id) { return id <= GX_TEXMTX9 && id % 3 == 0; }
bool IsPostMatrix(uint32_t id) { return id >= GX_PTTEXMTX0 && id <= GX_PTTEXMTX19 && (id - GX_PTTEXMTX0) % 3 == 0; }

// Where `words` words from word address `address` land; null when the range
// leaves its region.
float* MatrixWords(State& s, uint32_t address, uint32_t words)
{
    // LoadIndexedMatrix passes a 12-bit address and at most 16 words, so this sum cannot wrap.
    if (address + words <= host_gx::kMatrixWords)
        return s.matrices + address;
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // address.
    if (address >= kNormalBase && address - kNormalBase + words <= host_gx::kNormalWords)
        return s.normals + (address - kNormalBase);
    if (address >= kPostBase && address - kPostBase + words <= host_gx::kPostWords)
        return s.postMatrices + (address - kPostBase);
    return nullptr;
}

// The first `rows` x `columns` entries of a matrix of rows of four.
template <size_t N>
std::array<float, N> Rows(const float* m, uint32_t rows, uint32_t columns)
{
    std::array<float, N> out{};
    // The output is packed without gaps while the input keeps its stride of four: with 3 columns,
    // row 1 starts at m[4] but lands at out[3]. N must be at least rows * columns.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            out[r * columns + c] = m[r * 4 + c];
    return out;
}

// Packs the index into the top 16 bits, the word count less one into the next 4 and the address
// into the low 12. Index 5 with 12 words at address 12 gives 0x0005B00C. The address must fit its
// 12 bits, or it would spill into the count.
uint32_t IndexedLoadWord(uint16_t index, uint32_t address, uint32_t words)
{
    return uint32_t{index} << 16 | (words - 1) << 12 | address;
}

// Records the chip's own indexed-load command, or plays it now. The recording
// state does not follow indexed loads: their data is read when the list plays.
void IndexedLoad(uint8_t command, uint32_t word)
{
    if (host_gx::IsRecording()) {
        // The command byte comes first, then the word from its high byte down, whatever the host's
        // own byte order.
        const uint8_t bytes[5] = {command, static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                  static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        host_gx::AppendToList(bytes, sizeof bytes);
        return;
    }
    host_gx::State& live = host_gx::Live(host_gx::KindNumber(GX_SETTINGS_MATRICES));
    const bool loaded = host_gx::LoadIndexedMatrix(live, command, word);
    OS_ASSERT(loaded);
}

} // namespace

namespace host_gx {

bool LoadIndexedMatrix(State& s, uint8_t command, uint32_t word)
{
    // Undoes the packing of IndexedLoadWord: 0x0005B00C gives index 5, 0xB + 1 = 12 words and
    // address 0x00C.
    const uint32_t index = word >> 16;
    const uint32_t words = ((word >> 12) & 0xF) + 1;
    float* target = MatrixWords(s, word & 0xFFF, words);
    // Commands 0x20, 0x28 and 0x30 are 8 apart, so they pick the position-matrix array and the two
    // that follow it.
    const uint32_t attribute = GX_POS_MTX_ARRAY + (command - 0x20) / 8;
    const Array& array = s.arrays[attribute - kFirstArray];
    // Worked out in 64 bits, so a large index times the stride cannot wrap round and pass the size
    // check below.
    const uint64_t source = uint64_t{array.base} + uint64_t{index} * array.stride;
    // Target and source are both checked before the first word is copied, so a refused load leaves
    // matrix memory as it was. A base of 0 counts as no array.
    if (target == nullptr || array.base == 0 || source + 4 * words > host_arena::GetLayout().size)
        return false;
    const auto* in = static_cast<const uint8_t*>(FromArenaAddress(static_cast<uint32_t>(source)));
    for (uint32_t i = 0; i < words; ++i) {
        if (array.hostOrder)
            std::memcpy(&target[i], in + 4 * i, 4);
        else
            target[i] = std::bit_cast<float>(BitReader(in + 4 * i).Get(32));
    }
    return true;
}

namespace apply {

bool SetProjection(State& s, GXProjectionType type, std::array<float, 6> terms)
{
    if (type > GX_ORTHOGRAPHIC)
        return false;
    // The type goes in front of the six terms as a float, giving the seven-float layout that
    // GXGetProjectionv copies out and GXSetProjectionv accepts.
    s.projection[0] = static_cast<float>(type);
    std::memcpy(s.projection + 1, terms.data(), sizeof terms);
    return true;
}

bool SetViewport(State& s, std::array<float, 6> box, uint32_t jitterField)
{
    if (jitterField > 2)
        return false;
    s.viewport = {box[0], box[1], box[2], box[3], box[4], box[5], jitterField};
    return true;
}

// The limit 1706 is 2048 - 342. The corner is tested before the size so that 1706 - left cannot
// wrap: with left at 1700, a width of 6 passes and 7 fails. An empty rectangle is accepted.
bool Scissor(State& s, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    // The hardware holds corners in 11 bits with a 342-pixel offset.
    if (left >= 1706 || top >= 1706 || width > 1706 - left || height > 1706 - top)
        return false;
    s.scissor = {left, top, width, height};
    return true;
}

bool ZScaleOffset(State& s, float scale, float offset)
{
    s.zScale = scale;
    s.zOffset = offset;
    return true;
}

bool PosMatrix(State& s, uint32_t id, std::array<float, 12> m)
{
    if (!IsPosMatrix(id))
        return false;
    std::memcpy(s.matrices + id * 4, m.data(), sizeof m);
    return true;
}

bool NrmMatrix(State& s, uint32_t id, std::array<float, 9> m)
{
    if (!IsPosMatrix(id))
        return false;
    // A normal matrix takes nine words and ids step by 3, so id * 3 packs them end to end: id 6
    // starts at word 18, after two matrices.
    std::memcpy(s.normals + id * 3, m.data(), sizeof m);
    return true;
}

bool TexMatrix34(State& s, uint32_t id, std::array<float, 12> m)
{
    float* target = IsTexMatrix(id)    ? s.matrices + id * 4
                    : IsPostMatrix(id) ? s.postMatrices + (id - GX_PTTEXMTX0) * 4
                                       : nullptr;
    if (target == nullptr)
        return false;
    std::memcpy(target, m.data(), sizeof m);
    return true;
}

// Writes the first two rows; the third row of the slot keeps what it held. Post-transform ids are
// refused here, unlike in TexMatrix34.
bool TexMatrix24(State& s, uint32_t id, std::array<float, 8> m)
{
    if (!IsTexMatrix(id))
        return false;
    std::memcpy(s.matrices + id * 4, m.data(), sizeof m);
    return true;
}

bool CurrentMtx(State& s, uint32_t id)
{
    if (!IsPosMatrix(id))
        return false;
    s.currentPosMatrix = id;
    return true;
}

bool NumTexGens(State& s, uint32_t count)
{
    // A count may equal the maximum, whereas a coordinate index must stay below it.
    if (count > GX_MAX_TEXCOORD)
        return false;
    s.numTexGens = count;
    return true;
}

bool TexCoordGen(State& s, GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix,
                 bool normalise, uint32_t postMatrix)
{
    // The identity ids lie outside the loadable slots, so they are let through separately here and
    // are still refused by the matrix loads.
    const bool matrixOk = IsTexMatrix(matrix) || matrix == GX_IDENTITY;
    const bool postOk = IsPostMatrix(postMatrix) || postMatrix == GX_PTIDENTITY;
    if (coord >= GX_MAX_TEXCOORD || function > GX_TG_SRTG || source > GX_TG_COLOR1 || !matrixOk || !postOk)
        return false;
    s.texGens[coord] = {static_cast<uint8_t>(function), static_cast<uint8_t>(source), static_cast<uint8_t>(matrix),
                        normalise, static_cast<uint8_t>(postMatrix)};
    return true;
}

bool LineWidth(State& s, uint32_t width, uint32_t texOffsets)
{
    // Checked at full width before the casts below, which would otherwise cut 256 down to 0.
    if (width > 255 || texOffsets > 7)
        return false;
    s.lineWidth = static_cast<uint8_t>(width);
    s.lineTexOffsets = static_cast<uint8_t>(texOffsets);
    return true;
}

bool PointSize(State& s, uint32_t size, uint32_t texOffsets)
{
    if (size > 255 || texOffsets > 7)
        return false;
    s.pointSize = static_cast<uint8_t>(size);
    s.pointTexOffsets = static_cast<uint8_t>(texOffsets);
    return true;
}

bool TexOffsets(State& s, GXTexCoordID coord, bool line, bool point)
{
    if (coord >= GX_MAX_TEXCOORD)
        return false;
    s.lineOffsetEnabled[coord] = line;
    s.pointOffsetEnabled[coord] = point;
    return true;
}

} // namespace apply

} // namespace host_gx

void GXSetProjection(const Mtx44 m, GXProjectionType type)
{
    // Perspective keeps the x and y shear terms, orthographic the offsets.
    const bool perspective = type == GX_PERSPECTIVE;
    const std::array<float, 6> terms{
        m[0][0], perspective ? m[0][2] : m[0][3], m[1][1], perspective ? m[1][2] : m[1][3], m[2][2], m[2][3]};
    host_gx::Send<host_gx::ProjectionCmd>(type, terms);
}

void GXGetProjectionv(float projection[7])
{
    std::memcpy(projection, host_gx::LiveView().projection, sizeof host_gx::LiveView().projection);
}

void GXSetProjectionv(const float p[7])
{
    // Exact comparison works because both enum values are small integers that a float holds
    // exactly.
    const auto type = p[0] == static_cast<float>(GX_ORTHOGRAPHIC) ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE;
    OS_ASSERT(p[0] == static_cast<float>(GX_PERSPECTIVE) || p[0] == static_cast<float>(GX_ORTHOGRAPHIC));
    host_gx::Send<host_gx::ProjectionCmd>(type, std::array<float, 6>{p[1], p[2], p[3], p[4], p[5], p[6]});
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    // Field 0 marks a viewport without jitter; GXSetViewportJitter sends 1 or 2.
    host_gx::Send<host_gx::ViewportCmd>(std::array<float, 6>{left, top, width, height, nearZ, farZ}, 0u);
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field)
{
    OS_ASSERT(field <= 1);
    // Even fields sample half a line lower, so the two fields interleave.
    const float shift = field == 0 ? -0.5f : 0.0f;
    // With top at 10, field 0 sends 9.5 and marker 1, while field 1 sends 10 and marker 2.
    host_gx::Send<host_gx::ViewportCmd>(std::array<float, 6>{left, top + shift, width, height, nearZ, farZ}, 1 + field);
}

void GXGetViewportv(float viewport[6])
{
    const host_gx::Viewport& v = host_gx::LiveView().viewport;
    const float values[6] = {v.left, v.top, v.width, v.height, v.nearZ, v.farZ};
    std::memcpy(viewport, values, sizeof values);
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    host_gx::Send<host_gx::ScissorCmd>(left, top, width, height);
}

void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height)
{
    const host_gx::Rect& r = host_gx::LiveView().scissor;
    *left = r.left;
    *top = r.top;
    *width = r.width;
    *height = r.height;
}

void GXSetZScaleOffset(float scale, float offset) { host_gx::Send<host_gx::ZScaleOffsetCmd>(scale, offset); }

void GXLoadPosMtxImm(const Mtx m, uint32_t id) { host_gx::Send<host_gx::PosMatrixCmd>(id, Rows<12>(&m[0][0], 3, 4)); }

// Takes the left 3x3 part of the matrix and drops its translation column.
void GXLoadNrmMtxImm(const Mtx m, uint32_t id) { host_gx::Send<host_gx::NrmMatrixCmd>(id, Rows<9>(&m[0][0], 3, 3)); }

void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type)
{
    OS_ASSERT(type <= GX_MTX2x4);
    if (type == GX_MTX2x4)
        host_gx::Send<host_gx::TexMatrix24Cmd>(id, Rows<8>(&m[0][0], 2, 4));
    else
        host_gx::Send<host_gx::TexMatrix34Cmd>(id, Rows<12>(&m[0][0], 3, 4));
}

void GXLoadPosMtxIndx(uint16_t index, uint32_t id)
{
    OS_ASSERT(IsPosMatrix(id));
    IndexedLoad(0x20, IndexedLoadWord(index, id * 4, 12));
}

void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id)
{
    OS_ASSERT(IsPosMatrix(id));
    // Id 27 gives 0x400 + 81 = 0x451, and its nine words end just before 0x45A.
    IndexedLoad(0x28, IndexedLoadWord(index, kNormalBase + id * 3, 9));
}

void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type)
{
    // A post-transform slot is accepted only with the 3x4 type, the same rule the immediate loads
    // follow.
    OS_ASSERT((IsTexMatrix(id) || (IsPostMatrix(id) && type == GX_MTX3x4)) && type <= GX_MTX2x4);
    // Post-transform ids count from GX_PTTEXMTX0, so that base comes off first: the second such
    // matrix, 3 ids on, sits at 0x500 + 12 = 0x50C.
    const uint32_t address = IsPostMatrix(id) ? kPostBase + (id - GX_PTTEXMTX0) * 4 : id * 4;
    IndexedLoad(0x30, IndexedLoadWord(index, address, type == GX_MTX2x4 ? 8 : 12));
}

void GXSetCurrentMtx(uint32_t id) { host_gx::Send<host_gx::CurrentMtxCmd>(id); }

void GXSetNumTexGens(uint8_t texGens) { host_gx::Send<host_gx::NumTexGensCmd>(uint32_t{texGens}); }

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix, GXBool normalise,
                       uint32_t postMatrix)
{
    // The comparison turns a GXBool into a true bool, so a nonzero value other than 1 also counts
    // as on.
    host_gx::Send<host_gx::TexCoordGenCmd>(coord, function, source, matrix, normalise != GX_FALSE, postMatrix);
}

void GXSetLineWidth(uint8_t width, uint32_t texOffsets)
{
    host_gx::Send<host_gx::LineWidthCmd>(uint32_t{width}, texOffsets);
}

void GXSetPointSize(uint8_t size, uint32_t texOffsets)
{
    host_gx::Send<host_gx::PointSizeCmd>(uint32_t{size}, texOffsets);
}

void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable)
{
    host_gx::Send<host_gx::TexOffsetsCmd>(coord, lineEnable != GX_FALSE, pointEnable != GX_FALSE);
}
