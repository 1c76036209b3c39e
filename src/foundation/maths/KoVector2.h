#pragma once

// A plain pair of floats (screen positions, texture coordinates, sizes); it
// has no arithmetic of its own.
struct KoVector2
{
    float x;
    float y;
};
