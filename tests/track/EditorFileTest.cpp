#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "EditorFileWriter.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/dvd/DVD.h"
#include "resources/loading/ResourceManager.h"
#include "track/circuit/EditorFile.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"

using Viff::LogicData::Locator;

namespace {

// The race as the editor file sees it: its game type, its trigger manager
// and its trackside cameras, of which one exists ("existing_cam").
struct FakeRace : TrackGameServices {
    struct Camera {
        std::string name;
        uint32_t hash;
        TrackCameraEdit edit;
    };
    uint32_t m_gameType = EditorFile::kGameTypeTsoViewer;
    TriggerManager m_triggers;
    std::vector<Camera> m_cameras{{"existing_cam", Hash("existing_cam"), {}}};

    uint32_t GetGameType() const override { return m_gameType; }
    TriggerManager* GetTriggerManager() override { return &m_triggers; }
    bool SetTrackCameraEdit(uint32_t hash, const TrackCameraEdit& edit) override
    {
        for (Camera& c : m_cameras)
            if (c.hash == hash) {
                c.edit = edit;
                return true;
            }
        return false;
    }
    void AddTrackCamera(const char* name, const TrackCameraEdit& edit) override
    {
        m_cameras.push_back({name, Hash(name), edit});
    }
    std::vector<TriggerBase*> Triggers() const
    {
        std::vector<TriggerBase*> out;
        for (TriggerBase* t = m_triggers.GetFirstTrigger(); t != nullptr; t = t->m_pNext)
            out.push_back(t);
        return out;
    }
};

// What the item manager was last handed.
struct FakeItems : TrackItemServices {
    bool m_use = false;
    std::vector<Locator> m_locators;
    void SetDataFromEditFile(bool use, const Locator* locators, uint32_t count) override
    {
        m_use = use;
        m_locators.assign(locators, locators + count);
    }
};

LogicLocatorSource MakeLocator(const char* name, float x)
{
    LogicLocatorSource l;
    l.group = Hash("l_Group");
    l.name = Hash(name);
    l.setup = Hash("Crate");
    l.flags = 0x20;
    l.health = 7;
    l.sequenceStart = 0.5f;
    l.playbackSpeed = 2.5f;
    l.position = {x, 1, 2};
    l.rotation = {0, 1, 0, 0};
    return l;
}

TriggerSource Checkpoint(uint32_t kind, const char* name, int32_t score)
{
    TriggerSource t;
    t.flags = kind;
    t.nameHash = Hash(name);
    t.position = {1, 2, 3};
    if (kind == TriggerBase::kKindPlane)
        t.vectors = {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}};
    else
        t.vectors = {{-1, -1, -1}, {1, 1, 1}, {-4, 0, -4}, {4, 5, 4}};
    t.events.push_back({TriggerEventCheckpoint::kType, {0, static_cast<uint32_t>(score)}, 0});
    return t;
}

// Two cameras (one the race has, one it has not), two locators and, where
// the version holds them, a plane and a box.
EditorFileSource Sample(uint16_t version)
{
    EditorFileSource s;
    s.version = version;
    s.cameras = {{Hash("existing_cam"), {1, 2, 3}, 50, 0.5f, 900, 20, 0x3},
                 {Hash("brand_new_cam"), {4, 5, 6}, 70, 2, 300, 10, 0x1}};
    s.locators = {MakeLocator("first", 10), MakeLocator("second", 20)};
    if (version != 100 && version != 101)
        s.triggers = {Checkpoint(TriggerBase::kKindPlane, "gate", 3), Checkpoint(TriggerBase::kKindBox, "box", 4)};
    return s;
}

std::vector<uint8_t> Write(const EditorFileSource& s)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteEditorFile(s, &bytes, &error)) << error;
    return bytes;
}

class EditorFileTest : public ::testing::Test {
protected:
    EditorFileTest()
    {
        TrackGameServices::Set(&m_race);
        TrackItemServices::Set(&m_items);
        m_file.SetFileName("harbour_easy");
    }
    ~EditorFileTest() override
    {
        TrackGameServices::Set(nullptr);
        TrackItemServices::Set(nullptr);
    }

    // Takes the bytes in as the game would hold them: in a game-heap buffer
    // of exactly their size.
    bool Take(const std::vector<uint8_t>& bytes)
    {
        m_buffer.assign(bytes.begin(), bytes.end());
        return m_file.SetData(m_buffer.data(), static_cast<uint32_t>(m_buffer.size()));
    }

    FakeRace m_race;
    FakeItems m_items;
    EditorFile m_file;
    std::vector<uint8_t> m_buffer;
};

class EditorFileVersionTest : public EditorFileTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(EditorFileVersionTest, AppliesCamerasLocatorsAndTriggers)
{
    const uint16_t version = GetParam();
    const bool lensStored = version != 100;
    const bool triggers = version != 100 && version != 101;
    ASSERT_TRUE(Take(Write(Sample(version))));
    EXPECT_EQ(m_file.GetVersion(), version);

    // The item manager is handed every locator in the 80-byte layout; a
    // version-202 file has no health, multipliers or speed to give.
    ASSERT_TRUE(m_items.m_use);
    ASSERT_EQ(m_items.m_locators.size(), 2u);
    const Locator& second = m_items.m_locators[1];
    EXPECT_EQ(second.m_uLocatorNameHash, Hash("second"));
    EXPECT_EQ(second.m_uSetupObjectNameHash, Hash("Crate"));
    EXPECT_EQ(second.m_uFlags, 0x20u);
    EXPECT_EQ(second.m_fPositionAsFloats[0], 20.0f);
    EXPECT_EQ(second.m_fPositionAsFloats[3], 1.0f);
    EXPECT_EQ(second.m_fRotationAsFloats[1], 1.0f);
    EXPECT_EQ(second.m_fAnimatedInstancePlaybackSpeed, version == 202 ? 1.0f : 2.5f);
    EXPECT_EQ(second.m_uHealth, version == 202 ? 0u : 7u);
    EXPECT_EQ(second.m_fSequenceStartFrameMultiplier, version == 202 ? 0.0f : 0.5f);

    m_file.SetupData();
    ASSERT_EQ(m_race.m_cameras.size(), 2u);
    const TrackCameraEdit& existing = m_race.m_cameras[0].edit;
    EXPECT_EQ(existing.m_EditOffset.y, 2.0f);
    EXPECT_EQ(existing.m_EditFOV, 50.0f);
    EXPECT_EQ(existing.m_EditNear, lensStored ? 0.5f : 1.0f);
    EXPECT_EQ(existing.m_EditFar, lensStored ? 900.0f : 1000000.0f);
    EXPECT_EQ(existing.m_radius, 20.0f);
    EXPECT_EQ(existing.m_EditFlags, 0x3u);
    EXPECT_EQ(m_race.m_cameras[1].name, "NewTrackCam0");
    EXPECT_EQ(m_race.m_cameras[1].edit.m_EditOffset.z, 6.0f);
    EXPECT_EQ(m_race.m_cameras[1].edit.m_EditFar, lensStored ? 300.0f : 1000000.0f);

    const std::vector<TriggerBase*> made = m_race.Triggers();
    ASSERT_EQ(made.size(), triggers ? 2u : 0u);
    if (!triggers)
        return;
    for (TriggerBase* t : made) {
        EXPECT_EQ(t->m_Flags & TriggerBase::kActive, 0u) << "inactive until its item switches it on";
        ASSERT_NE(t->m_pEvents, nullptr);
        EXPECT_EQ(t->m_pEvents->m_Type, TriggerEventCheckpoint::kType);
    }
    EXPECT_EQ(made[0]->GetKind(), TriggerBase::kKindPlane);
    EXPECT_EQ(made[0]->m_NameHash, Hash("gate"));
    EXPECT_EQ(static_cast<TriggerPlane*>(made[0])->m_Normal.z, 1.0f);
    EXPECT_EQ(static_cast<TriggerPlane*>(made[0])->m_Vertices[2].y, 1.0f);
    EXPECT_EQ(static_cast<TriggerEventCheckpoint*>(made[0]->m_pEvents)->m_Score, 3);
    ASSERT_EQ(made[1]->GetKind(), TriggerBase::kKindBox);
    EXPECT_EQ(made[1]->m_Position.z, 3.0f);
    EXPECT_EQ(static_cast<TriggerBox*>(made[1])->m_aabb.m_WorldMax.y, 5.0f);
    EXPECT_EQ(static_cast<TriggerEventCheckpoint*>(made[1]->m_pEvents)->m_Score, 4);
}

// 150 and 7 are no version the reader lists: they are read as the latest.
INSTANTIATE_TEST_SUITE_P(EveryLayout, EditorFileVersionTest,
                         ::testing::Values<uint16_t>(100, 101, 102, 103, 201, 202, 203, 150, 7));

// A file that goes without being unloaded (a race ended by a quit) takes its
// locators back from the item manager: they are freed with it.
TEST_F(EditorFileTest, AFileDestroyedWhileLoadedTakesBackItsLocators)
{
    {
        EditorFile file;
        std::vector<uint8_t> buffer = Write(Sample(102));
        ASSERT_TRUE(file.SetData(buffer.data(), static_cast<uint32_t>(buffer.size())));
        ASSERT_TRUE(m_items.m_use);
        ASSERT_EQ(m_items.m_locators.size(), 2u);
    }
    EXPECT_FALSE(m_items.m_use);
    EXPECT_TRUE(m_items.m_locators.empty());
}

TEST_F(EditorFileTest, NewCamerasAreNumberedFromZeroInEachSetUp)
{
    EditorFileSource s = Sample(203);
    s.cameras.push_back({Hash("another_new_cam"), {}, 60, 1, 10, 1, 0});
    ASSERT_TRUE(Take(Write(s)));
    m_file.SetupData();
    m_race.m_cameras.resize(1); // the race's own cameras, the set-up's gone
    m_file.SetupData();
    ASSERT_EQ(m_race.m_cameras.size(), 3u);
    EXPECT_EQ(m_race.m_cameras[1].name, "NewTrackCam0");
    EXPECT_EQ(m_race.m_cameras[2].name, "NewTrackCam1");
    EXPECT_EQ(m_race.m_cameras[2].edit.m_EditFar, 10.0f);
}

// A camera record the race could not use is left out, the others kept: a
// sphere of no radius would film every racer, a lens of no angle or with
// its planes crossed draws nothing.
TEST_F(EditorFileTest, CameraRecordsWithUnusableValuesAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const EditorCameraSource good{Hash("kept_cam"), {1, 2, 3}, 60, 1, 500, 25, 0};
    struct Case {
        const char* what;
        EditorCameraSource camera;
    };
    const Case cases[] = {
        {"radius 0", {Hash("bad"), {}, 60, 1, 500, 0, 0}},
        {"radius below 0", {Hash("bad"), {}, 60, 1, 500, -5, 0}},
        {"radius NaN", {Hash("bad"), {}, 60, 1, 500, nan, 0}},
        {"radius infinite", {Hash("bad"), {}, 60, 1, 500, inf, 0}},
        {"offset NaN", {Hash("bad"), {nan, 0, 0}, 60, 1, 500, 25, 0}},
        {"field of view 0", {Hash("bad"), {}, 0, 1, 500, 25, 0}},
        {"field of view a half turn", {Hash("bad"), {}, 180, 1, 500, 25, 0}},
        {"field of view NaN", {Hash("bad"), {}, nan, 1, 500, 25, 0}},
        {"near plane 0", {Hash("bad"), {}, 60, 0, 500, 25, 0}},
        {"far before near", {Hash("bad"), {}, 60, 10, 5, 25, 0}},
        {"far infinite", {Hash("bad"), {}, 60, 1, inf, 25, 0}},
    };
    for (const Case& c : cases) {
        EditorFileSource s;
        s.cameras = {c.camera, good};
        m_race.m_cameras.resize(1);
        ASSERT_TRUE(Take(Write(s))) << c.what;
        m_file.SetupData();
        ASSERT_EQ(m_race.m_cameras.size(), 2u) << c.what;
        EXPECT_EQ(m_race.m_cameras[1].name, "NewTrackCam0") << c.what;
        EXPECT_EQ(m_race.m_cameras[1].edit.m_radius, 25.0f) << c.what;
    }
}

TEST_F(EditorFileTest, AnOldBoxWithItsCornersSwappedIsStillABox)
{
    EditorFileSource s = Sample(103);
    s.triggers = {Checkpoint(TriggerBase::kKindBox, "box", 1)};
    s.triggers[0].vectors[2] = {5, -2, 9};  // corner A above corner B in x and z
    s.triggers[0].vectors[3] = {-5, 4, -9};
    ASSERT_TRUE(Take(Write(s)));
    m_file.SetupData();
    const std::vector<TriggerBase*> made = m_race.Triggers();
    ASSERT_EQ(made.size(), 1u);
    auto* box = static_cast<TriggerBox*>(made[0]);
    EXPECT_EQ(box->m_aabb.m_WorldMin.x, -5.0f);
    EXPECT_EQ(box->m_aabb.m_WorldMin.y, -2.0f);
    EXPECT_EQ(box->m_aabb.m_WorldMin.z, -9.0f);
    EXPECT_EQ(box->m_aabb.m_WorldMax.x, 5.0f);
    EXPECT_EQ(box->m_aabb.m_WorldMax.y, 4.0f);
    EXPECT_EQ(box->m_aabb.m_WorldMax.z, 9.0f);
    EXPECT_TRUE(box->Hit(KoVector3(0, 0, 0), KoVector3(20, 0, 0)));
}

// Counts the bytes cannot hold are refused whole: nothing is taken in, the
// item manager keeps to the logic data and a set-up applies nothing.
TEST_F(EditorFileTest, CountsPastTheEndOfTheFileAreRefused)
{
    struct Case {
        const char* what;
        uint16_t version;
        bool triggers; // false: the file ends with its locators
        uint32_t cameras, locators, triggerCount;
        size_t size; // 0: as written
        size_t cut;  // bytes taken off the end
    };
    constexpr uint32_t kAsWritten = 0xFFFFFFFF;
    const Case cases[] = {
        {"one camera too many", 203, false, 3, kAsWritten, kAsWritten, 0, 0},
        {"one locator too many", 203, false, kAsWritten, 3, kAsWritten, 0, 0},
        {"every count at its most", 203, true, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
        {"a version-202 locator cut short", 202, false, kAsWritten, kAsWritten, kAsWritten, 0, 1},
        {"a version-100 camera cut short", 100, false, kAsWritten, 0, kAsWritten, 0, 1},
        {"an old trigger cut short", 102, true, kAsWritten, kAsWritten, kAsWritten, 0, 1},
        {"one old trigger too many", 103, true, kAsWritten, kAsWritten, 3, 0, 0},
        {"half a header", 203, false, 0, 0, 0, EditorFile::kHeaderSize / 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorFileSource s = Sample(c.version);
        if (!c.triggers)
            s.triggers.clear();
        if (c.locators == 0)
            s.locators.clear();
        s.statedCameras = c.cameras;
        s.statedLocators = c.locators;
        s.statedTriggers = c.triggerCount;
        std::vector<uint8_t> bytes = Write(s);
        bytes.resize((c.size != 0 ? c.size : bytes.size()) - c.cut);
        TTYCapture tty(tty::kGame);
        EXPECT_FALSE(Take(bytes));
        EXPECT_NE(tty.Take().find("EditorFile: harbour_easy.tso"), std::string::npos);
        EXPECT_FALSE(m_file.IsDataTaken());
        EXPECT_FALSE(m_items.m_use);
        m_file.SetupData();
        EXPECT_EQ(m_race.m_cameras.size(), 1u);
        EXPECT_EQ(m_race.Triggers().size(), 0u);
    }
}

// Values that are not finite numbers cannot place anything: a locator of
// them refuses the file, an old trigger of them is left out, and a newer
// one ends the triggers as an unreadable record does.
TEST_F(EditorFileTest, ValuesThatAreNotFiniteNumbersAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        EditorFileSource s = Sample(203);
        s.locators[1].position[2] = nan;
        TTYCapture tty(tty::kGame);
        EXPECT_FALSE(Take(Write(s)));
        EXPECT_NE(tty.Take().find("locator 1 is not made of finite numbers"), std::string::npos);
        EXPECT_FALSE(m_items.m_use);
    }
    {
        EditorFileSource s = Sample(103);
        s.triggers[0].position[0] = std::numeric_limits<float>::infinity();
        ASSERT_TRUE(Take(Write(s)));
        TTYCapture tty(tty::kGame);
        m_file.SetupData();
        EXPECT_NE(tty.Take().find("trigger 0 refused: its shape is not made of finite numbers"), std::string::npos);
        EXPECT_EQ(m_race.Triggers().size(), 1u) << "the box after it stays";
        m_race.m_triggers.RemoveAllTriggers();
    }
    {
        EditorFileSource s = Sample(203);
        s.triggers[1].vectors[0][1] = nan;
        ASSERT_TRUE(Take(Write(s)));
        TTYCapture tty(tty::kGame);
        m_file.SetupData();
        EXPECT_NE(tty.Take().find("trigger 1 of 2 cannot be read"), std::string::npos);
        EXPECT_EQ(m_race.Triggers().size(), 1u);
        m_race.m_triggers.RemoveAllTriggers();
    }
}

// A trigger of no shape, or one cut short, leaves no place to find the next
// record: the triggers before it stay, the rest are not read.
TEST_F(EditorFileTest, AnUnreadableTriggerEndsTheTriggers)
{
    for (const uint16_t version : {uint16_t{201}, uint16_t{203}}) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (cut ? ", cut short" : ", no shape"));
            EditorFileSource s = Sample(version);
            s.triggers.push_back(Checkpoint(TriggerBase::kKindBox, "lost", 5));
            std::vector<uint8_t> bytes = Write(s);
            s.triggers.resize(1);
            const size_t second = Write(s).size(); // where the second trigger starts
            if (cut)
                bytes.resize(bytes.size() - 4);
            else
                bytes[second + (version == 201 ? 11 : 3)] = 7; // shape 7 in the second trigger's flags
            ASSERT_TRUE(Take(bytes));
            TTYCapture tty(tty::kGame);
            m_file.SetupData();
            EXPECT_NE(tty.Take().find(cut ? "trigger 2 of 3 cannot be read" : "trigger 1 of 3 cannot be read"),
                      std::string::npos);
            EXPECT_EQ(m_race.Triggers().size(), cut ? 2u : 1u);
            m_race.m_triggers.RemoveAllTriggers();
        }
    }
}

TEST_F(EditorFileTest, OnlyASafeTrackNameNamesAFile)
{
    const struct {
        const char* track;
        const char* file;
    } cases[] = {
        {"harbour_easy", "harbour_easy.tso"},
        {"../harbour", ""},
        {"TSOData/harbour", ""},
        {"a\\b", ""},
        {"x..y", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        m_file.SetFileName(c.track);
        EXPECT_STREQ(m_file.GetFileName(), c.file) << c.track;
    }
    const std::string longest(EditorFile::kFileNameSize - sizeof "Resource/TSOData/.tso", 'a');
    m_file.SetFileName(longest.c_str());
    EXPECT_EQ(m_file.GetFileName(), longest + ".tso");
    m_file.SetFileName((longest + "a").c_str());
    EXPECT_STREQ(m_file.GetFileName(), "");
}

// The sample disc's harbour_easy.tso as the build wrote it, loaded through
// the resource manager by the editor-file viewer and applied at set-up.
TEST_F(EditorFileTest, TheViewerAppliesTheHarbourFileFromTheDisc)
{
    host_dvd::SetRoot(KART_SAMPLE_DISC);
    DVDInit();
    ResourceManager::Create();
    ResourceManager& rm = *ResourceManager::s_pResourceManager;

    m_race.m_gameType = 1; // a race loads no editor file
    m_file.Load();
    EXPECT_EQ(rm.GetQueueLength(), 0u);
    EXPECT_FALSE(m_file.SetDataPtrs());

    m_race.m_gameType = EditorFile::kGameTypeTsoViewer;
    m_file.Load();
    ASSERT_NE(rm.GetResource("Resource/TSOData/harbour_easy.tso", 0), nullptr);
    ASSERT_TRUE(m_file.SetDataPtrs());
    EXPECT_EQ(m_file.GetVersion(), 203u);
    m_file.SetupData();

    ASSERT_EQ(m_race.m_cameras.size(), 2u);
    EXPECT_EQ(m_race.m_cameras[1].name, "NewTrackCam0");
    EXPECT_EQ(m_race.m_cameras[1].edit.m_EditFOV, 55.0f);
    EXPECT_EQ(m_race.m_cameras[1].edit.m_EditFar, 800.0f);
    ASSERT_EQ(m_items.m_locators.size(), 2u);
    EXPECT_EQ(m_items.m_locators[0].m_uGroupNameHash, Hash("l_MissionCrates"));
    EXPECT_EQ(m_items.m_locators[0].m_uMeshForestNameHash, Hash("allgadgets.Forest"));
    EXPECT_EQ(m_items.m_locators[1].m_uLocatorNameHash, Hash("crate_2"));
    const std::vector<TriggerBase*> made = m_race.Triggers();
    // The quay's checkpoint, then those of the four hill zones, the ten
    // parking pads and the two arches, then the four bases' score zones.
    ASSERT_EQ(made.size(), 21u);
    EXPECT_EQ(made[0]->GetKind(), TriggerBase::kKindBox);
    EXPECT_EQ(made[0]->m_NameHash, Hash("quay_checkpoint"));
    ASSERT_NE(made[0]->m_pEvents, nullptr);
    EXPECT_EQ(static_cast<TriggerEventCheckpoint*>(made[0]->m_pEvents)->m_Score, 5);
    EXPECT_EQ(made[16]->m_NameHash, Hash("checkpoint_2"));
    ASSERT_NE(made[16]->m_pEvents, nullptr);
    EXPECT_EQ(static_cast<TriggerEventCheckpoint*>(made[16]->m_pEvents)->m_Score, 2);
    EXPECT_EQ(made[20]->m_NameHash, Hash("base_4"));
    ASSERT_NE(made[20]->m_pEvents, nullptr);
    ASSERT_EQ(made[20]->m_pEvents->m_Type, TriggerEventScoreZone::kType);
    EXPECT_EQ(static_cast<TriggerEventScoreZone*>(made[20]->m_pEvents)->m_Score, 1);

    // Once unloaded, nothing of it is applied again.
    m_file.Unload();
    EXPECT_FALSE(m_items.m_use);
    EXPECT_EQ(rm.FindRecord(Hash("Resource/TSOData/harbour_easy.tso"), 0), nullptr);
    m_race.m_triggers.RemoveAllTriggers();
    m_file.SetupData();
    EXPECT_EQ(m_race.Triggers().size(), 0u);
    ResourceManager::Destroy();
}

} // namespace
