#pragma once

#include <cstdint>

#include "framework/StateID.h"
#include "vehicle/RacerBody.h"

class Circuit;
class GhostData;
class MessageReceiver;
class Racer;
class RacerSetup;

// What the race handler asks of the race manager and of its racers. The
// handler keeps racers only as handles: every question about one goes
// through here, so the handler never depends on what a racer is made of.
// The race manager implements this and installs it for as long as it
// exists; without it there is no race manager: no racers, no circuit, and
// control-state changes reach nobody.
class RaceHandlerServices {
public:
    virtual ~RaceHandlerServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceHandlerServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceHandlerServices* services);

    // --- the race manager ----------------------------------------------------
    // Racer `id` (0 to 7), null when there is none.
    virtual Racer* GetRacer(uint32_t id);
    // Switches racer `racer`'s controls, or every racer's for -1.
    virtual void ChangeControlState(RacerBody::RacerControlsState_t state, int32_t racer);
    // Human racers the race was set up with.
    virtual uint32_t GetNumHumanRacers() const;
    virtual bool IsCarViewerActive() const;
    virtual void SetDisableCommentary(bool disable);
    // The race's circuit, null before one is added.
    virtual const Circuit* GetCircuit() const;

    // --- a racer ---------------------------------------------------------------
    // Distance along the track, wrapping each lap, and the one kept from the
    // previous step.
    virtual float GetTrackDist(const Racer& racer) const;
    virtual float GetLastTrackDist(const Racer& racer) const;
    virtual void SetLastTrackDist(Racer& racer, float distance);
    // Where the racer's messages go; null when it takes none.
    virtual MessageReceiver* GetMessageReceiver(Racer& racer);
    // Driven by a local player; by another console.
    virtual bool IsControlType_Human(const Racer& racer) const;
    virtual bool IsControlType_Remote(const Racer& racer) const;
    virtual bool IsGhostCar(const Racer& racer) const;
    // Its controller is the pad of the master player.
    virtual bool IsOnMasterController(const Racer& racer) const;
    // Its ghost recorder and player; null without one.
    virtual GhostData* GetGhostData(Racer& racer);
    // A remote racer's results have arrived from its console.
    virtual bool HasReceivedRaceResults(const Racer& racer) const;
    // The host's agreed results of an online race have arrived for it.
    virtual bool HasReceivedArbitratedRaceResults(const Racer& racer) const;
    // The top state of its controller; STATE_Undefined without one.
    virtual StateID GetControlStateID(const Racer& racer) const;
    // Clears its controller's HUD markers (nothing without a controller).
    virtual void ResetHudMarkerArray(Racer& racer);
    virtual const RacerSetup* GetRacerSetup(const Racer& racer) const;
    // When racing begins: where its gadget attaches (nothing without a
    // vehicle). When it ends: its controller stops rumbling.
    virtual void CalculateGadgetAttachmentPoint(Racer& racer);
    virtual void ResetRumble(Racer& racer);
};
