#pragma once

// The race as the racer tweaks see it: one racer with a set-up and no
// vehicle, the first local racer and the one followed (until `followed` is
// cleared). Installed for its lifetime.
#include "foundation/VornHash.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/RacerTweaks.h"
#include "resources/setup/RacerSetup.h"

class TweakRace : public RacerRaceServices {
public:
    TweakRace()
    {
        racer.m_pSetupObject = &setup;
        RacerRaceServices::Set(this);
    }
    ~TweakRace() override
    {
        RacerRaceServices::Set(nullptr);
        RacerTweaks::Reset();
    }
    Racer* GetLocalRacer(uint32_t view) const override { return view == 0 ? followed : nullptr; }
    Racer* GetFirstRacerCameraTarget() const override { return followed; }

    RacerSetup setup{Hash("TweakedRacer")};
    Racer racer;
    Racer* followed = &racer;
};
