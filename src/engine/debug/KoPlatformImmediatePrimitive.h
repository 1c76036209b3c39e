#pragma once

#include <cstdint>

#include "foundation/maths/KoVector2.h"
#include "foundation/maths/KoVector3.h"

struct KoRenderTexture;

enum KoPrimType : uint32_t {
    SPTYPE_POINTLIST = 0,
    SPTYPE_LINELIST = 1,
    SPTYPE_LINESTRIP = 2,
    SPTYPE_TRIANGLELIST = 3,
    SPTYPE_TRIANGLESTRIP = 4,
    SPTYPE_TRIANGLEFAN = 5,
    SPTYPE_QUADLIST = 6,
    SPTYPE_QTY = 7,
};

// Vertex contents bits; within a vertex the attributes lie in the chip's
// order: position, normal, colour, texture coordinate 0, texture coordinate 1.
enum KoVertexContents : uint32_t {
    SPVERTEX_HAS_POSITION = 0x200,  // 3 floats
    SPVERTEX_HAS_NORMAL = 0x400,    // 3 floats
    SPVERTEX_HAS_TANGENT = 0x800,   // nothing
    SPVERTEX_HAS_COLOUR = 0x1000,   // RGBA bytes
    SPVERTEX_HAS_TEXCOORD0 = 0x4000, // 2 floats
    SPVERTEX_HAS_TEXCOORD1 = 0x8000, // 2 floats
    SPVERTEX_PC = 0x1200,
    SPVERTEX_PUC = 0x5200,
    SPVERTEX_PUN = 0x4600,
    SPVERTEX_PUCN = 0x5600,
    SPVERTEX_PCN = 0x1600,
};

enum KoPrimBlend : uint32_t {
    SPBLEND_NONE = 0,
    SPBLEND_ADDATIVE = 1,
    SPBLEND_SUBTRACTIVE = 2,
    SPBLEND_ALPHA_BLEND = 3,
    SPBLEND_QTY = 4,
};

enum KoPrimCull : uint32_t {
    SPCULL_DONT_CARE = 0,
    SPCULL_FRONT_FACES = 1,
    SPCULL_BACK_FACES = 2,
    SPCULL_NONE = 3,
    SPCULL_QTY = 4,
};

// One primitive drawn outside the render lists: the caller opens it with a
// vertex budget, writes its vertices straight into a raw display list in the
// frame's temporary memory and closes it, which sets up blending, culling,
// texture and lighting and plays the list. Positions are in world space
// (position matrix 0 holds the hardware camera's view). One primitive is open
// at a time.
class KoPlatformImmediatePrimitive {
public:
    static void Initialise();
    static void Cleanup();

    // Opens a primitive and returns where its first vertex goes; null, with
    // nothing opened and an open primitive left as it was, when the temporary
    // memory is exhausted or the request cannot be drawn as declared
    // (texture coordinates without a texture, a second coordinate set, more
    // than 65535 vertices).
    static void* StartPrim(unsigned int maxVertices, KoPrimType type, KoVertexContents contents,
                           KoRenderTexture* texture, KoPrimBlend blend, KoPrimCull cull);
    // Writes one SPVERTEX_PUC vertex at p and steps p past it: position,
    // colour (given 0xAARRGGBB, stored red, green, blue, alpha), u, v.
    // Vertices past the budget are not written but dropped and counted.
    static void SetVertexPUC(void*& p, const KoVector3& position, const KoVector2& uv, unsigned int colour);
    // The one store routine of SPVERTEX_PUC vertices, for callers that write
    // the layout themselves; returns the position after the vertex.
    static uint8_t* StoreVertexPUC(uint8_t* p, const KoVector3& position, const KoVector2& uv, unsigned int colour);
    // A stored SPVERTEX_PUC vertex's size, and where its alpha byte lies.
    static constexpr uint32_t kVertexPUCBytes = 24;
    static constexpr uint32_t kVertexPUCAlphaByte = 15;
    // Completes and plays the open primitive with the vertices written before
    // p (at most the budget). Without an open primitive it only logs.
    static void EndPrim(void*& p);
    // The chip set-up of the open primitive; called by EndPrim.
    static void InitPrimHW();

    static uint8_t* ms_pDL; // null when none is open
    static uint32_t ms_uDLSize;
    static uint32_t ms_uCurrentMaxVertices;
    static uint32_t ms_uCurrentNumVertices;
    static uint32_t ms_uDroppedVertices; // past the budget, since the start
    static KoPrimType ms_uCurrentPrimitiveType;
    static KoVertexContents ms_uCurrentVertexType;
    static uint32_t ms_uCurrenVertexSize;
    static KoRenderTexture* ms_pCurrentPrimTexture;
    static KoPrimBlend ms_uCurrentBlendMode;
    static KoPrimCull ms_uCurrentCullMode;
};
