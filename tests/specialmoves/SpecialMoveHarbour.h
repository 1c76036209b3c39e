#pragma once

#include <string>
#include <vector>

#include "../items/ItemHarbour.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTObjectFactory.h"
#include "racer/RacerControlBase.h"
#include "racer/RacerRenderComponent.h"
#include "racer/anim/AnimLogicParams.h"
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
        // The models go before the race unloads the trees they were made
        // from, and the racers' components (which only point at them)
        // before the models.
        for (uint32_t id = 0; id < kRacers; ++id) {
            delete RacerOf(id).m_pRenderComponent;
            RacerOf(id).m_pRenderComponent = nullptr;
        }
        models.Clear();
        ItemHarbour::TearDown();
        RemoveRevengeManagerCreator();
    }

    BKTObjectFactory models; // emptied in TearDown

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

    // Racer `id`'s move replaced by the move of set-up kind `kind`.
    template <class Move>
    Move& UseMove(uint32_t id, uint32_t kind)
    {
        RevengeManager& moves = ManagerOf(id);
        moves.m_pRevenge->Destroy();
        delete moves.m_pRevenge;
        Revenge_Base* move = RevengeManager::CreateMove(kind);
        EXPECT_NE(move, nullptr) << kind;
        moves.m_pRevenge = move;
        move->Create(&RacerOf(id));
        return static_cast<Move&>(*move);
    }

    // Racer `id` steered by the player with the stick at `lr`.
    ControlData& Player(uint32_t id, float lr = 0.0f)
    {
        RacerOf(id).m_pControl->m_eControlType = kControlType_Human;
        ControlData& data = RacerOf(id).m_pControl->m_ControlData;
        data.SetLeftRight(lr);
        return data;
    }

    // Messages of `type` queued for racer `to`.
    static int Queued(MsgID type, const Racer& to)
    {
        int n = 0;
        for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
            n += m->m_eType == type && m->m_pTo == static_cast<const MessageReceiver*>(&to) ? 1 : 0;
        return n;
    }

    // A contact of `type` from racer `from` (none: a contact without a
    // sender), as the collision code sends it.
    static Message_RacerCollision Contact(MsgID type, Racer* from)
    {
        Message_RacerCollision touch{};
        touch.m_eType = type;
        touch.m_pFrom = type == MSG_RACER_COLLISION_NORESPONSE && from != nullptr
                            ? static_cast<void*>(static_cast<CollidableBody*>(from))
                            : static_cast<void*>(from);
        touch.m_pHitByRacer = type == MSG_RACER_COLLISION ? from : nullptr;
        return touch;
    }

    // Racer `id` with its models (the factory's, for the test's life).
    RacerRenderComponent& WithModels(uint32_t id)
    {
        RacerOf(id).AutoCreateVehicleDynamicObject(&models);
        return *RacerOf(id).m_pRenderComponent;
    }

    // Racer `id`'s animation logic plays the special-move clip `anim`, as
    // its animation node reports after the move asked for it. The harbour's
    // racers are made without models: the first call gives the racer its
    // render component (no models, its set-up's animation graph).
    void Playing(uint32_t id, uint32_t anim)
    {
        RacerRenderComponent*& render = RacerOf(id).m_pRenderComponent;
        if (render == nullptr)
            render = new RacerRenderComponent(&RacerOf(id), nullptr);
        ASSERT_NE(render->GetAnimLogicParams(), nullptr);
        const_cast<AnimLogicUpdateParams*>(render->GetAnimLogicParams())->m_Params.SetAnimationId(anim);
    }

    // The racer's reaction back to none.
    static void Calm(Racer& racer)
    {
        racer.m_bLargeCollision = false;
        racer.m_eLargeCollision = RacerBody::kLargeCollUnknown;
        racer.m_fCollisionTimer = 0.0f;
        racer.m_uInvulnerabilityFlags = 0;
    }

    // Racer `id` fires its move and it begins on the next update.
    void Begin(uint32_t id)
    {
        ManagerOf(id).PrepareForRevenge();
        ManagerOf(id).Update();
    }
};
