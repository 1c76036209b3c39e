#pragma once

#include <vector>

#include "RaceManagerHarbour.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "race/handler/RaceItemServices.h"
#include "race/RaceMission.h"
#include "race/handler/RaceNetServices.h"
#include "race/handler/RaceProgressServices.h"
#include "race/states/RaceState.h"
#include "race/states/ResultsStates.h"

// A race described and placed on the harbour whose screens after the finish
// are entered one by one, with the progress, the online layer, the items
// and the mission it talks to replaced by recorders.
class ResultScreens : public RaceManagerHarbour {
protected:
    // The saved ghost and the profile's best laps.
    struct Progress : RaceProgressServices {
        uint32_t savedGhostTime = 0xFFFFFFFFu;
        std::vector<uint32_t> ghostsSaved; // best lap of each ghost saved
        std::vector<uint32_t> lapsOffered;
        uint32_t GetBestGhostTime(uint32_t) const override { return savedGhostTime; }
        void SaveGhostData(const GhostData& ghost, uint32_t) override;
        void UpdateBestLap(uint32_t, uint32_t lapTime, uint32_t) override { lapsOffered.push_back(lapTime); }
    };
    struct Net : RaceNetServices {
        bool signedIn = false;
        std::vector<uint32_t> uploads; // network ids
        bool IsSignedIn() const override { return signedIn; }
        void UploadTimeTrialScore(uint32_t networkId) override { uploads.push_back(networkId); }
    };
    struct Items : RaceItemServices {
        int switchedOff = 0;
        void SetActivationAll(bool on, bool dynamicLists, bool staticLists) override
        {
            if (!on && dynamicLists && !staticLists)
                ++switchedOff;
        }
    };
    struct Mission : RaceMission {
        uint32_t scoreType = 0;
        int bossDeactivations = 0;
        bool structureReady = true;
        uint32_t lpGetScoreType() const override { return scoreType; }
        void DeactivateBoss() override { ++bossDeactivations; }
        bool UpdatesMissionStructure() const override { return structureReady; }
    };

    void SetUp() override;
    void TearDown() override;
    // A race of `gameType` with `humans` people, placed and ready to finish.
    void Ready(uint32_t gameType, uint32_t humans = 0);
    void Tick();
    bool Posted(const char* message) const;

    static std::vector<uint32_t> s_posts;
    Progress progress;
    Net net;
    Items items;
    Mission mission;
};
