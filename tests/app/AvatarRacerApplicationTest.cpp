#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SampleDiscApplication.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "objects/BKTDynamicObject.h"
#include "platform/rfl/RFL.h"
#include "racer/Racer.h"
#include "racer/RevengeManagerBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerAvatarHooks.h"

namespace {

// The avatar layer the application installed, with every head it draws
// noted.
class NotedHeads : public RacerAvatarHooks {
public:
    explicit NotedHeads(RacerAvatarHooks& layer) : m_layer(layer) {}

    MiiModelInfo* CreateModel(const Avatar& a) override { return m_layer.CreateModel(a); }
    MiiIconInfo* CreateIcon(const Avatar& a) override { return m_layer.CreateIcon(a); }
    void Destroy(MiiModelInfo* model) override { m_layer.Destroy(model); }
    void Destroy(MiiIconInfo* icon) override { m_layer.Destroy(icon); }
    uint32_t GetFavoriteColor(const MiiModelInfo& model) override { return m_layer.GetFavoriteColor(model); }
    bool IsBuilt(const MiiModelInfo& model) override { return m_layer.IsBuilt(model); }
    void DrawHeadOpaque(const MiiModelInfo& model, const KoMatrix44& matrix) override
    {
        drawn.push_back({&model, matrix});
        m_layer.DrawHeadOpaque(model, matrix);
    }

    struct Head {
        const MiiModelInfo* model;
        KoMatrix44 matrix;
    };
    std::vector<Head> drawn;

private:
    RacerAvatarHooks& m_layer;
};

// Racer 0, the set-up named, a person wearing the first default avatar as
// the race script dresses it on a fresh storage, on the harbour; null when
// the race did not start.
Racer* RaceWearingTheFirstDefaultAvatar(SampleDiscApplication& game, const char* setup)
{
    game.firstRacer = setup;
    game.describeFirst = [](Racer& racer) {
        racer.m_iMiiDatabaseIndex = 0;
        racer.m_iMiiDatabase = RacerAvatarHooks::kDefault;
    };
    return game.RaceEightOnTheHarbour(1);
}

} // namespace

// The avatar racer as the race script sets racer 0 up on a fresh storage
// (the first default avatar): its driver wears a head the avatar library
// builds from that avatar, drawn on the driver every frame, in the avatar's
// favourite colour, and bobs as its driver's clips move it; the other
// drivers, whose heads are their own models', draw none.
TEST(AvatarRacerApplication, TheAvatarDriverWearsTheDefaultAvatarsHead)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    Racer* person = RaceWearingTheFirstDefaultAvatar(game, "avatar");
    ASSERT_NE(person, nullptr);
    ASSERT_NE(person->m_pMiiModel[0], nullptr);

    // The head's seat: its clips move it (the look-at only turns it).
    const BKTDynamicObject* body = person->m_pRenderComponent->GetDriverModel();
    const uint32_t seat = body->m_pInstance->m_pTree->GetBranchIndex(Hash("head"));
    ASSERT_LT(seat, body->m_pInstance->m_pTree->m_uNumBranches);
    const auto seatHeight = [&] { return body->m_pInstance->m_pLocalMatrices[seat].GetRowW().y; };
    float lowest = seatHeight();
    float highest = lowest;

    RacerAvatarHooks& layer = RacerAvatarHooks::Get();
    NotedHeads heads(layer);
    RacerAvatarHooks::Set(&heads);
    constexpr int kFrames = 30;
    for (int i = 0; i < kFrames; ++i) {
        game.Frame();
        lowest = std::min(lowest, seatHeight());
        highest = std::max(highest, seatHeight());
    }
    RacerAvatarHooks::Set(&layer);
    // Waiting on the grid the driver plays its idle clip: the head bobs.
    EXPECT_GT(highest - lowest, 0.005f);

    ASSERT_EQ(heads.drawn.size(), static_cast<size_t>(kFrames));
    const KoVector3 driver =
        person->m_pRenderComponent->GetDriverModel()->GetWorldTransform()->GetRowW().AsKoVector3();
    for (const NotedHeads::Head& head : heads.drawn) {
        EXPECT_EQ(head.model, person->m_pMiiModel[0]);
        EXPECT_NEAR(head.matrix.GetRowX().AsKoVector3().GetLength().v, 0.02f, 1e-4f);
    }
    // Above the seat, not at the kart's origin nor off in the world.
    const float above = (heads.drawn.back().matrix.GetRowW().AsKoVector3() - driver).GetLength().v;
    EXPECT_GT(above, 0.3f);
    EXPECT_LT(above, 1.0f);

    RFLAdditionalInfo avatar;
    ASSERT_EQ(RFLGetAdditionalInfo(&avatar, RFLDataSource_Default, nullptr, 0), RFLErrcode_Success);
    const GXColor c = RFLGetFavoriteColor(avatar.favoriteColor);
    EXPECT_EQ(layer.GetFavoriteColor(*person->m_pMiiModel[0]),
              uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a);
}

// The avatar rush's racer, an avatar racer: its set-up gives the move four
// assistant models, each wearing a head of the assistants' avatars (on this
// host the default avatars). Until the move plays only the driver's head is
// drawn; while it plays the four assistants' are too, each on its own
// model's neck beside the kart.
TEST(AvatarRacerApplication, TheAvatarRushsAssistantsWearHeadsWhileTheMovePlays)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    Racer* racer = RaceWearingTheFirstDefaultAvatar(game, "crowd");
    ASSERT_NE(racer, nullptr);
    for (int slot = 1; slot < Racer::kNumMiiSlots; ++slot)
        ASSERT_NE(racer->m_pMiiModel[slot], nullptr) << slot;

    RacerAvatarHooks& layer = RacerAvatarHooks::Get();
    NotedHeads heads(layer);
    RacerAvatarHooks::Set(&heads);
    game.Frame();
    const size_t beforeTheMove = heads.drawn.size();
    racer->AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    racer->UseCurrentGadget(0, false, false);
    for (int i = 0; i < 150 && racer->m_pRevengeManager->m_eRevengeMode != kRevengePlaying; ++i)
        game.Frame();
    heads.drawn.clear();
    game.Frame();
    RacerAvatarHooks::Set(&layer);
    EXPECT_EQ(beforeTheMove, 1u) << "the driver's head alone";
    ASSERT_EQ(racer->m_pRevengeManager->m_eRevengeMode, kRevengePlaying);

    ASSERT_EQ(heads.drawn.size(), 5u);
    const KoVector3 kart = racer->m_pRenderComponent->GetVehicleModel()->GetWorldTransform()->GetRowW().AsKoVector3();
    for (int slot = 1; slot < Racer::kNumMiiSlots; ++slot) {
        const auto head = std::find_if(heads.drawn.begin(), heads.drawn.end(),
                                       [&](const NotedHeads::Head& h) { return h.model == racer->m_pMiiModel[slot]; });
        ASSERT_NE(head, heads.drawn.end()) << slot;
        // Beside the kart, above its axles: not at its origin, nor off in
        // the world.
        const float apart = (head->matrix.GetRowW().AsKoVector3() - kart).GetLength().v;
        EXPECT_GT(apart, 1.0f) << slot;
        EXPECT_LT(apart, 2.5f) << slot;
    }
}
