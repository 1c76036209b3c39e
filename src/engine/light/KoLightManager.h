#pragma once

#include <cstdint>

#include "engine/light/KoLightGroup.h"
#include "foundation/maths/KoVector4.h"

class KoSHSample;

// Owns every light group (a list, newest first, keyed by name hash) and
// knows the current one, whose lights rendering uses.
class KoLightManager {
public:
    static constexpr uint32_t kDefaultGroup = 0x72A0994B; // "Default"

    // Finds or creates the default group and makes it current.
    static void Initialise();
    // The group with that name, made empty at the head of the list when new;
    // null when there is no memory for it. The current group stays.
    static KoLightGroup* AddLightGroup(unsigned int uHashedName);
    static KoLightGroup* GetLightGroup(unsigned int uHashedName);
    // Destroys every group of that name; when the current one goes, the
    // newest left (or none) becomes current.
    static void RemoveLightGroup(unsigned int uHashedName);
    static void SetCurrentLightGroup(KoLightGroup* group) { ms_pCurrentLightGroup = group; }
    static void SetCurrentLightGroup(unsigned int uHashedName) { ms_pCurrentLightGroup = GetLightGroup(uHashedName); }
    static KoLightGroup* GetCurrentLightGroup() { return ms_pCurrentLightGroup; }
    // Takes the instance's lights out of every group.
    static void RemoveMyLights(const KoRenderInstance* pRemove);
    // The current group's ambient colour times its intensity, (0, 0, 0, 1)
    // without one. The reference is overwritten by the next call.
    static const KoVector4& GetAmbientColour();

    static KoLightGroup* ms_pGroupList;
    // Told of each group just before RemoveLightGroup destroys it (a tool
    // holding pointers into it lets go).
    static inline void (*ms_pOnGroupRemoved)(const KoLightGroup* group) = nullptr;
    static KoLightGroup* ms_pCurrentLightGroup;
    // The lighting of the object being drawn, set by rendering code.
    static KoSHSample* ms_pPCRT_SHSample;
    static float ms_fPCRT_ParticleBrightness;
    // Particles lit by spherical harmonics take the brightness each frame.
    static bool ms_bPCRT_SH_Enabled;

    // Shadow colour and directions when no light casts shadows.
    static const KoVector4 ms_dark;
    static const KoVector4 ms_noShadowDown;
    static const KoVector4 ms_noShadowUp;
};
