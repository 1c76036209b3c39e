#pragma once

#include <cstdint>
#include <string>

#include "platform/gx/GXState.h"
#include "platform/os/HostAllocator.h"

// The pixel stage as one generated fragment program: the combiner stages with
// their inputs, operations, bias, scale, clamp, swap tables and constant
// selections, the indirect stages, the alpha compare with its logic, the
// z texture and fog. The key holds exactly the state the program is made
// from; colours, references and ranges are uniforms, so changing them needs no
// new program.
namespace host_gl {

using HostString = std::basic_string<char, std::char_traits<char>, host_memory::HostAllocator<char>>;

// A stage's coordinate, map or channel that is not there.
inline constexpr uint8_t kKeyNone = 0xFF;

struct FragmentKey {
    struct Stage {
        uint8_t coord; // 0-7, 0xFF none
        uint8_t map;   // 0-7, 0xFF none
        uint8_t channel; // 0, 1, 0xFF zero
        uint8_t colourIn[4], alphaIn[4];
        uint8_t colourOp, colourBias, colourScale, colourClamp, colourReg;
        uint8_t alphaOp, alphaBias, alphaScale, alphaClamp, alphaReg;
        uint8_t kColorSel, kAlphaSel;
        uint8_t rasSwap[4], texSwap[4]; // the swap tables resolved
        uint8_t indStage, indFormat, indBias, indMatrix, indWrapS, indWrapT, indAddPrevious;
    };
    struct IndStage {
        uint8_t coord, map, scaleS, scaleT;
    };
    uint8_t numStages;
    uint8_t numIndStages;
    uint8_t alphaComp0, alphaOp, alphaComp1;
    uint8_t zTextureOp, zTextureFormat;
    uint8_t fogType;
    uint8_t earlyDepth;
    uint8_t dstAlpha; // a constant alpha is written; blending reads the second output's
    uint8_t pad[2];
    Stage stages[16];
    IndStage indStages[4];
};

// Kinds of pixel state the program leaves out (reported once each).
enum class FragmentLimit : uint8_t { BumpChannel = 0, DynamicIndirect = 1, IndirectAlpha = 2, FogRange = 3 };

// The key of the program that draws with `s`; `limits` gets a bit per
// FragmentLimit the state asks for.
FragmentKey MakeFragmentKey(const host_gx::State& s, uint32_t& limits);
bool operator==(const FragmentKey& a, const FragmentKey& b);
uint64_t HashOf(const FragmentKey& key);

// The vertex outputs the program reads, a bit each: colours 0 and 1, then
// coordinates 0 to 7, then the fog depth (kReadsFog).
inline constexpr uint16_t kReadsFog = 1u << 10;
uint16_t FragmentInputs(const FragmentKey& key);

// GLSL 4.50 source of the program.
HostString FragmentSource(const FragmentKey& key);

} // namespace host_gl
