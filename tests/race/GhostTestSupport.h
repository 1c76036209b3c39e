#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace ghost_test {

// The drive the ghost tests record: round a circle of 80 m, turning with it.

inline KoVector3 Path(uint32_t tick)
{
    const float angle = static_cast<float>(tick) * 0.003f;
    return KoVector3(80.0f * std::cos(angle) + 300.0f, 4.0f, 80.0f * std::sin(angle) - 150.0f);
}

inline KoQuaternion Turn(uint32_t tick)
{
    KoQuaternion q;
    q.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), static_cast<float>(tick) * 0.003f);
    return q;
}

inline float Distance(const KoVector3& a, const KoVector3& b) { return (a - b).GetLength().v; }

// The script setting "track_list" (the tracks ghost files are named after)
// as a new array of `names`.
inline void SetTrackList(std::initializer_list<const char*> names)
{
    VrnScriptVM::VMValue list;
    VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(names.size()));
    int i = 0;
    for (const char* name : names) {
        VrnScriptVM::VMValue text;
        text = VrnScriptVM::CreateRefString(name);
        VrnScriptVMArrayTypeHandler::Set(list, i++, text);
    }
    g_GameSettings.Set(Hash("track_list"), list);
}

} // namespace ghost_test
