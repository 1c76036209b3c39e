/*
 * Builds a ribbon that follows one branch of a dynamic object's model, and fades and draws it.
 * CreateTrail looks up the cross-section and the material, gets an extruder from the registered
 * creator and ties the trail to a world matrix of its owner. Activate and Deactivate only set the
 * flag and the fade timer; RenderCallback then advances the ribbon and the timer and draws. The
 * timer at exactly zero means that no fade is running, and the methods here rely on that.
 */
#include "objects/BKTTrail.h"

#include <cctype>
#include <memory>

#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/TrailShapeExtruderBase.h"
#include "platform/ConsoleArithmetic.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"

namespace {

// Null until SetTrailShapeExtruderCreator is called; CreateTrail returns null as long as it is.
TrailShapeExtruderCreator s_extruderCreator = nullptr;

// A name that asks for no trail.
constexpr uint32_t kNone = 0x987B66C0; // Hash("none")
static_assert(kNone == Hash("none"));

// The final comparison holds only if both strings end together: "Trail" equals "tRAIL" but not
// "trail2". The casts matter because tolower is undefined for negative values other than EOF.
bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The first material of that name in the forests of that name, in link
// order.
KoRenderMaterial* FindMaterial(uint32_t forestHash, const char* materialName)
{
    BKTTrailLoading_TreeCallback trees(materialName);
    // Each search resumes after the header passed in, and null starts it from the beginning.
    for (const ForestHeader* h = g_forestManager.FindForest(forestHash, static_cast<const ForestHeader*>(nullptr));
         h != nullptr; h = g_forestManager.FindForest(forestHash, h)) {
        if (h->m_pForest.get() == nullptr)
            continue;
        h->m_pForest->ForAllTrees(trees);
        // Found: a later forest without the material must not lose it.
        if (trees.m_pMaterial != nullptr)
            return trees.m_pMaterial;
    }
    return nullptr;
}

uint8_t ColourByte(float component)
{
    // The narrowing keeps the low eight bits, so a scaled value of 256 would become 0.
    return static_cast<uint8_t>(FloatToS32(BKTTrail::kColourScale * component));
}

// The cross-section's normals: each the unit direction to the next point
// (all four components scaled by the x, y, z length); the last repeats the
// one before. A piece of zero length has a zero normal.
void SetShape(TrailShapeExtruderBase& extruder, const TrailDataHeader& data)
{
    // CreateTrail has refused fewer than two points; otherwise n - 2 below would wrap round.
    const auto n = static_cast<uint32_t>(data.m_numPoints);
    const TrailPoint* stored = data.m_pPoints.get();
    std::unique_ptr<KoVector3[]> points(new KoVector3[n]);
    std::unique_ptr<KoVector3[]> normals(new KoVector3[n]);
    for (uint32_t i = 0; i < n; ++i) {
        points[i] = KoVector3(stored[i].v[0], stored[i].v[1], stored[i].v[2]);
        points[i].pad = stored[i].v[3];
    }
    for (uint32_t i = 0; i < n; ++i) {
        // With four points, i = 0, 1 and 2 take the pieces starting there, and i = 3 takes the
        // piece from 2 to 3 again.
        const uint32_t from = i + 1 < n ? i : n - 2;
        const KoVector3 d = points[from + 1] - points[from];
        const float squared = d.GetLengthSquared().v;
        normals[i] = squared > 0.0f ? d * KoRecipSqrtEstimate(squared) : KoVector3(0.0f);
    }
    // Both arrays are freed when this function returns.
    extruder.SetExtrusionShape(static_cast<int>(n), points.get(), normals.get());
}

} // namespace

void SetTrailShapeExtruderCreator(TrailShapeExtruderCreator creator) { s_extruderCreator = creator; }

TrailShapeExtruderCreator GetTrailShapeExtruderCreator() { return s_extruderCreator; }

BKTTrail* BKTTrail::CreateTrail(BKTDynamicObject* owner, const char* forestName, const char* trailDataName,
                                const char* materialName, const char* attachName, float red, float green,
                                float blue, float alpha, uint32_t length)
{
    if (forestName == nullptr || trailDataName == nullptr || materialName == nullptr || attachName == nullptr)
        return nullptr;
    const uint32_t dataHash = Hash(trailDataName);
    const uint32_t forestHash = Hash(forestName);
    if (dataHash == kNone || forestHash == kNone)
        return nullptr;
    const TrailDataHeader* data = g_TrailDataManager.Find(dataHash);
    // A cross-section needs two points.
    if (data == nullptr || data->m_numPoints < 2 || owner == nullptr || owner->m_pInstance == nullptr ||
        owner->m_pInstance->m_pTree == nullptr)
        return nullptr;
    KoRenderMaterial* material = FindMaterial(forestHash, materialName);
    if (material == nullptr)
        return nullptr;

    auto* trail = new BKTTrail;
    trail->m_pTrailExtruder = s_extruderCreator != nullptr ? s_extruderCreator() : nullptr;
    // A trail without an extruder must not get out, since the other methods use m_pTrailExtruder
    // unchecked.
    if (trail->m_pTrailExtruder == nullptr) {
        delete trail;
        return nullptr;
    }
    trail->SetTrailColour(alpha, red, green, blue);
    trail->m_fDynamicAlpha = 1.0f;
    trail->m_pTrailExtruder->Initialize(material, static_cast<int>(length));
    SetShape(*trail->m_pTrailExtruder, *data);

    const KoRenderInstance& instance = *owner->m_pInstance;
    const uint32_t branch = instance.m_pTree->GetBranchIndex(Hash(attachName));
    // An attach name that gives no valid index falls back to matrix 0: with 12 branches, any index
    // from 12 up does. The address is kept, not a copy, so the trail follows the branch and must
    // not be updated once the owner's instance is gone.
    trail->m_pTrailMatrix = &instance.m_pWorldMatrices[branch < instance.m_pTree->m_uNumBranches ? branch : 0];
    return trail;
}

BKTTrail::~BKTTrail()
{
    // The extruder is owned; the matrix belongs to the owner's instance and is only forgotten.
    delete m_pTrailExtruder;
    m_pTrailExtruder = nullptr;
    m_pTrailMatrix = nullptr;
}

void BKTTrail::EmptyRibbon()
{
    m_pTrailExtruder->m_iHead = 0;
    m_pTrailExtruder->m_iTail = 0;
    m_pTrailExtruder->m_bEmpty = true;
    m_pTrailExtruder->m_bNextTrailIsNew = true;
}

void BKTTrail::Reset()
{
    // Inactive with a zero timer is the state in which RenderCallback returns at once, so the
    // trail vanishes without a fade.
    m_fFadeTimer = 0.0f;
    m_bActive = false;
    EmptyRibbon();
}

void BKTTrail::Activate(float fadeTime)
{
    if (m_bActive)
        return;
    m_bActive = true;
    // A zero timer means nothing is left of an earlier fade-out, so the ribbon starts afresh. If
    // one is still running, the ribbon and the remaining time are kept and fadeTime is ignored.
    if (m_fFadeTimer == 0.0f) {
        EmptyRibbon();
        m_fFadeTimer = fadeTime;
    }
}

void BKTTrail::Deactivate(float fadeTime)
{
    if (!m_bActive)
        return;
    m_bActive = false;
    // A fade-in still running keeps its remaining time, which now counts for the fade-out.
    if (m_fFadeTimer == 0.0f)
        m_fFadeTimer = fadeTime;
}

void BKTTrail::SetTrailColour(float alpha, float red, float green, float blue)
{
    m_fAlpha = alpha;
    m_uRed = ColourByte(red);
    m_uGreen = ColourByte(green);
    m_uBlue = ColourByte(blue);
}

void BKTTrail::RenderCallback(void* object)
{
    auto* trail = static_cast<BKTTrail*>(object);
    // An inactive trail goes on updating and drawing until its fade-out ends.
    if (trail == nullptr || (!trail->m_bActive && trail->m_fFadeTimer == 0.0f))
        return;
    // While paused the ribbon and the timer stand still, but the trail is still drawn.
    if (!GameTime::IsPaused()) {
        trail->m_pTrailExtruder->Update(*trail->m_pTrailMatrix, trail->m_fAlpha);
        if (trail->m_fFadeTimer > 0.0f) {
            trail->m_fFadeTimer -= GameTime::ms_fLastFrameTime;
            // Clamped to exactly zero, because the tests for a finished fade compare with 0.0f.
            if (trail->m_fFadeTimer < 0.0f)
                trail->m_fFadeTimer = 0.0f;
        }
    }
    const float fade = trail->m_fFadeTimer / kFadeSpan;
    // The timer runs down in both directions. With a quarter of kFadeSpan left, an active trail
    // has 0.75 of its alpha and an inactive one 0.25; at zero they have all and none.
    const float alpha = trail->m_fAlpha * trail->m_fDynamicAlpha * (trail->m_bActive ? 1.0f - fade : fade);
    if (alpha > 0.0f)
        trail->m_pTrailExtruder->Render(alpha, trail->m_uRed, trail->m_uGreen, trail->m_uBlue);
}

bool BKTTrailLoading_TreeCallback::Apply(KoRenderTree* tree)
{
    BKTTrailLoading_MaterialCallback materials(m_pMaterialName);
    tree->ForAllMaterials(materials);
    m_pMaterial = materials.m_pMaterial;
    // Returning false ends the walk, so a later tree cannot overwrite the material found.
    return m_pMaterial == nullptr;
}

bool BKTTrailLoading_MaterialCallback::Apply(KoRenderMaterial* material)
{
    const char* name = material->m_pName.get();
    if (name == nullptr || !SameIgnoringCase(name, m_pMaterialName))
        return true;
    m_pMaterial = material;
    return false;
}
