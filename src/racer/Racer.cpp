/*
 * Builds and destroys a racer, stores its set-up and grid pose, and controls which inputs its
 * controller lets through. Configure should come before SetStartingPos, which reads the wheel
 * radius from the stored set-up. SetControlState keeps the last real state apart from the
 * controller's gate bits, so that a pause can clear the bits and an unpause can rebuild them.
 */
#include "racer/Racer.h"

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/DebugChannels.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

bool Racer::ms_bJumpAssistEnabled = true;
bool Racer::ms_bRevengeDebugRender = false;
bool Racer::g_bShowSkeleton = false;
bool Racer::g_bShowAnimList = false;

Racer::Racer()
    : m_pRevengeManager(RevengeManagerBase::Create(this)),
      m_uDefaultLightGroupNameHash(Hash("none")),
      m_uRevengeLightGroupNameHash(Hash("none")),
      m_pStabilisationData(new RacerStabilisationData)
{
    // Made by the race services, so the destructor hands it back to them instead of deleting it.
    m_pGhostData = RacerRaceServices::Get().CreateGhostData();
    ClearGadgets(false);
    ClearRevengeButtonBashHUD(false);
    DebugTTYPrint(tty::kGame, "Racer size = %i from = %i & %i \n", static_cast<int>(sizeof(Racer)),
                  static_cast<int>(sizeof(CollidableBody)), static_cast<int>(sizeof(MessageReceiver)));
    DebugTTYPrint(tty::kGame, "Racer setup = %i\n", static_cast<int>(sizeof(RacerSetup)));
    DebugTTYPrint(tty::kGame, "Vehicle size = %i\n", static_cast<int>(sizeof(Vehicle)));
}

Racer::~Racer()
{
    // Runs first, while the parts released below still exist.
    Cleanup(false);
    RacerRaceServices::Get().DeleteGhostData(m_pGhostData);
    delete m_pStabilisationData;
    delete m_pRevengeManager;
}

RacerSetup* Racer::GetRacerSetup() const
{
    // Only a racer's set-up is ever stored here (Configure takes nothing else).
    return static_cast<RacerSetup*>(m_pSetupObject);
}

void Racer::Configure(RacerSetup* setup, StateID startState, uint32_t controller, uint32_t playerIdForDisplay,
                      StateID startRacingState, uint32_t)
{
    m_pSetupObject = setup;
    m_idStartingState = startState;
    m_idStartRacingState = startRacingState;
    m_PlayerIDForDisplay = playerIdForDisplay;
    if (controller != 0xFFFFFFFFu)
        m_uControllerNumber = controller;
}

void Racer::SetStartingPos(const KoVector3& position, const KoQuaternion& rotation)
{
    m_vStartingPosition = position;
    m_qStartingRotation = rotation;
    // The lift follows the slot's own up axis, so it also suits a banked grid: a radius of 0.3 on
    // level ground adds 0.3 to the height. Without a set-up the pose is stored unraised.
    if (const RacerSetup* setup = GetRacerSetup(); setup != nullptr) {
        const KoVector3 up = rotation.GetAsMatrix().GetRowY().AsKoVector3();
        m_vStartingPosition += up * setup->m_VehicleParams.fWheelRadius[0];
    }
}

void Racer::SetControlState(RacerControlsState_t state)
{
    // The state is not remembered either, so a later unpause cannot bring it back.
    if (m_pControl == nullptr)
        return;
    uint32_t& word = m_pControl->m_ControlData.m_ControlState;
    // Returns without touching m_CurrentControlsState, which is what an unpause goes back to.
    if (state == kControls_Pause) {
        word &= ~kControlGateMask;
        return;
    }
    // The stored state is then applied in full, engine call included: unpausing during a race
    // calls RaceStarted again.
    if (state == kControls_Unpause)
        state = m_CurrentControlsState;
    BKTCarEngine* engine = GetVehicleEngine();
    // Kept by the disabled state and by any state without a case of its own.
    uint32_t gates = ControlData::kAllowAccelerator;
    switch (state) {
    case kControls_Disabled:
        if (engine != nullptr)
            engine->ControlsDisabled();
        break;
    case kControls_Countdown:
        // The full gate mask 0x5E without bit 0x10.
        gates = 0x4E;
        if (engine != nullptr)
            engine->EnableEngineRevving();
        break;
    case kControls_Race:
        gates = kControlGateMask;
        if (engine != nullptr)
            engine->RaceStarted();
        if (m_pReactionsComponent != nullptr)
            m_pReactionsComponent->SetReactionsAllowed();
        break;
    default:
        break;
    }
    // Only gate bits change: a word of 0x81 becomes 0xDF in a race and returns to 0x81 on a pause.
    word = (word & ~kControlGateMask) | gates;
    m_CurrentControlsState = state;
}

void Racer::OnStartHud()
{
    if (m_pTargetMan != nullptr)
        RacerItemServices::Get().InitTargetManager(*m_pTargetMan, *this);
}

void Racer::SetCollisionObjectActive(uint32_t nameHash, bool active) { SetEmCollisionObjectActiveFlag(nameHash, active); }

bool Racer::ShouldMoveCOM(KoVector3* point) const
{
    *point = KoVector3(0.0f, 0.0f, 0.0f);
    // True for every racer, with the point set to zero.
    return true;
}
