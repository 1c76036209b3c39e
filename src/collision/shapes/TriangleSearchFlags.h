#pragma once

#include <cstdint>

// The mesh-triangle flags a collision mask selects: mask bit 0x1 selects
// triangle flag 0x0001, 0x800 selects 0x0002, 0x1000 0x0004 and 0x2000
// 0x0008; a mask with none of them selects only triangles flagged 0x8000.
constexpr uint16_t TriangleSearchFlags(uint32_t mask)
{
    constexpr struct {
        uint32_t maskBit;
        uint16_t triangleFlag;
    } kSelections[] = {{0x1, 0x0001}, {0x800, 0x0002}, {0x1000, 0x0004}, {0x2000, 0x0008}};
    uint16_t flags = 0;
    for (const auto& s : kSelections)
        if ((mask & s.maskBit) != 0)
            flags = static_cast<uint16_t>(flags | s.triangleFlag);
    return flags != 0 ? flags : 0x8000;
}
