/*
 * Keeps the trackside cameras in one static linked list and finds the entry that should film a
 * given point. SetupCameras fills the list from the track's render forest and AddEditedCamera adds
 * entries without an object; both go through Append, after which the list owns the entry until
 * CleanupCameras deletes it. SetupCameras does not empty the list first, so a new track needs the
 * cleanup before it. List order matters, because the search outside the spheres compares
 * neighbours.
 */
#include "camera/cameras/TrackCameraManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/CameraGameServices.h"
#include "camera/cameras/CameraSimpleTrack.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/TrackCameraEdit.h"

TrackCameraInstance* TrackCameraManager::ms_pHead = nullptr;
TrackCameraInstance* TrackCameraManager::ms_pTail = nullptr;

TrackCameraInstance::~TrackCameraInstance()
{
    // The camera goes first, since it may be built on the object's render instance. Either pointer
    // may be null, which lets MakeEntry delete a half-built entry.
    delete m_pCamera;
    delete m_pObject;
}

namespace {

void CopyName(char (&out)[TrackCameraInstance::kNameSize], const char* name)
{
    // Names are cut to 63 characters, and GetTrackCameraByHash hashes the cut name. A null name
    // becomes an empty one.
    std::snprintf(out, sizeof out, "%s", name != nullptr ? name : "");
}

const KoRenderForest* FindCameraForest()
{
    // Three places are tried in turn, each only if the one before gave nothing: the fixed name,
    // the circuit's own forest hash, then the track's name with the forest ending.
    const ForestHeader* header = g_forestManager.FindForest(Hash("cameras.Forest"), 0u);
    const Circuit* circuit = CameraGameServices::Get().GetCircuit();
    if (header == nullptr && circuit != nullptr)
        header = g_forestManager.FindForest(circuit->m_uForestHash, 0u);
    if (header == nullptr && circuit != nullptr && circuit->GetTrackSetup() != nullptr) {
        // The 8 extra bytes hold ".Forest" and the terminator.
        char name[TrackSetup::kNameSize + 8];
        std::snprintf(name, sizeof name, "%s.Forest", circuit->GetTrackSetup()->m_sTrackName);
        header = g_forestManager.FindForest(Hash(name), 0u);
    }
    return header != nullptr ? header->m_pForest.get() : nullptr;
}

// The entry for camera tree `cameraTree` placed by radius tree `radiusTree`;
// null when either is unusable.
TrackCameraInstance* MakeEntry(const KoRenderTree* cameraTree, const KoRenderTree* radiusTree)
{
    if (cameraTree == nullptr || radiusTree == nullptr || cameraTree->m_uNumCameras != 1 ||
        cameraTree->m_uNumBranches == 0 || radiusTree->m_uNumBranches == 0)
        return nullptr;
    // The sphere's radius is the x scale of the radius tree's first branch. The negated test below
    // also turns away a NaN, and FindNearest divides by this value.
    const float radius = radiusTree->m_pScales.get()[0].x;
    if (!(radius > 0.0f))
        return nullptr;
    const char* name = cameraTree->GetBranch(0)->m_pName.get();
    auto* entry = new TrackCameraInstance;
    CopyName(entry->m_Name, name);
    KoRenderInstance* instance = cameraTree->CreateInstance(cameraTree->GetBranch(0)->m_uHashValue, false);
    if (instance == nullptr) {
        delete entry;
        return nullptr;
    }
    entry->m_pObject = new BKTDynamicObject(entry->m_Name);
    entry->m_pObject->m_pInstance = instance;
    KoCameraInstance* camera = cameraTree->CreateCameraInstance(0, instance);
    if (camera == nullptr) {
        delete entry;
        return nullptr;
    }
    camera->m_fFov = 5.0f;
    camera->m_projectDirty = true;
    entry->m_pCamera = camera;
    // The sphere sits where the radius tree is placed, which need not be where the camera stands.
    const KoVector4Image& at = radiusTree->m_pTranslations.get()[0];
    entry->m_position = KoVector3(at.x, at.y, at.z);
    entry->m_radius = radius;
    entry->m_EditFOV = camera->m_fFov;
    return entry;
}

float Distance(const KoVector3& a, const KoVector3& b)
{
    return std::sqrt((a - b).GetLengthSquared().GetAsFloat());
}

} // namespace

void TrackCameraManager::SetupCameras()
{
    const KoRenderForest* forest = FindCameraForest();
    const KoTreeGroup* group = forest != nullptr ? forest->GetGroup(Hash("g_ReplayCam")) : nullptr;
    if (group == nullptr)
        return;
    // Counts the cameras in the group so that the loop below can stop once that many entries are
    // made. Numbers may have gaps: with only 0 and 2 present, number 1 is passed over and the loop
    // ends after 2. kMaxNumbers ends it when some cameras give no entry.
    uint32_t remaining = 0;
    for (uint32_t t = 0; t < group->m_uNumTreeHashes; ++t)
        if (const KoRenderTree* tree = forest->GetTree(group->m_pTreeHashes.get()[t]); tree != nullptr)
            remaining += tree->m_uNumCameras;
    char cameraName[32];
    char radiusName[32];
    for (uint32_t i = 0; remaining > 0 && i < kMaxNumbers; ++i) {
        std::snprintf(cameraName, sizeof cameraName, "ReplayCam%u", i);
        std::snprintf(radiusName, sizeof radiusName, "ReplayCamRadius%u", i);
        TrackCameraInstance* entry = MakeEntry(forest->GetTree(Hash(cameraName)), forest->GetTree(Hash(radiusName)));
        if (entry == nullptr)
            continue;
        Append(entry);
        --remaining;
    }
}

void TrackCameraManager::CleanupCameras()
{
    while (ms_pHead != nullptr) {
        TrackCameraInstance* entry = ms_pHead;
        // The next pointer has to be read before the entry is deleted.
        ms_pHead = entry->m_pNext;
        delete entry;
    }
    ms_pTail = nullptr;
}

void TrackCameraManager::Append(TrackCameraInstance* entry)
{
    entry->m_pNext = nullptr;
    entry->m_pPrev = ms_pTail;
    if (ms_pTail != nullptr)
        ms_pTail->m_pNext = entry;
    else
        ms_pHead = entry;
    ms_pTail = entry;
}

TrackCameraInstance* TrackCameraManager::FindNearest(const KoVector3& p, bool inRange)
{
    TrackCameraInstance* best = nullptr;
    float bestScore = 0.0f;
    if (inRange) {
        for (TrackCameraInstance* e = ms_pHead; e != nullptr; e = e->m_pNext) {
            if (e->IsDisabled())
                continue;
            // Distance is measured in radii, so overlapping spheres are judged by how deep the
            // point lies in each: 30 m from a 100 m sphere (0.3) beats 10 m from a 20 m one (0.5).
            // The edge itself counts as inside, and on a tie the earlier entry stays.
            const float ratio = Distance(e->Centre(), p) / e->m_radius;
            if (ratio <= 1.0f && (best == nullptr || ratio < bestScore)) {
                best = e;
                bestScore = ratio;
            }
        }
        return best;
    }
    for (TrackCameraInstance* a = ms_pHead; a != nullptr && a->m_pNext != nullptr; a = a->m_pNext) {
        if (a->IsDisabled())
            continue;
        // A dot product of 0 or less means the two centres are at least a right angle apart as
        // seen from the point, so it lies roughly between them and the later one films. With
        // centres at 0 and 10 on a line and the point at 4, the product is -4 * 6 = -24. The first
        // such pair in the list wins.
        if ((a->Centre() - p).DotProduct(a->m_pNext->Centre() - p).GetAsFloat() <= 0.0f)
            return a->m_pNext;
    }
    // Between no two neighbours, the plainly nearest centre is taken, whatever its radius. The
    // result is null when the list is empty or all entries are disabled.
    for (TrackCameraInstance* e = ms_pHead; e != nullptr; e = e->m_pNext) {
        if (e->IsDisabled())
            continue;
        const float distance = Distance(e->Centre(), p);
        if (best == nullptr || distance < bestScore) {
            best = e;
            bestScore = distance;
        }
    }
    return best;
}

TrackCameraInstance* TrackCameraManager::GetTrackCameraByHash(uint32_t hash)
{
    // Of two entries with the same name only the first can be found, and so edited.
    for (TrackCameraInstance* e = ms_pHead; e != nullptr; e = e->m_pNext)
        if (Hash(e->m_Name) == hash)
            return e;
    return nullptr;
}

namespace {

void SetEdit(TrackCameraInstance& entry, const TrackCameraEdit& edit)
{
    // The offset replaces the last one and m_position stays, so applying the same edit twice does
    // not move the sphere twice.
    entry.m_EditOffset = edit.m_EditOffset;
    entry.m_EditFOV = edit.m_EditFOV;
    entry.m_EditNear = edit.m_EditNear;
    entry.m_EditFar = edit.m_EditFar;
    entry.m_radius = edit.m_radius;
    entry.m_EditFlags = edit.m_EditFlags;
}

} // namespace

bool TrackCameraManager::ApplyEdit(uint32_t nameHash, const TrackCameraEdit& edit)
{
    TrackCameraInstance* entry = GetTrackCameraByHash(nameHash);
    if (entry == nullptr)
        return false;
    // Changes the entry in place, so pointers to it and its place in the list stay good.
    SetEdit(*entry, edit);
    return true;
}

TrackCameraInstance* TrackCameraManager::AddEditedCamera(const char* name, const TrackCameraEdit& edit)
{
    // m_position stays at the origin here, so the edit offset alone is the sphere's centre. With
    // no object, TrackCamera skips preparing the camera before copying it.
    auto* entry = new TrackCameraInstance;
    CopyName(entry->m_Name, name);
    auto* camera = new CameraSimpleTrack;
    camera->m_fFov = edit.m_EditFOV;
    camera->m_projectDirty = true;
    entry->m_pCamera = camera;
    SetEdit(*entry, edit);
    Append(entry);
    return entry;
}
