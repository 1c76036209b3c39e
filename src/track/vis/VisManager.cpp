// The visibility data, the camera cache and the volume searches.
#include "track/vis/VisManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCamera.h"
#include "foundation/DebugTTY.h"
#include "track/circuit/TrackItemServices.h"
#include "track/circuit/TrackToolHooks.h"

VisManager g_VisManager;

bool VisManager::dbgShowOutOfVolumeWarning = true;
bool VisManager::dbgLockPVSVolume = false;
bool VisManager::dbgRenderVisVolumes = false;
bool VisManager::dbgRenderVisRenderCubes = false;
bool VisManager::dbgRenderItemVolumes = false;
bool VisManager::dbgHideStaticGeometry = false;
bool VisManager::dbgHideSkydomeGeometry = false;
bool VisManager::dbgHideAnimatedGeometry = false;
bool VisManager::dbgHideNonCulledGeometry = false;
bool VisManager::dbgPrepareAllAnimators = false;
bool VisManager::dbgDrawAffectingLights = false;
int32_t VisManager::dbgDebugVolumeIndex = 0;
uint32_t VisManager::dbgAnimatorsUpdated = 0;
uint32_t VisManager::dbgLogItemsPrepared = 0;
uint32_t VisManager::dbgLogItemsRendered = 0;
// A negative index switches off the distance that RenderInstances measures into
// dbgItemsVolumeDistance.
int32_t VisManager::dbgDistanceItemsVolume = -1;
float VisManager::dbgItemsVolumeDistance = 0.0f;

VisManager::~VisManager()
{
    DestroyInstances();
}

void VisManager::Link(const VisData_t* data, uint32_t size)
{
    // The old data go first, so a chunk without trees leaves none in force. m_pLinked is not
    // touched by this, and the item lists of an earlier chunk still go when that chunk is
    // unlinked.
    ForgetData();
    if (data->m_totalTreeQty == 0)
        return;
    m_pData = data;
    // Kept apart from m_pData because CreateInstances may forget data that do not fit the trees,
    // while Unlink must still recognise the chunk to drop its item lists.
    m_pLinked = data;
    m_dataSize = size;
    // Instances made before the data are not in its order.
    m_bListsFitTrees = false;
    TrackItemServices::Get().CreateItemLists(data->m_itemVolumes.m_volumeQty);
    // The size printed is the end of the hash table: an offset of 1000 with 50 trees gives 1200.
    // The sum is made in 64 bits before the cast.
    DebugTTYPrint(tty::kGraphics, "VisDataSize: %d bytes\n",
                  static_cast<int>(data->m_pTreeHashes + 4 * uint64_t{data->m_totalTreeQty}));
    // The shared entry keeps its volume: it only seeds the next search.
    for (uint32_t e = 0; e < kSharedCacheEntry; ++e)
        m_cameraCache[e] = CameraCache_t{};
    if (const auto create = GetTrackToolHooks().createVisOptionsWindow)
        create(*data);
}

void VisManager::Unlink(const VisData_t* data)
{
    // A chunk that never became the manager's, or that a later one replaced, changes nothing here.
    if (data == nullptr || data != m_pLinked)
        return;
    if (const auto remove = GetTrackToolHooks().removeVisOptionsWindow)
        remove();
    ForgetData();
    m_pLinked = nullptr;
    TrackItemServices::Get().DestroyItemLists();
}

void VisManager::ForgetData()
{
    m_pData = nullptr;
    m_dataSize = 0;
    m_bListsFitTrees = false;
    std::fill(std::begin(m_apReportedOutside), std::end(m_apReportedOutside), nullptr);
}

KoInstanceAnimator& VisManager::GetAnimator(uint32_t index) const
{
    return m_pAnimators[index];
}

const Volume_t* VisManager::Volumes(const VisVolumes_t& volumes) const
{
    // Offsets in the data count from the start of the chunk, so m_pData must be set before this is
    // called.
    return reinterpret_cast<const Volume_t*>(Base() + volumes.m_pVolumes);
}

const BEU16* VisManager::List(int32_t volume, VisList::Entry entry) const
{
    const auto* table = reinterpret_cast<const BEU32*>(Base() + m_pData->m_pVolumeVisDataPtrs);
    // A volume the data lack (a locked developer choice) reads block 0.
    const bool known = volume >= 0 && volume < static_cast<int32_t>(m_pData->m_cameraVolumes.m_volumeQty);
    // Block 0 holds the lists for a view from outside, so volume 4 reads block 5, whose entries
    // start at 5 * kPerBlock.
    const uint32_t block = known ? static_cast<uint32_t>(volume) + 1 : 0;
    return reinterpret_cast<const BEU16*>(Base() + table[block * VisList::kPerBlock + entry]);
}

KoVector4 VisManager::GetItemVolumeSphere(int32_t volume) const
{
    if (m_pData == nullptr || volume < 0 || static_cast<uint32_t>(volume) >= m_pData->m_itemVolumes.m_volumeQty)
        return KoVector4(0.0f, 0.0f, 0.0f, 0.0f);
    const Volume_t& box = Volumes(m_pData->m_itemVolumes)[volume];
    const KoVector3 c = box.Centre();
    const float e0 = box.m_extents[0], e1 = box.m_extents[1], e2 = box.m_extents[2];
    // The extents are half lengths along the box's axes, so the radius is half the diagonal:
    // extents 2, 3 and 6 give 7.
    return KoVector4(c.x, c.y, c.z, std::sqrt(e0 * e0 + e1 * e1 + e2 * e2));
}

const BEU16* VisManager::GetItemVolumeRuns(int32_t volume) const
{
    if (m_pData == nullptr)
        return nullptr;
    return List(volume, VisList::kItemRuns);
}

bool VisManager::IsVisible(uint32_t index, const BEU16* runs)
{
    // Runs come in pairs, hidden count then visible count, and p is the end of the run reached so
    // far. With 3, 2, 4, 1 the indices 0 to 2 are hidden, 3 and 4 visible, 5 to 8 hidden, and 9
    // and beyond visible.
    uint64_t p = 0;
    for (; runs[0] != VisList::kRunsEnd; runs += 2) {
        p += runs[0];
        if (index < p)
            return false;
        p += runs[1];
        if (index < p)
            return true;
    }
    return true;
}

int32_t VisManager::Search(const Volume_t* volumes, uint32_t count, const KoVector3& position, int32_t start)
{
    if (count == 0)
        return -1;
    // The start taken into range, then outward from it: +0, -1, +1, -2, ...
    const int64_t first = ((int64_t{start} % count) + count) % count;
    // With five volumes and a start of 3 the order is 3, 2, 4, 1, 0. Odd tries step down and even
    // ones up, and adding count before the last modulo keeps a negative sum in range.
    for (uint32_t tried = 0; tried < count; ++tried) {
        const int64_t step = (tried + 1) / 2;
        const int64_t offset = tried % 2 == 1 ? -step : step;
        const auto v = static_cast<uint32_t>(((first + offset) % count + count) % count);
        if (volumes[v].Contains(position))
            return static_cast<int32_t>(v);
    }
    return -1;
}

int32_t VisManager::ApplyDebugOverrides(int32_t volume)
{
    // While unlocked, the calls below record each volume found, so switching the lock on freezes
    // the lists at the last one.
    if (dbgLockPVSVolume)
        return dbgDebugVolumeIndex;
    // With a volume view on, a camera outside every volume keeps using the last recorded volume
    // instead of overwriting it with -1.
    if (volume == -1 && (dbgRenderVisVolumes || dbgRenderVisRenderCubes || dbgRenderItemVolumes))
        return dbgDebugVolumeIndex;
    dbgDebugVolumeIndex = volume;
    return volume;
}

int32_t VisManager::FindCameraVolume(KoCamera* camera)
{
    if (camera == nullptr)
        return ApplyDebugOverrides(-1);
    CameraCache_t* entry = nullptr;
    for (uint32_t e = 0; e < kSharedCacheEntry && entry == nullptr; ++e)
        if (m_cameraCache[e].m_pCamera == camera)
            entry = &m_cameraCache[e];
    // A free entry is claimed only after all eight have been searched for the camera, so no camera
    // ends up with two.
    for (uint32_t e = 0; e < kSharedCacheEntry && entry == nullptr; ++e)
        if (m_cameraCache[e].m_pCamera == nullptr) {
            entry = &m_cameraCache[e];
            entry->m_pCamera = camera;
        }
    if (entry == nullptr)
        entry = &m_cameraCache[kSharedCacheEntry];
    camera->BringUpToDate();
    // Each search refills the count. An entry whose camera is not searched for is freed by the
    // tenth ageing after that; the shared entry is never aged.
    entry->m_decay = kCacheDecayFrames;
    if (m_pData == nullptr)
        return ApplyDebugOverrides(-1);
    const uint32_t count = m_pData->m_cameraVolumes.m_volumeQty;
    // The modulo brings a volume remembered from other data into range, and the 1 avoids dividing
    // by zero when there are no volumes.
    const int32_t found = Search(Volumes(m_pData->m_cameraVolumes), count, camera->m_Position,
                                 static_cast<int32_t>(entry->m_value % (count != 0 ? count : 1)));
    // A miss keeps the old volume as the place to start from next time.
    if (found >= 0)
        entry->m_value = static_cast<uint32_t>(found);
    return ApplyDebugOverrides(found);
}

void VisManager::AgeCameraCache()
{
    uint32_t write = 0;
    uint32_t removed = 0;
    // Survivors are moved down over the entries dropped, in their old order, so the used entries
    // stay together at the front. With decays 5, 1, 7 the second entry goes, the third is copied
    // into its place with 6 left, and the third slot is cleared below.
    for (uint32_t e = 0; e < kSharedCacheEntry; ++e) {
        CameraCache_t& entry = m_cameraCache[e];
        if (entry.m_decay == 0)
            continue;
        if (--entry.m_decay == 0) {
            entry.m_pCamera = nullptr;
            ++removed;
            continue;
        }
        if (removed != 0)
            m_cameraCache[write] = entry;
        ++write;
    }
    // After the moves the last `removed` slots that were in use hold stale copies; clearing them
    // keeps a camera from appearing twice.
    for (uint32_t e = write; e < write + removed && e < kSharedCacheEntry; ++e)
        m_cameraCache[e] = CameraCache_t{};
}

int32_t VisManager::FindItemVolume(const KoVector3& position, int32_t start) const
{
    if (m_pData == nullptr)
        return -1;
    return Search(Volumes(m_pData->m_itemVolumes), m_pData->m_itemVolumes.m_volumeQty, position, start);
}

int32_t VisManager::FindNearestItemVolume(const KoVector3& position) const
{
    if (m_pData == nullptr)
        return -1;
    const Volume_t* volumes = Volumes(m_pData->m_itemVolumes);
    int32_t nearest = 0;
    float best = 0.0f;
    for (uint32_t v = 0; v < m_pData->m_itemVolumes.m_volumeQty; ++v) {
        // Squared distances order the same way as distances, so no root is needed. The strict
        // comparison below lets the lower index win a tie.
        const float d = (volumes[v].Centre() - position).GetLengthSquared().GetAsFloat();
        if (v == 0 || d < best) {
            nearest = static_cast<int32_t>(v);
            best = d;
        }
    }
    return nearest;
}
