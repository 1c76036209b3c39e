// The gadget box of racer 0's view, drawn from the sample disc's own HUD
// set over a harbour race: what it shows while racer 0 holds a gadget.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "HudHarbour.h"
#include "camera/BKTCameraManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/HUDController.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"

namespace {

class GadgetHudHarbour : public HudHarbour {
protected:
    // The race again with racer 0 the disc's racer `name`, seen in the one
    // view, its HUD up.
    Racer& RaceWith(const char* name)
    {
        manager->CleanupRace(false);
        firstRacer = name;
        StartRace();
        Racer& racer = *manager->GetRacer(0);
        BKTCameraManager::AddRacer(&racer, 0);
        HUDController* hud = manager->GetHudController();
        EXPECT_NE(hud, nullptr) << name;
        if (hud != nullptr) {
            hud->InitaliseHUD();
            hud->m_bRaceUnderway = true;
        }
        return racer;
    }
};

// Each racer on the disc, holding its special move, sees its move's picture
// in its gadget box, from the race HUD's set (the in-game textures its
// set-up names): each kind of move a picture of its own, Marla and the
// avatar racer, whose moves are one kind, sharing theirs.
TEST_F(GadgetHudHarbour, EachRacerHoldingItsSpecialMoveSeesItsPictureInTheGadgetBox)
{
    const char* const racers[] = {"blaze",   "marla",    "drovik",  "grumbolo", "petalyn",   "janken", "lootzo",
                                  "gale",    "sprayline", "flux",   "ridgeclaw", "squeak",   "pembe",  "peak",
                                  "cumbio",  "orbitop",  "arenafist", "morbel",  "wingpod",  "rushcab", "liftbike",
                                  "forklift", "plunko",  "gizmar",  "crowd",    "avatar"};
    const CTextureObject* box = g_object_manager.GetTextureObject(Hash("HUD\\ITEM_IMG"));
    ASSERT_NE(box, nullptr);
    const uint32_t empty = box->ptextureobjectdata->texture_hash;
    std::map<uint32_t, uint32_t> pictureOfKind;
    std::set<uint32_t> pictures;
    for (const char* name : racers) {
        Racer& racer = RaceWith(name);
        manager->GetHudController()->SetNewGadgetTexture(0, empty, 0);
        ASSERT_TRUE(RacerGadgets::AddGadgets(racer, Racer::kRevengeGadgetHash, 0, 0.25f, true)) << name;
        RaceSteps(1); // the pickup's event arrives
        const uint32_t shown = box->ptextureobjectdata->texture_hash;
        EXPECT_NE(shown, empty) << name;
        EXPECT_EQ(shown, RacerGadgets::GetCurrentGadgetTextureHash(racer)) << name;
        const auto [kind, fresh] = pictureOfKind.emplace(racer.GetRacerSetup()->m_RevengeParams.eType, shown);
        EXPECT_EQ(kind->second, shown) << name << ": one picture for a kind of move";
        if (fresh) {
            EXPECT_TRUE(pictures.insert(shown).second) << name << ": a picture of its own";
        }
    }
    EXPECT_EQ(pictureOfKind.size(), 25u) << "every kind of move on the disc";
}

} // namespace
