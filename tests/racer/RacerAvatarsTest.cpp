#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../engine/ForestFixtures.h"
#include "ModelText.h"
#include "RacerFixture.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "platform/rfl/RFL.h"
#include "racer/services/RacerAvatarHooks.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"

namespace {

using Avatar = RacerAvatarHooks::Avatar;

// The avatar layer as a record: what was made from which avatar, what came
// back, and a ghost database that takes what it is given.
class RecordingAvatars : public RacerAvatarHooks {
public:
    MiiModelInfo* CreateModel(const Avatar& a) override
    {
        models.push_back(a);
        return Handle<MiiModelInfo>(models.size());
    }
    MiiIconInfo* CreateIcon(const Avatar& a) override
    {
        icons.push_back(a);
        return Handle<MiiIconInfo>(100 + icons.size());
    }
    void Destroy(MiiModelInfo* m) override { destroyed += m != nullptr; }
    void Destroy(MiiIconInfo* i) override { destroyed += i != nullptr; }
    bool FindInAllDatabases(const uint8_t* id, uint8_t& index, uint8_t& database) override
    {
        if (std::memcmp(id, known, sizeof known) != 0)
            return false;
        index = 7;
        database = kConsole;
        return true;
    }
    bool AddToGhostDatabase(const RFLStoreData& data, const uint8_t*, uint8_t& index, uint8_t& database) override
    {
        added.assign(data.bytes, data.bytes + sizeof data.bytes);
        index = 2;
        database = kGhost;
        return true;
    }
    void GetCreateID(const MiiIconInfo&, uint8_t* out) override { std::memset(out, 0xC1, 8); }
    uint32_t GetFavoriteColor(const MiiModelInfo&) override { return colour; }

    template <class T> static T* Handle(size_t n) { return reinterpret_cast<T*>(&s_slots[n]); }

    std::vector<Avatar> models, icons;
    std::vector<uint8_t> added;
    int destroyed = 0;
    uint8_t known[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t colour = 0x3366CCFF;

private:
    alignas(16) static inline uint64_t s_slots[200][2];
};

// A replayed ghost whose recording carries an avatar, or none that does.
class GhostRace : public RacerRaceServices {
public:
    // A record only this stand-in reads.
    GhostData* CreateGhostData() override { return reinterpret_cast<GhostData*>(&record); }
    bool GetGhostAvatar(const GhostData&, uint8_t* id, const uint8_t*& stored) const override
    {
        if (!recorded)
            return false;
        std::memcpy(id, createId, sizeof createId);
        stored = storeData;
        return true;
    }
    alignas(16) uint64_t record[2] = {};
    bool recorded = false;
    uint8_t createId[8] = {};
    uint8_t storeData[76] = {};
};

// A driver whose neck and two of its three colour floats the head uses, on
// a kart that takes the car's colour.
constexpr const char* kModels = "forest heads\n"
                                "tree driver\n"
                                "branch spine driver at 0 1 0\n"
                                "branch Neck spine at 0 0.5 0\n"
                                "float MiiFavColorR 0\n"
                                "float MiiFavColorB 0\n"
                                "tree bald\n"
                                "branch top bald at 0 1 0\n"
                                "tree kart\n"
                                "float MiiCarFavColorR 0\n"
                                "float MiiCarFavColorG 0\n"
                                "float MiiCarFavColorB 0\n";

class RacerAvatars : public RacerTest {
protected:
    RacerAvatars()
    {
        RacerAvatarHooks::Set(&avatars);
        RacerRaceServices::Set(&race);
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_TRUE(model::ParseModelText(kModels, forests, error)) << error;
        forest = std::make_unique<LoadedForest>(model::BuildForest(forests.at(0).second));
    }
    ~RacerAvatars() override
    {
        m_racers.clear();
        factory.Clear();
        forest.reset();
        RacerRaceServices::Set(nullptr);
        RacerAvatarHooks::Set(nullptr);
    }
    // The racer's render component with a driver of tree `driver` and the kart.
    BKTDynamicObject* GiveModels(Racer& racer, const char* driver)
    {
        racer.m_pRenderComponent = new RacerRenderComponent(&racer, &factory);
        BKTDynamicObject* kart = BKTDynamicObject::CreateObject(forest->forest, Hash("kart"), "kart");
        BKTDynamicObject* head = BKTDynamicObject::CreateObject(forest->forest, Hash(driver), driver);
        racer.m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kVehicleModel, kart);
        racer.m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kDriverModel, head);
        head->m_pInstance->UpdateWorldTransforms();
        return head;
    }
    static float FloatOf(const BKTDynamicObject& model, const char* name)
    {
        const int k = model.m_pInstance->m_pTree->GetFloatPropertyIndex(Hash(name));
        return k >= 0 ? model.m_pInstance->m_pFloatAnimData[k] : -1.0f;
    }

    RecordingAvatars avatars;
    GhostRace race;
    BKTObjectFactory factory;
    std::unique_ptr<LoadedForest> forest;
};

// Only the avatar attachments make heads: the driver's from the racer's
// avatar, with its icon and identity; an assistant's from the assistants'
// database by its slot, hidden until its move shows it.
TEST_F(RacerAvatars, OnlyAvatarAttachmentsMakeHeads)
{
    Racer& r = Make();
    r.m_iMiiDatabase = RacerAvatarHooks::kDefault;
    r.m_iMiiDatabaseIndex = 3;
    r.MaybeSetMiiSettings(0, Hash("blaze_driver"));
    r.MaybeSetMiiSettings(5, Hash("WiiMii1"));
    EXPECT_TRUE(avatars.models.empty());

    r.MaybeSetMiiSettings(0, Hash("WiiMii1"));
    ASSERT_EQ(avatars.models.size(), 1u);
    EXPECT_EQ(avatars.models[0].database, RacerAvatarHooks::kDefault);
    EXPECT_EQ(avatars.models[0].index, 3u);
    ASSERT_EQ(avatars.icons.size(), 1u);
    EXPECT_NE(r.m_pMiiModel[0], nullptr);
    EXPECT_NE(r.m_pMiiIcon, nullptr);
    uint8_t id[8];
    r.Get_MiiCreateID(id);
    EXPECT_EQ(id[0], 0xC1) << "the icon's identity";

    r.m_MiiNeedsRender[3] = true;
    r.MaybeSetMiiSettings(3, Hash("Mii_Assistant_1"));
    ASSERT_EQ(avatars.models.size(), 2u);
    EXPECT_EQ(avatars.models[1].database, RacerAvatarHooks::kAssistant);
    EXPECT_EQ(avatars.models[1].index, 3u) << "the slot picks the assistant";
    EXPECT_FALSE(r.m_MiiNeedsRender[3]);

    r.CleanupMiis();
    EXPECT_EQ(avatars.destroyed, 3);
    EXPECT_EQ(r.m_pMiiModel[0], nullptr);
    EXPECT_EQ(r.m_pMiiIcon, nullptr);
}

// A replayed ghost shows its recording's avatar: found in a database, or
// added to the ghost database from its stored data; a ghost whose record
// has none keeps the racer's own.
TEST_F(RacerAvatars, AReplayedGhostShowsItsRecordedAvatar)
{
    const struct {
        bool recorded;
        bool known;
        uint8_t database, index;
        bool added;
    } cases[] = {
        {false, false, RacerAvatarHooks::kDefault, 1, false},
        {true, true, RacerAvatarHooks::kConsole, 7, false},
        {true, false, RacerAvatarHooks::kGhost, 2, true},
    };
    for (const auto& c : cases) {
        Racer& r = Make();
        r.m_bIsGhostCar = true;
        r.m_iMiiDatabase = RacerAvatarHooks::kDefault;
        r.m_iMiiDatabaseIndex = 1;
        race.recorded = c.recorded;
        static constexpr uint8_t kStranger[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        std::memcpy(race.createId, c.known ? avatars.known : kStranger, sizeof race.createId);
        race.storeData[0] = 0x5A;
        avatars.added.clear();
        avatars.models.clear();
        r.MaybeSetMiiSettings(0, Hash("WiiMii1"));
        ASSERT_EQ(avatars.models.size(), 1u);
        EXPECT_EQ(avatars.models[0].database, c.database) << c.recorded << c.known;
        EXPECT_EQ(avatars.models[0].index, c.index) << c.recorded << c.known;
        EXPECT_EQ(!avatars.added.empty(), c.added);
        if (c.added) {
            EXPECT_EQ(avatars.added[0], 0x5A);
        }
    }
}

// The head sits on the neck, a fiftieth of the size and a tenth of a metre
// down; the avatar's colour reaches the floats the driver and kart have.
TEST_F(RacerAvatars, TheHeadSitsOnTheNeckInTheAvatarsColours)
{
    Racer& r = Make();
    r.MaybeSetMiiSettings(0, Hash("WiiMii1"));
    BKTDynamicObject* driver = GiveModels(r, "driver");
    r.CalcMiiRenderMatrix(0);
    ASSERT_NE(r.m_pAttachMiiMatrix[0], nullptr);
    const KoMatrix44& neck = *r.m_pAttachMiiMatrix[0];
    EXPECT_NEAR(neck.GetRowW().y, 1.5f, 1e-5f);
    const KoMatrix44& head = r.m_MiiRenderMat[0];
    EXPECT_NEAR(head.GetRowX().x, 0.02f * neck.GetRowX().x, 1e-6f);
    EXPECT_NEAR(head.GetRowW().y, neck.GetRowW().y - 0.1f * neck.GetRowY().y, 1e-5f);

    EXPECT_NEAR(FloatOf(*driver, "MiiFavColorR"), 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(FloatOf(*driver, "MiiFavColorB"), 0xCC / 255.0f, 1e-6f) << "the missing green is skipped only";
    BKTDynamicObject* kart = r.m_pRenderComponent->GetVehicleModel();
    EXPECT_NEAR(FloatOf(*kart, "MiiCarFavColorG"), 0x66 / 255.0f, 1e-6f);
}

// A driver without a head bone gives no matrix, and each call looks again.
TEST_F(RacerAvatars, WithoutAHeadBoneThereIsNoHeadAndTheSearchIsRepeated)
{
    Racer& r = Make();
    r.MaybeSetMiiSettings(0, Hash("WiiMii1"));
    r.CalcMiiRenderMatrix(0);
    EXPECT_EQ(r.m_pAttachMiiMatrix[0], nullptr) << "no models yet";
    GiveModels(r, "bald");
    r.CalcMiiRenderMatrix(0);
    EXPECT_EQ(r.m_pAttachMiiMatrix[0], nullptr);
    delete r.m_pRenderComponent;
    r.m_pRenderComponent = nullptr;
    GiveModels(r, "driver");
    r.CalcMiiRenderMatrix(0);
    EXPECT_NE(r.m_pAttachMiiMatrix[0], nullptr);
}

// The driver's mark brings the assistants' heads only in the special
// move's scenes; its end takes them away.
TEST_F(RacerAvatars, TheAssistantsAreMarkedOnlyDuringTheSpecialMove)
{
    Racer& r = Make();
    for (eRevengeMode_t mode : {kRevengeOff, kRevengeIdle, kRevengeCutscene, kRevengePlaying, kRevengeEnding}) {
        std::fill(std::begin(r.m_MiiNeedsRender), std::end(r.m_MiiNeedsRender), false);
        r.m_pRevengeManager->m_eRevengeMode = mode;
        Racer::SetMiiNeedsRender(&r, nullptr);
        EXPECT_TRUE(r.m_MiiNeedsRender[0]);
        EXPECT_EQ(r.m_MiiNeedsRender[4], mode >= kRevengeCutscene) << mode;
    }
    r.SetRevengeMiiRenderComponent(false);
    EXPECT_FALSE(r.m_MiiNeedsRender[1]);
    EXPECT_TRUE(r.m_MiiNeedsRender[0]);
}

} // namespace
