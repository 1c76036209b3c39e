#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "resources/formats/KViffLoader.h"

class KoRenderInstance;

// One sprite of the flare: its placement arguments (see LensFlare_Imp), its
// instance of the flare forest's tree, and the index of that tree's "alpha"
// property (negative when it has none).
struct sLensFlareElement {
    KoVector4 args{0.0f};
    KoRenderInstance* pInstance = nullptr; // owned
    KoMatrix44 world;                      // the instance's placement
    int alphaIndex = -1;
    bool bEnabled = false;
};

// The flare shared by the loaders and the renderer. Elements 0 to 3 are the
// sun's glow, drawn at the sun (a3 along the view, world size a1 or a2 times
// the distance when larger); elements 5 to 16 lie on the line from the sun's
// screen position (1) through the centre (0), a0 along it, a1 the size and
// a3 the depth in front of the camera. Element 4 is loaded but not drawn.
class LensFlare_Imp {
public:
    static constexpr uint32_t kNumElements = 17;
    static constexpr float kFullSunRatio = 0.0390625f;

    // The sun from a chunk payload of `size` bytes; null once taken, else
    // why, with nothing changed, for one too short for its kind ("LF 2"
    // carries the flag and the ratio), a position that is not a finite
    // number or a share of the full sun that is not one of 0 or more.
    static const char* LinkChunk(const char* data, uint32_t size, bool second);
    // Releases the element instances of a linked flare.
    static void Unlink();

    static sLensFlareElement sElements[kNumElements];
    static KoVector4 sunPosition;
    static float sFullSunRatio;
    static float sLensScale;
    static bool sbWSFlares; // elements 1 to 3 drawn
    static bool sbEnabled;  // a flare is loaded

private:
    static void CreateElements();
};

// The chunk handlers of "LF 1" (the sun, 16 bytes) and "LF 2" (the sun, a
// flag for the glow's extra sprites and a share of the full sun, 24 bytes).
class LensFlareLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;
};

class LensFlareLoader2 final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;
};

// Where the sun falls on the screen of a camera, and the factors that
// brighten or fade the flare there.
struct LensFlareView {
    bool visible = false; // in front of the camera and near the screen
    float sx = 0.0f, sy = 0.0f; // screen position, edges at +-1
    float edgeFade = 0.0f;      // r: 0.99 near the centre, less towards the edges
    float facing = 0.0f;        // d: cosine between the view and the sun's direction
    float flash = 0.0f;         // grows as the camera looks into the sun
};

class LensFlare {
public:
    // Draws the flare for the current camera; the viewport is not used.
    static void Render(unsigned int viewport);

    // The sun seen through a camera's view and projection.
    static LensFlareView See(const KoVector3& sun, const KoMatrix44& view, const KoMatrix44& projection);
    // The flare's share of the ambient light's brightness (0 at 0.25 or
    // below, full from 7/12).
    static float LightFactor(float brightness);
};

// Registers the camera layer's chunk handlers with the loader.
void RegisterCameraChunkHandlers(KViffLoader& loader);
