#pragma once

#include <string>
#include <vector>

#include "../items/ItemHarbour.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "resources/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "specialmoves/Revenge_Base.h"

// A move that records which of its slots ran, and whose beginning and
// ending can be held back.
class ProbeMove : public Revenge_Base {
public:
    bool RestrictBegin() override { return holdBegin; }
    bool RestrictEnding() override { return holdEnding; }
    void OnBeginCutscene() override
    {
        calls.push_back("OnBeginCutscene");
        Revenge_Base::OnBeginCutscene();
    }
    void OnBeginRevenge() override
    {
        calls.push_back("OnBeginRevenge");
        Revenge_Base::OnBeginRevenge();
    }
    void UpdateRevenge(const KoFloatInVec&) override { ++activeSteps; }
    void OnEndRevenge() override
    {
        calls.push_back("OnEndRevenge");
        Revenge_Base::OnEndRevenge();
    }
    void OnBeginEnding() override { calls.push_back("OnBeginEnding"); }
    void OnEndEnding() override
    {
        calls.push_back("OnEndEnding");
        Revenge_Base::OnEndEnding();
    }

    bool holdBegin = false;
    bool holdEnding = false;
    int activeSteps = 0;
    std::vector<std::string> calls;
};

// The harbour race of the item tests, its racers made with special-move
// managers as start-up makes them (the creator is set before the race
// manager makes its racers). Blaze (even ids) has the super-form boost,
// Marla (odd ids) the avatar rails.
class SpecialMoveHarbour : public ItemHarbour {
protected:
    void SetUp() override
    {
        InstallRevengeManagerCreator();
        ItemHarbour::SetUp();
    }
    void TearDown() override
    {
        ItemHarbour::TearDown();
        RemoveRevengeManagerCreator();
    }

    Racer& RacerOf(uint32_t id) { return *manager->GetRacer(id); }
    RevengeManager& ManagerOf(uint32_t id) { return static_cast<RevengeManager&>(*RacerOf(id).m_pRevengeManager); }
    RevengeParams& ParamsOf(uint32_t id) { return RacerOf(id).GetRacerSetup()->m_RevengeParams; }

    // Racer `id`'s move replaced by a probe, made for the racer.
    ProbeMove& Probe(uint32_t id)
    {
        RevengeManager& moves = ManagerOf(id);
        delete moves.m_pRevenge;
        auto* probe = new ProbeMove();
        moves.m_pRevenge = probe;
        probe->Create(&RacerOf(id));
        return *probe;
    }

    // Racer `id` fires its move and it begins on the next update.
    void Begin(uint32_t id)
    {
        ManagerOf(id).PrepareForRevenge();
        ManagerOf(id).Update();
    }
};
