/*
 * Takes a track's editor data, a big-endian block of cameras, locators and triggers, and applies
 * it to the level. SetFileName must come before Load, which requests the resource; SetDataPtrs
 * then finds the loaded bytes and passes them to SetData. SetData checks the sizes, converts the
 * locators to host order and hands them to the item services. SetupData reads cameras and triggers
 * straight from the loaded bytes, so it must run before Unload and does nothing until data has
 * been accepted. Forget is the common way back to the empty state, and it also withdraws the
 * locators from the item services.
 */
#include "track/circuit/EditorFile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"

using Viff::LogicData::Locator;

namespace {

// Degrees: a field of view must be narrower than a half turn (what is
// stored in radians is far below it).
constexpr float kMaxFieldOfView = 180.0f;

constexpr char kDirectory[] = "Resource/TSOData/";
constexpr char kExtension[] = ".tso";

constexpr uint32_t kOldTriggerSize = 128; // versions 102 and 103
constexpr uint32_t kConvertedLocatorSize = 64; // version 202
constexpr uint32_t kLocatorWords = sizeof(Locator) / 4;
constexpr uint32_t kLocatorNameWords = 8; // group ... flags
// ReadLocator fills a locator as 20 words of 4 bytes and copies them over the struct, so a change
// to the struct's size must stop the build.
static_assert(sizeof(Locator) == 80);

bool HoldsNoTriggers(uint32_t version) { return version == 100 || version == 101; }
// Version 100 cameras lack the near and far planes. SetupCameras recognises that form by the size
// 32 alone.
uint32_t CameraSize(uint32_t version) { return version == 100 ? 32 : 48; }
uint32_t LocatorSize(uint32_t version) { return version == 202 ? kConvertedLocatorSize : sizeof(Locator); }

// Reads 12 bytes. The trigger records place their vectors 16 bytes apart, so callers step by 16
// and the last 4 bytes are not part of the vector.
KoVector3 LoadBEVector(const uint8_t* p)
{
    return KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8));
}

// One stored locator in host order. A version-202 record has no health, no
// sequence multipliers and no playback speed: they become 0, 0, 0 and 1.
Locator ReadLocator(const uint8_t* p, uint32_t recordSize)
{
    // Starting from zeros is what gives a short record its 0 for the fields it does not hold.
    uint32_t words[kLocatorWords] = {};
    if (recordSize == sizeof(Locator)) {
        for (uint32_t i = 0; i < kLocatorWords; ++i)
            words[i] = LoadBE32(p + 4 * i);
    } else {
        for (uint32_t i = 0; i < kLocatorNameWords; ++i)
            words[i] = LoadBE32(p + 4 * i);
        // The first 8 words agree in both forms. Words 8 to 15 of the short record then move to 12
        // to 19, which leaves 8 to 10 at zero and 11 for the playback speed.
        constexpr uint32_t kPlaybackSpeed = 11, kPosition = 12, kConvertedPosition = 8;
        // The array holds raw words, so the speed must go in as the bit pattern of 1.0f; a plain 1
        // would read back as a tiny float.
        words[kPlaybackSpeed] = std::bit_cast<uint32_t>(1.0f);
        for (uint32_t i = 0; i < 8; ++i)
            words[kPosition + i] = LoadBE32(p + 4 * (kConvertedPosition + i));
    }
    Locator locator;
    std::memcpy(&locator, words, sizeof locator);
    return locator;
}

bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A locator's items stand where it says, turned as it says, and play at
// its speeds: every one of them a finite number.
bool IsFinite(const Locator& locator)
{
    const float values[] = {locator.m_fSequenceStartFrameMultiplier, locator.m_fSequenceInterSpawnMultiplier,
                            locator.m_fAnimatedInstancePlaybackSpeed, locator.m_fPositionAsFloats[0],
                            locator.m_fPositionAsFloats[1], locator.m_fPositionAsFloats[2],
                            locator.m_fRotationAsFloats[0], locator.m_fRotationAsFloats[1],
                            locator.m_fRotationAsFloats[2], locator.m_fRotationAsFloats[3]};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Why a camera record cannot be used (null when it can): a camera films
// the racers inside its sphere, so a radius of 0 or less, or one that is no
// number, would take every racer or none; a lens must be a real angle with
// its near plane in front of its far one.
const char* CameraRefusal(const TrackCameraEdit& edit)
{
    const KoVector3& offset = edit.m_EditOffset;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z))
        return "its offset is no number";
    // The comparison is written as a negated "greater than" so that NaN, for which every
    // comparison is false, is refused too. The two tests below use the same form.
    if (!(edit.m_radius > 0.0f) || !std::isfinite(edit.m_radius))
        return "its radius is not above 0";
    if (!(edit.m_EditFOV > 0.0f && edit.m_EditFOV < kMaxFieldOfView))
        return "its field of view is out of range";
    // The near plane needs no finite test of its own, as it must lie between 0 and a far plane
    // that is finite.
    if (!(edit.m_EditNear > 0.0f && edit.m_EditFar > edit.m_EditNear) || !std::isfinite(edit.m_EditFar))
        return "its planes are out of order";
    return nullptr;
}

} // namespace

// The item manager holds the locators this file handed it: they go with it.
EditorFile::~EditorFile()
{
    if (m_pLocators != nullptr)
        Forget();
}

uint32_t EditorFile::GetVersion() const
{
    // 0 stands for no accepted data.
    return m_pFile != nullptr ? LoadBE16(m_pFile) : 0;
}

void EditorFile::SetFileName(const char* trackName)
{
    // Cleared before any test, so an empty or refused track name leaves no file name, and
    // ResourcePath then fails for Load and Unload alike.
    m_FileName[0] = '\0';
    const size_t length = std::strlen(trackName);
    if (length == 0)
        return;
    // A separator or ".." in the name could lead the path out of the editor data directory.
    const bool unsafe = std::strchr(trackName, '/') != nullptr || std::strchr(trackName, '\\') != nullptr ||
                        std::strstr(trackName, "..") != nullptr;
    // The directory counts 17 characters and the extension 5 with its terminator, so a name of 10
    // characters needs 17 + 10 + 5 = 32 bytes. The sum includes the directory although m_FileName
    // holds only the name and extension.
    if (unsafe || sizeof kDirectory - 1 + length + sizeof kExtension > kFileNameSize) {
        DebugTTYPrint(tty::kGame, "EditorFile: track name \"%s\" names no editor file\n", trackName);
        return;
    }
    std::snprintf(m_FileName, sizeof m_FileName, "%s%s", trackName, kExtension);
}

bool EditorFile::ResourcePath(char* out, uint32_t size) const
{
    if (m_FileName[0] == '\0')
        return false;
    const int written = std::snprintf(out, size, "%s%s", kDirectory, m_FileName);
    // snprintf returns the length the whole text needs, so a result equal to the size or above it
    // means the path was cut and must not be used.
    return written > 0 && static_cast<uint32_t>(written) < size;
}

// Returns to the state of no data. The file name is kept on purpose of the callers: Unload builds
// its path from it after calling this.
void EditorFile::Forget()
{
    m_pFile = nullptr;
    m_uFileSize = 0;
    m_pLocators.reset();
    m_uNumLocators = 0;
    m_uTriggersOffset = 0;
    TrackItemServices::Get().SetDataFromEditFile(false, nullptr, 0);
}

void EditorFile::Load()
{
    // A new load never applies the file taken in before.
    Forget();
    const uint32_t gameType = TrackGameServices::Get().GetGameType();
    char path[sizeof kDirectory + kFileNameSize];
    // Only mission and viewer games request the file; for other game types the object simply stays
    // empty.
    if ((gameType != kGameTypeMission && gameType != kGameTypeTsoViewer) || !ResourcePath(path, sizeof path) ||
        ResourceManager::s_pResourceManager == nullptr)
        return;
    // The id must be the hash of the very path that is requested, because SetDataPtrs looks the
    // record up by it.
    m_ResourceID = Hash(path);
    ResourceManager::s_pResourceManager->LoadBinaryResource(path);
}

bool EditorFile::SetDataPtrs()
{
    const ResourceManager* resources = ResourceManager::s_pResourceManager;
    const ResourceManager::ResDataBase* record =
        resources != nullptr && m_ResourceID != 0 ? resources->FindRecord(m_ResourceID, 0) : nullptr;
    // A resource that is absent or not yet loaded gives false and leaves the present data alone,
    // since Forget is only reached through SetData.
    if (record == nullptr || record->m_eLoadState != ResourceManager::LoadState_Loaded ||
        record->m_resource.p_binary == nullptr)
        return false;
    // The bytes are not copied: they still belong to the resource, and m_pFile will point into
    // them.
    return SetData(record->m_resource.p_binary, record->m_iSize);
}

bool EditorFile::SetData(const void* data, uint32_t size)
{
    // The old data goes before the new is checked, so a refused file leaves the object empty and
    // not with its former contents.
    Forget();
    const auto* file = static_cast<const uint8_t*>(data);
    if (file == nullptr || size < kHeaderSize) {
        DebugTTYPrint(tty::kGame, "EditorFile: %s is shorter than its header\n", m_FileName);
        return false;
    }
    const uint32_t version = LoadBE16(file);
    // The counts are widened to 64 bits so that the products and sums below cannot wrap before
    // they are compared with the size.
    const uint64_t numCameras = LoadBE16(file + 2);
    const uint64_t numLocators = LoadBE16(file + 4);
    const uint64_t numTriggers = HoldsNoTriggers(version) ? 0 : LoadBE16(file + 8);
    // The sections follow each other without gaps. For version 202 with 2 cameras and 3 locators,
    // the locators start 96 bytes after the header and the triggers 192 bytes after that.
    const uint64_t locatorsAt = kHeaderSize + numCameras * CameraSize(version);
    const uint64_t triggersAt = locatorsAt + numLocators * LocatorSize(version);
    const bool oldTriggers = version == 102 || version == 103;
    // The first test must stay in front: it ensures that size - triggersAt does not wrap. Only
    // versions 102 and 103 have triggers of a fixed size that can be checked here; later ones are
    // checked record by record as they are imported.
    if (triggersAt > size || (oldTriggers && numTriggers * kOldTriggerSize > size - triggersAt)) {
        DebugTTYPrint(tty::kGame, "EditorFile: %s (version %u) holds fewer records than its header counts\n",
                      m_FileName, version);
        return false;
    }
    if (numLocators != 0) {
        m_pLocators = std::make_unique<Locator[]>(numLocators);
        for (uint64_t i = 0; i < numLocators; ++i) {
            m_pLocators[i] = ReadLocator(file + locatorsAt + i * LocatorSize(version), LocatorSize(version));
            if (!IsFinite(m_pLocators[i])) {
                DebugTTYPrint(tty::kGame, "EditorFile: %s (version %u): locator %u is not made of finite numbers\n",
                              m_FileName, version, static_cast<uint32_t>(i));
                // One bad locator refuses the whole file. The other members are still empty at
                // this point, so dropping the array restores the state Forget left.
                m_pLocators.reset();
                return false;
            }
        }
    }
    // The members are set only after every check has passed, so a non-null m_pFile means the
    // header, cameras and locators lie within the data.
    m_pFile = file;
    m_uFileSize = size;
    m_uNumLocators = static_cast<uint32_t>(numLocators);
    m_uTriggersOffset = static_cast<uint32_t>(triggersAt);
    // The item services get a plain pointer while this object keeps ownership, so the array must
    // not be replaced without telling them, as Forget does.
    TrackItemServices::Get().SetDataFromEditFile(true, m_pLocators.get(), m_uNumLocators);
    return true;
}

void EditorFile::Unload()
{
    // The file's bytes go: nothing may read them any more.
    Forget();
    char path[sizeof kDirectory + kFileNameSize];
    if (ResourcePath(path, sizeof path) && ResourceManager::s_pResourceManager != nullptr)
        ResourceManager::s_pResourceManager->UnloadResource(path);
}

void EditorFile::SetupData()
{
    if (m_pFile == nullptr)
        return;
    const uint32_t version = GetVersion();
    // Numbering restarts with each set-up, so the same file yields the same names for its new
    // cameras.
    m_NewCameraNum = 0;
    SetupCameras(CameraSize(version));
    TriggerManager* triggers = TrackGameServices::Get().GetTriggerManager();
    // The cameras are already applied here; a missing trigger manager costs only the triggers.
    if (triggers == nullptr || HoldsNoTriggers(version))
        return;
    if (version == 102 || version == 103)
        SetupTriggers_102_103(*triggers);
    else
        SetupTriggersLatest(*triggers);
}

void EditorFile::SetupCameras(uint32_t cameraSize)
{
    const bool oldLens = cameraSize == 32; // version 100: no near or far plane
    const uint32_t numCameras = LoadBE16(m_pFile + 2);
    TrackGameServices& services = TrackGameServices::Get();
    for (uint32_t i = 0; i < numCameras; ++i) {
        const uint8_t* record = m_pFile + kHeaderSize + i * cameraSize;
        TrackCameraEdit edit;
        // A record starts with the word that identifies the camera, followed by the offset at byte
        // 4 and the field of view at 16.
        edit.m_EditOffset = LoadBEVector(record + 4);
        edit.m_EditFOV = LoadBEFloat(record + 16);
        edit.m_EditNear = oldLens ? 1.0f : LoadBEFloat(record + 20);
        edit.m_EditFar = oldLens ? 1000000.0f : LoadBEFloat(record + 24);
        // Without the two planes everything after the field of view moves up 8 bytes: the radius
        // from 28 to 20 and the flags from 32 to 24.
        edit.m_radius = LoadBEFloat(record + (oldLens ? 20 : 28));
        edit.m_EditFlags = LoadBE32(record + (oldLens ? 24 : 32));
        if (const char* why = CameraRefusal(edit)) {
            DebugTTYPrint(tty::kGame, "Editor file %s: camera %u refused: %s\n", m_FileName, i, why);
            continue;
        }
        // The edit goes to the existing camera with that identifier if there is one; otherwise it
        // becomes a new camera below.
        if (services.SetTrackCameraEdit(LoadBE32(record), edit))
            continue;
        char name[32];
        // The number rises only for cameras that are added, so refused records and edits of
        // existing cameras leave no gaps in the names.
        std::snprintf(name, sizeof name, "NewTrackCam%i", static_cast<int>(m_NewCameraNum++));
        services.AddTrackCamera(name, edit);
    }
}

void EditorFile::SetupTriggers_102_103(TriggerManager& triggers)
{
    constexpr uint32_t kBoxFlag = 0x4;
    const uint32_t numTriggers = LoadBE16(m_pFile + 8);
    for (uint32_t i = 0; i < numTriggers; ++i) {
        const uint8_t* record = m_pFile + m_uTriggersOffset + i * kOldTriggerSize;
        const bool box = (LoadBE32(record + 12) & kBoxFlag) != 0;
        // The place, then a box's two corners or a plane's normal and four
        // corners: a shape not made of finite numbers cannot be crossed.
        const uint32_t vectors[] = {16, 48, 64, 32, 80, 96};
        bool finite = true;
        // A box uses the first three offsets and a plane all six. Bytes a box does not use are not
        // tested, so odd contents there do not refuse it.
        for (uint32_t v = 0; v < (box ? 3u : 6u); ++v)
            finite = finite && IsFinite(LoadBEVector(record + vectors[v]));
        if (!finite) {
            DebugTTYPrint(tty::kGame, "Editor file %s: trigger %u refused: its shape is not made of finite numbers\n",
                          m_FileName, i);
            continue;
        }
        TriggerBase* trigger = nullptr;
        if (box) {
            auto* shape = new TriggerBox;
            const KoVector3 a = LoadBEVector(record + 48), b = LoadBEVector(record + 64);
            // The two corners may be stored in any order. Corners (5, 0, 1) and (2, 3, 1) give a
            // minimum of (2, 0, 1) and a maximum of (5, 3, 1).
            shape->m_aabb.m_WorldMin = KoVector3::GetMin(a, b);
            shape->m_aabb.m_WorldMax = KoVector3::GetMax(a, b);
            trigger = shape;
        } else {
            auto* plane = new TriggerPlane;
            plane->m_Normal = LoadBEVector(record + 32);
            // The corners lie at bytes 48, 64, 80 and 96, so the first two occupy the place of a
            // box's corners.
            for (uint32_t v = 0; v < 4; ++v)
                plane->m_Vertices[v] = LoadBEVector(record + 48 + 16 * v);
            trigger = plane;
        }
        trigger->m_NameHash = LoadBE32(record);
        trigger->m_Position = LoadBEVector(record + 16);
        // These old records carry no event list; each trigger gets one checkpoint event, with its
        // score taken from the last word of the 128 bytes.
        auto* checkpoint = new TriggerEventCheckpoint;
        checkpoint->m_Score = static_cast<int32_t>(LoadBE32(record + 124));
        trigger->AddEvent(checkpoint);
        triggers.AddTrigger(trigger);
    }
}

// Records here vary in length, so each one's start is known only from the Import of the one
// before, which returns the address just past what it read.
void EditorFile::SetupTriggersLatest(TriggerManager& triggers)
{
    const uint32_t version = GetVersion();
    const TriggerRecordLayout layout = TriggerRecordLayoutForVersion(version);
    // The word with the trigger's kind is needed before Import can run, so 12 bytes must remain in
    // the image layout and 4 in the other.
    const uint32_t flagsAt = layout == TriggerRecordLayout::kImage ? 8 : 0;
    const uint32_t numTriggers = LoadBE16(m_pFile + 8);
    const char* p = reinterpret_cast<const char*>(m_pFile) + m_uTriggersOffset;
    const char* end = reinterpret_cast<const char*>(m_pFile) + m_uFileSize;
    for (uint32_t i = 0; i < numTriggers; ++i) {
        // Without a shape or a record that fits, no later record can be
        // found: the rest are not read.
        TriggerBase* trigger = static_cast<uint32_t>(end - p) >= flagsAt + 4
                                   ? TriggerManager::CreateTrigger(LoadBE32(p + flagsAt) & TriggerBase::kKindMask)
                                   : nullptr;
        const char* next = trigger != nullptr ? trigger->Import(p, end, layout) : nullptr;
        if (next == nullptr) {
            // Covers both failures: the pointer is null when no trigger was created, which delete
            // accepts, and otherwise the half-read trigger is freed. Triggers added earlier in the
            // loop stay in place.
            delete trigger;
            DebugTTYPrint(tty::kGame, "EditorFile: %s: trigger %u of %u cannot be read; the rest are skipped\n",
                          m_FileName, i, numTriggers);
            return;
        }
        triggers.AddTrigger(trigger);
        p = next;
    }
}
