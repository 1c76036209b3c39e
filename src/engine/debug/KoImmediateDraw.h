#pragma once

#include <cstdint>

// What the debug text, the debug primitives and the immediate primitives
// share: raw display lists the processor writes itself, and the 640 x 480
// screen the debug overlays draw on.
//
// A raw list (32-byte aligned):
//
//   0   three empty draws 0x91 00 00 (they only align the vertex data to 4)
//   9   the draw command (primitive | vertex format 1)
//   10  vertex count, big-endian 16 bits
//   12  the vertices, big-endian as the chip reads them
//   end 32 zero bytes (no-operations); the chip takes the length rounded
//       down to a multiple of 32
inline constexpr uint32_t kRawListHeaderBytes = 12;
inline constexpr uint32_t kRawListClosingBytes = 32;

// Completes the list at `list` whose vertices end at `end` and plays it;
// returns the length played.
uint32_t KoPlayRawDisplayList(uint8_t* list, uint8_t command, uint16_t vertices, uint8_t* end);

// Stores one float or a 32-bit colour (0xRRGGBBAA: red first) big-endian at
// `p` and steps past it.
void KoStoreVertexFloat(uint8_t*& p, float value);
void KoStoreVertexColour(uint8_t*& p, uint32_t rgba);

// The debug overlays' screen: an orthographic projection over pixels 0-639
// by 0-479 with the identity position matrix.
void KoSetDebugScreenProjection();

// One rectangle of width x height from the origin, texture coordinates
// (0, 0) to (1, 1), position and coordinate as direct floats in vertex
// format 0: full-screen copies and blends draw their pictures with it.
void KoDrawTexturedQuad(float width, float height);
