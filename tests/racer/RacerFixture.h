#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../framework/GameTimeScope.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerGameServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

// A controller the test sets: its control type and kinds, the state it
// reports, and how often the racer ran it.
class TestControl : public RacerControlBase {
public:
    void SetStartingState(StateID id) override
    {
        startingState = id;
        m_eControlType = startType;
    }
    void OnUpdate() override
    {
        ++updates;
        RacerControlBase::OnUpdate();
    }
    StateID GetCurrentStateID() const override { return state; }
    void OnMsg(Message* message) override { heard.push_back(message->m_eType); }
    bool IsMotionControlled() const override { return motion; }
    bool SetProfileHandling(uint32_t hash) override
    {
        handling = hash;
        return hash == knownHandling;
    }

    // The type SetStartingState gives, as the controller's own table would.
    static inline ControlType_t startType = kControlType_Ai;
    static RacerControlBase* Create() { return new TestControl; }

    StateID startingState = STATE_Undefined;
    StateID state = STATE_Undefined;
    bool motion = false;
    int updates = 0;
    std::vector<MsgID> heard; // the messages the racer passed on
    uint32_t handling = 0;
    uint32_t knownHandling = 0;
};

// A special-move manager that counts the racer's calls and takes the phase
// the test gives it.
class CountingRevenge : public RevengeManagerBase {
public:
    void CreateRevenge() override { ++created; }
    void Reset() override { ++resets; }
    void PrepareForRevenge() override { ++prepared; }
    void OnMsg(Message* message) override { heard.push_back(message->m_eType); }
    void CancelRevenge() override { ++cancelled; }
    static RevengeManagerBase* Create(Racer*) { return new CountingRevenge; }
    static CountingRevenge& Of(Racer& racer) { return static_cast<CountingRevenge&>(*racer.m_pRevengeManager); }

    int created = 0;
    int resets = 0;
    int prepared = 0;
    int cancelled = 0;
    std::vector<MsgID> heard;
};

// A racer set-up made in code: the default tuning with wheels of 0.28 m
// and the sample disc's hull.
inline RacerSetup* MakeTestSetup(const char* name)
{
    auto* setup = new RacerSetup(Hash(name));
    setup->SetName(name);
    for (KoFloatInVec& radius : setup->m_VehicleParams.fWheelRadius)
        radius = 0.28f;
    EmCollisionObjSetup* hull = setup->AddEmCollisionObjSetup(Racer::kHullObjectHash);
    hull->m_uPhysObjectType = 0x2;
    hull->m_uPhysCollideTypesFlag = 0x803;
    hull->m_uPhysResponseTypesFlag = 0x803;
    hull->AddEmCollisionShapeSetup(eBOX_TYPE)->m_vExtents = KoVector3(0.5f, 0.15f, 0.9f);
    return setup;
}

// Racers on a set-up made in code, in a collision world of their own, with
// the message bus running, the racer layer's answers to the track and the
// collision world installed and the test's controller made for each racer.
class RacerTest : public CollisionTest {
protected:
    RacerTest()
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        MessageManager::Init();
        g_pCollisionWorld = &m_world;
        InstallRacerGameServices();
        RacerControlBase::SetCreator(TestControl::Create);
        TestControl::startType = kControlType_Ai;
        setup = MakeTestSetup("blaze");
    }
    ~RacerTest() override
    {
        m_racers.clear();
        delete setup;
        RacerControlBase::SetCreator(nullptr);
        RemoveRacerGameServices();
        g_pCollisionWorld = nullptr;
        MessageManager::Shutdown();
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // A racer with id `id` set up on `raceSetup` (the test's by default) at
    // the origin; active unless told otherwise.
    Racer& Make(uint32_t id = 0, RacerSetup* raceSetup = nullptr, bool activate = true)
    {
        auto* racer = new Racer;
        m_racers.emplace_back(racer);
        racer->m_uRacerID = id;
        racer->Configure(raceSetup != nullptr ? raceSetup : setup, STATE_Control_StartingGridAI, 0xFFFFFFFFu, id,
                         STATE_Control_AIRacing, 0);
        racer->Setup(false);
        if (activate)
            racer->m_eState = RacerBody::kRacer_Active;
        return *racer;
    }
    static TestControl& Control(Racer& racer) { return static_cast<TestControl&>(*racer.m_pControl); }

    // The messages of kind `id` queued for `to`.
    static int Queued(MsgID id, const MessageReceiver* to)
    {
        int n = 0;
        for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
            n += m->m_eType == id && m->m_pTo == to;
        return n;
    }

    GameTimeScope m_time;
    EmCollisionWorld m_world;
    RacerSetup* setup = nullptr;
    std::vector<std::unique_ptr<Racer>> m_racers;

private:
    uint32_t m_savedTTY = 0;
};
