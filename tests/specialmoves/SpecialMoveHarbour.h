#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../items/ItemHarbour.h"
#include "camera/effects/RacerEffectEvent.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTObjectFactory.h"
#include "race/handler/RaceHandler.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/anim/AnimLogicParams.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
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

// A racer effect event that only records whether it runs.
class ProbeEffect : public RacerEffectEvent {
public:
    ProbeEffect() : RacerEffectEvent(0) { m_bEnabled = true; }
    void Begin(bool) override { running = m_bEnabled; }
    void End() override { running = false; }
    bool HasActiveEffects() const override { return running; }

    bool running = false;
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
        for (auto& [racer, slot] : probeSlots)
            RacerOf(racer).m_effectEvents[slot] = nullptr;
        probeEffects.clear();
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
    std::vector<std::unique_ptr<ProbeEffect>> probeEffects;
    std::vector<std::pair<uint32_t, uint32_t>> probeSlots; // racer id, effect slot

    // Racer `id`'s effect event `slot` replaced by a probe (the racers of
    // the harbour have none).
    ProbeEffect& ProbeEffectOf(uint32_t id, uint32_t slot)
    {
        probeEffects.push_back(std::make_unique<ProbeEffect>());
        probeSlots.emplace_back(id, slot);
        RacerOf(id).m_effectEvents[slot] = probeEffects.back().get();
        return *probeEffects.back();
    }

    // Racer `id` moved to `place` of the running order, swapping with the
    // racer there.
    static void PutInPlace(uint32_t id, uint32_t place)
    {
        const uint32_t from = RaceHandler::GetCurrentPosition(id);
        auto* a = const_cast<RacePosition*>(RaceHandler::GetRacerInPosition(static_cast<int32_t>(from)));
        auto* b = const_cast<RacePosition*>(RaceHandler::GetRacerInPosition(static_cast<int32_t>(place)));
        std::swap(a->racer_id, b->racer_id);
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

    // Racer `id`'s special-move button pressed afresh, or let go.
    void PressAfresh(uint32_t id)
    {
        ControlData& data = RacerOf(id).m_pControl->m_ControlData;
        data.OnUpdate();
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
        data.PressButton(ControlData::BUTTON_FIRE);
    }
    void LetGo(uint32_t id)
    {
        ControlData& data = RacerOf(id).m_pControl->m_ControlData;
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
    }

    // Racer `id` fires its move with a cut-scene: the cut-scene clip starts
    // (the move's OnBeginCutscene) and ends, and the active phase begins.
    void BeginWithCutscene(uint32_t id)
    {
        ParamsOf(id).fRevengeCutsceneTime = 1.0f;
        Begin(id);
        ManagerOf(id).RevengeAnimationStateChanged(0, true);
        ManagerOf(id).RevengeAnimationStateChanged(0, false);
    }

    // Messages of `type` queued for `to` (a racer or its controller).
    static int Queued(MsgID type, const MessageReceiver& to)
    {
        int n = 0;
        for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
            n += m->m_eType == type && m->m_pTo == &to ? 1 : 0;
        return n;
    }

    // Every message queued for the racers and their controllers dropped.
    void ClearMessages()
    {
        for (uint32_t id = 0; id < kRacers; ++id) {
            MessageManager::DeleteMessagesFor(&RacerOf(id));
            MessageManager::DeleteMessagesFor(RacerOf(id).m_pControl);
        }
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
