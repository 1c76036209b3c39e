/*
 * Draws textured shadow quads on the ground, one under the car's body and one under each wheel.
 * The Update methods only store the latest body, wheel and contact data; PrepareForRendering then
 * finds each wheel's ground, sets opacities by height and lays out the corners, and Render draws
 * what it left. They must run in that order, since Render uses the stored quads as they are. The
 * constructor gets the textures from the racer's model forest.
 */
#include "camera/effects/OcclusionShadow.h"

#include <algorithm>

#include "camera/CameraGameServices.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoIntersection.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "platform/gx/GX.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"

bool OcclusionShadow::ms_bTestOcclusionShadow = false;

namespace {

// The ray an airborne wheel looks down for ground, and what it may hit.
constexpr float kShadowRayLength = 0.75f;
constexpr uint32_t kShadowRayMask = 0x60000001;
// Height of a wheel with nothing under it: far past the fade.
constexpr float kNoGroundHeight = 64.0f;
// The quads float this far over the ground.
constexpr float kShadowLift = 1.0f / 64.0f;
// Drawn a touch nearer than the skid marks, which lie under it.
constexpr float kShadowDepthOffset = -0.0002f;
// Tags of how a wheel's ground was found (debug lines and the test mode).
constexpr uint32_t kTagOnGround = 0xFFFF00FF;
constexpr uint32_t kTagFoundBelow = 0xFF0000FF;
constexpr uint32_t kTestWheelColour[kMaxNumWheels] = {0xFF7F00FF, 0xFFFF00FF, 0x00FF00FF, 0x0000FFFF};
constexpr float kDebugNormalLength = 4.0f;

// Takes the first material of each of two names among the trees offered.
class ShadowMaterialSearch final : public ITreeCallBack, IMaterialCallBack {
public:
    ShadowMaterialSearch(uint32_t bodyHash, uint32_t wheelHash) : m_uBodyHash(bodyHash), m_uWheelHash(wheelHash) {}
    // The object hands itself on as the material callback, so its two results build up over all
    // the trees. Both overloads return true while either material is still missing and false once
    // both are found.
    bool Apply(KoRenderTree* tree) override
    {
        tree->ForAllMaterials(*this);
        return m_pBody == nullptr || m_pWheel == nullptr;
    }
    bool Apply(KoRenderMaterial* material) override
    {
        const char* name = material != nullptr ? material->m_pName.get() : nullptr;
        if (name == nullptr)
            return true;
        const uint32_t hash = Hash(name);
        // The null test keeps the first match. The two tests are independent, so one material can
        // serve as both when the hashes are equal.
        if (m_pBody == nullptr && hash == m_uBodyHash)
            m_pBody = material;
        if (m_pWheel == nullptr && hash == m_uWheelHash)
            m_pWheel = material;
        return m_pBody == nullptr || m_pWheel == nullptr;
    }
    KoRenderMaterial* m_pBody = nullptr;
    KoRenderMaterial* m_pWheel = nullptr;

private:
    uint32_t m_uBodyHash;
    uint32_t m_uWheelHash;
};

// One textured quad as a four-vertex strip; `order` lists the corners with
// their texture coordinates in strip order.
struct ShadowCorner {
    uint32_t corner;
    float u, v;
};

void DrawShadowQuad(const KoVector3 (&verts)[4], const ShadowCorner (&order)[4], const uint32_t (&colour)[4],
                    KoRenderTexture* texture, KoPrimBlend blend)
{
    void* p = KoPlatformImmediatePrimitive::StartPrim(4, SPTYPE_TRIANGLESTRIP, SPVERTEX_PUC, texture, blend, SPCULL_NONE);
    // With no primitive started there is nothing to fill or end, and the quad is left out.
    if (p == nullptr)
        return;
    // Position and colour are both picked by corner number, so a colour stays with its corner
    // whatever the strip order.
    for (const ShadowCorner& c : order)
        KoPlatformImmediatePrimitive::SetVertexPUC(p, verts[c.corner], KoVector2{c.u, c.v}, colour[c.corner]);
    KoPlatformImmediatePrimitive::EndPrim(p);
}

// Both strips visit the corners as 0, 2, 1, 3 and differ only in texture coordinates, because the
// body and wheel quads number their corners differently. In both, u runs across the car and v
// along it.
constexpr ShadowCorner kBodyOrder[4] = {{0, 0, 0}, {2, 1, 0}, {1, 0, 1}, {3, 1, 1}};
constexpr ShadowCorner kWheelOrder[4] = {{0, 0, 0}, {2, 0, 1}, {1, 1, 0}, {3, 1, 1}};

} // namespace

OcclusionShadow::OcclusionShadow(const RacerSetup& setup, uint32_t numWheels)
    : m_setup(setup), m_uNumWheels(numWheels), m_eType(setup.m_OcclusionShadowParams.eType),
      m_eWheelPos(setup.m_OcclusionShadowParams.eWheelPos)
{
    const ForestHeader* header = g_forestManager.FindForest(setup.m_aRacerModelParams[0].m_uiForestHash, 0u);
    if (header != nullptr && header->m_pForest.get() != nullptr) {
        ShadowMaterialSearch search(setup.m_uBodyShadowMaterialHash, setup.m_uWheelShadowMaterialHash);
        header->m_pForest->ForAllTrees(search);
        // A material that was not found leaves a null texture, and Render then skips that kind of
        // quad.
        m_pTextureBody = search.m_pBody != nullptr ? search.m_pBody->GetTexture(0) : nullptr;
        m_pTextureWheel = search.m_pWheel != nullptr ? search.m_pWheel->GetTexture(0) : nullptr;
    }
    const KoVector2& body = setup.m_OcclusionShadowParams.vBodyScale;
    // PrepareForRendering reads x as the reach to each side and z as the reach to front and back,
    // so the body quad measures twice these values.
    m_vBodyScale = KoVector4(body.x, 1.0f, body.y, body.y);
    const VehicleParams& vehicle = setup.m_VehicleParams;
    // The first wheel's size shapes every wheel quad. It is applied to both sides of the centre: a
    // width of 0.2 and a radius of 0.3 give a quad of 0.4 by 0.6.
    m_vWheelScale = KoVector4(vehicle.fWheelWidth[0], 1.0f, vehicle.fWheelRadius[0], vehicle.fWheelRadius[0]);
    m_ray.UpdateInSweepAndPrune(g_pCollisionWorld, true);
    m_ray.m_bAllowQuickTest = true;
}

// Undoes the constructor's call on the ray, which must not outlive this object in the collision
// world.
OcclusionShadow::~OcclusionShadow() { m_ray.UpdateInSweepAndPrune(nullptr, false); }

void OcclusionShadow::InstallCreator()
{
    // The shadow comes from a plain new, so whoever calls the hook takes it over and has to delete
    // it.
    VehicleMarkServices::ms_pCreateShadow = [](const RacerSetup& setup, uint32_t numWheels) -> VehicleOcclusionShadow* {
        return new OcclusionShadow(setup, numWheels);
    };
}

void OcclusionShadow::UpdateBodyPosition(const KoVector3& position, const KoVector3& side, const KoVector3& up, bool)
{
    m_vBodyPosition = position;
    m_vBodySideways = side;
    m_vBodyUp = up;
}

void OcclusionShadow::UpdateWheelPosition(VehicleWheel_t wheel, const KoVector3& position, const KoVector3& side,
                                          const KoFloatInVec& sink, bool onGround)
{
    if (wheel >= kMaxNumWheels)
        return;
    m_vWheelPosition[wheel] = position;
    m_vWheelSideways[wheel] = side;
    m_fWheelSink[wheel] = sink.v;
    m_bWheelOnGround[wheel] = onGround;
}

void OcclusionShadow::UpdateWheelGroundPosition(VehicleWheel_t wheel, const KoVector3* point, const KoVector3* normal)
{
    // Both pointers are read without a null test, so the caller must supply a point and a normal.
    // The normal matters for an airborne wheel too: it stays in use until FindGround puts a better
    // one in its place.
    if (wheel >= kMaxNumWheels)
        return;
    m_vGroundPosition[wheel] = *point;
    m_vGroundNormal[wheel] = *normal;
}

// On entry ground is where the search starts; on a hit below the wheel, ground, normal and height
// are all replaced. For a wheel in contact, and whenever the result is false, they keep the
// caller's values. The tag is set in every case.
bool OcclusionShadow::FindGround(uint32_t i, KoVector3& ground, KoVector3& normal, float& height, uint32_t& tag) const
{
    tag = kTagFoundBelow;
    if (m_bWheelOnGround[i]) {
        tag = kTagOnGround;
        return true;
    }
    const CameraGameServices& game = CameraGameServices::Get();
    if (game.IsCarViewerActive()) {
        // The viewer's floor is the plane y = 0.
        const float y = ground.y;
        // A wheel this high would be fully faded anyway, so it counts as having no ground.
        if (y >= kFadeHeight)
            return false;
        normal = KoVector3(0.0f, 1.0f, 0.0f);
        ground = KoVector3(ground.x, 0.0f, ground.z) + normal * kShadowLift;
        height = y;
        return true;
    }
    const Circuit* circuit = game.GetCircuit();
    if (circuit == nullptr || g_pCollisionWorld == nullptr)
        return false;
    // The track may be split into several objects; the nearest hit counts.
    EmCollisionRayCastResult hit;
    // The ray follows the body's own down direction and not the world's, so it still leaves
    // through the underside when the car is banked or rolled.
    const KoVector3 ray = m_vBodyUp * -kShadowRayLength;
    for (EmCollisionObject* o = circuit->m_EmCollisionObjectList.GetFirst(); o != nullptr;
         o = circuit->m_EmCollisionObjectList.GetNext(o))
        g_pCollisionWorld->RayTestSingleObject(hit, o, ground, ray, true, kShadowRayMask);
    if (!hit.IsHit())
        return false;
    // The hit distance is a fraction of the ray's length: 0.5 means 0.375 below the start.
    height = hit.m_fIntersectDistance.v * kShadowRayLength;
    ground = hit.m_vContactPoint;
    normal = hit.m_vContactNormal;
    return true;
}

void OcclusionShadow::PrepareForRendering(const KoFloatInVec&)
{
    // A count of 0 is taken as all wheels, which also keeps the averaging of the ground points
    // below from dividing by zero.
    const uint32_t n = std::min(m_uNumWheels == 0 ? static_cast<uint32_t>(kMaxNumWheels) : m_uNumWheels,
                                static_cast<uint32_t>(kMaxNumWheels));
    const VehicleParams& vehicle = m_setup.m_VehicleParams;
    KoVector3 ground[kMaxNumWheels];
    KoVector3 normal[kMaxNumWheels];
    uint32_t found = 0;
    for (uint32_t i = 0; i < n; ++i) {
        KoVector3 N = m_vGroundNormal[i];
        KoVector3 P = m_vWheelPosition[i];
        // The wheel dropped onto the plane of its contact.
        KoVector3 G = m_bWheelOnGround[i] ? P + N * (m_vGroundPosition[i] - P).DotProduct(N) : P;
        // Wheel and ground point move together by half a wheel width, left wheels along their
        // sideways vector and right ones against it. The height between them is unchanged, but an
        // airborne wheel's search starts from the moved point.
        if (m_eWheelPos == kShadowWheelCentred) {
            const KoVector3 half = m_vWheelSideways[i] * (vehicle.fWheelWidth[i] * 0.5f);
            const bool left = i == kWheelFL || i == kWheelRL;
            G += left ? half : -half;
            P += left ? half : -half;
        }
        // The lowest point of the tyre, with the sink counted as extra radius. A wheel centre 0.35
        // above its plane, with radius 0.3 and sink 0.02, leaves a height of 0.03.
        const KoVector3 bottom = P - N * (vehicle.fWheelRadius[i] + m_fWheelSink[i]);
        float height = (bottom - G).DotProduct(N).v;
        uint32_t tag = 0;
        if (FindGround(i, G, N, height, tag))
            ++found;
        else
            height = kNoGroundHeight;
        // Full at ground level or below and 0 from kFadeHeight upwards; half that height gives
        // 0.5. The clamp also keeps a negative height from pushing the opacity past its range.
        const float alpha = 1.0f - std::clamp(height / kFadeHeight, 0.0f, 1.0f);
        G += N * kShadowLift;
        ground[i] = G;
        normal[i] = N;
        if (EmCollisionWorld::g_bShowCollision && alpha > 0.0f)
            Debug_DrawLine3D(G, G + N * kDebugNormalLength, tag, tag);
        const float scale = m_eType == kShadowSubtractive ? 0.5f * 255.0f : 255.0f;
        const auto op = static_cast<uint32_t>(scale * alpha);
        // Each wheel's opacity also goes to the body corner of the same number, so the body's
        // shadow can fade at one corner while the others stay dark.
        m_uWheelOpacity[i] = m_uBodyOpacity[i] = op;
        if (m_eType == kShadowSubtractive) {
            // Subtractive blending carries the strength in the colour: alpha 1 gives 127 and so
            // 0xFF7F7F7F. Alpha blending keeps black and carries it in the top byte: alpha 0.5
            // gives 0x7F000000.
            m_uBodyRGB[i] = m_uWheelRGB[i] = 0xFF000000u | op << 16 | op << 8 | op;
        } else {
            m_uBodyRGB[i] = op << 24;
            m_uWheelRGB[i] = ms_bTestOcclusionShadow ? tag : op << 24;
        }
    }
    // Nothing under any wheel: the quads stay where they were, faded out.
    if (found == 0)
        return;
    KoVector3 centre(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < n; ++i) {
        // Being perpendicular to the normal, F lies flat on the ground along the wheel's rolling
        // direction. W keeps the wheel's own sideways vector, so a tilted wheel tilts its quad.
        const KoVector3 F = normal[i].CrossProduct(m_vWheelSideways[i]).SafeGetNormalised() * m_vWheelScale.z;
        const KoVector3 W = m_vWheelSideways[i] * m_vWheelScale.x;
        KoVector3(&quad)[4] = m_vVerts[i];
        quad[0] = ground[i] - F - W;
        quad[1] = ground[i] - F + W;
        quad[2] = ground[i] + F - W;
        quad[3] = ground[i] + F + W;
        centre += ground[i];
    }
    // The mean takes in all n wheels; one that found no ground counts with a point at its own
    // position.
    centre /= KoFloatInVec(static_cast<float>(n));
    // The body quad is flat and takes its slope from the first wheel's normal alone. Crossing with
    // that normal twice puts both axes in the ground plane at right angles, with S pointing
    // opposite to the body's sideways vector.
    const KoVector3 F = m_vBodySideways.CrossProduct(normal[0]).SafeGetNormalised() * m_vBodyScale.z;
    const KoVector3 S = F.CrossProduct(normal[0]).SafeGetNormalised() * m_vBodyScale.x;
    KoVector3(&body)[4] = m_vVerts[kBodyQuad];
    body[0] = centre + F + S;
    body[1] = centre - F + S;
    body[2] = centre + F - S;
    body[3] = centre - F - S;
}

void OcclusionShadow::Render()
{
    // Its quads are vertices for the chip alone.
    if ((m_pTextureBody == nullptr && m_pTextureWheel == nullptr) || !GXDrawsRead())
        return;
    // Depth is tested but not written, so overlapping shadow quads do not hide each other.
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    GXSetZScaleOffset(1.0f, kShadowDepthOffset);
    // The corners are already in world space, so they must not be transformed again.
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    KoIntersection::UpdateClipPlanes(KoGlobalRenderState::ms_CurrentCameraClipPlanes);
    const KoPrimBlend blend = ms_bTestOcclusionShadow           ? SPBLEND_NONE
                              : m_eType == kShadowSubtractive ? SPBLEND_SUBTRACTIVE
                                                              : SPBLEND_ALPHA_BLEND;
    // One visible corner is enough to draw the body quad, since the colours blend across it.
    if (m_pTextureBody != nullptr && std::any_of(std::begin(m_uBodyOpacity), std::end(m_uBodyOpacity),
                                                 [](uint32_t op) { return op != 0; }))
        DrawShadowQuad(m_vVerts[kBodyQuad], kBodyOrder, m_uBodyRGB, m_pTextureBody, blend);
    if (m_pTextureWheel != nullptr) {
        for (uint32_t i = 0; i < std::min(m_uNumWheels, static_cast<uint32_t>(kMaxNumWheels)); ++i) {
            if (m_uWheelOpacity[i] == 0)
                continue;
            // In test mode a wheel in contact shows its own colour, while one whose ground was
            // searched for keeps the tag colour.
            uint32_t colour = m_uWheelRGB[i];
            if (ms_bTestOcclusionShadow && colour != kTagFoundBelow)
                colour = kTestWheelColour[i];
            const uint32_t colours[4] = {colour, colour, colour, colour};
            const KoVector3(&quad)[4] = m_vVerts[i];
            DrawShadowQuad(quad, kWheelOrder, colours, m_pTextureWheel, blend);
            if (ms_bTestOcclusionShadow) {
                // Going 0, 2, 3, 1 follows the quad's edges; plain number order would cut across
                // it.
                Debug_DrawLine3D(quad[0], quad[2], colour, colour);
                Debug_DrawLine3D(quad[2], quad[3], colour, colour);
                Debug_DrawLine3D(quad[3], quad[1], colour, colour);
                Debug_DrawLine3D(quad[1], quad[0], colour, colour);
            }
        }
    }
    RenderSet4OpaqueBlending();
    // Without this, everything drawn afterwards would be pulled nearer by the shadow's offset.
    GXSetZScaleOffset(1.0f, 0.0f);
}
