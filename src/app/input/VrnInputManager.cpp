/*
 * Runs the set of controllers as one unit and decides which input channel is live. Each logic step
 * Update refreshes a controller's states, plays its rumble envelopes and then checks the
 * inactivity time-out, which therefore sees the states of the same step. ControlInputFilter picks
 * the channel from the claims and stores it in the static VrnController::ms_eChannel, which the
 * controllers consult when they update. Rumble is started, stopped and scaled by editing the motor
 * records inside a controller; the device itself is driven only from Update. Empty controller
 * slots are null and are skipped.
 */
#include "app/input/VrnInputManager.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

bool VrnInputManager::ms_fMasterCheckedRecently = false;

namespace {

// Logic steps per second of the game clock.
constexpr int32_t kStepsPerSecond = 50;
// Ten minutes without a touch.
constexpr int32_t kDefaultTimeoutSteps = 30000;

// Inputs that count as activity for the inactivity time-out: shoulders, pads
// and stick axes, the stick buttons, the pad directions, reset and start, and
// the four face buttons. Tilt and acceleration do not: a remote lying on the
// table is not someone playing.
constexpr eVirtualInputs kActivityInputs[] = {
    EVI_LeftShoulderTop, EVI_LeftShoulderBottom, EVI_RightShoulderTop, EVI_RightShoulderBottom,
    EVI_LeftPadX,        EVI_LeftPadY,           EVI_RightPadX,        EVI_RightPadY,
    EVI_LeftStickX,      EVI_LeftStickY,         EVI_RightStickX,      EVI_RightStickY,
    EVI_ButtonLeftStick, EVI_ButtonRightStick,   EVI_PadUp,            EVI_PadDown,
    EVI_PadLeft,         EVI_PadRight,           EVI_ButtonReset,      EVI_ButtonStart,
    EVI_ButtonTop,       EVI_ButtonBottom,       EVI_ButtonLeft,       EVI_ButtonRight,
};

// A value-initialised motor has a null m_pASDR, which is what marks it as idle.
void ClearMotor(RumbleMotor& motor) { motor = RumbleMotor{}; }

// Advances `motor` one step and returns its level. The count has already been
// advanced; reaching the end of the sustain may loop back to the attack's end.
float GetVibration(RumbleMotor& motor, const RumbleASDR& asdr)
{
    const uint32_t a = asdr.m_uAttack;
    const uint32_t s = asdr.m_uSustain;
    const uint32_t d = asdr.m_uDecay;
    const uint32_t t = motor.m_uVibrationCount;
    float level = 0.0f;
    bool finished = false;
    // Attack: the level climbs in equal parts. With an attack of 4 the first step has t = 1 and
    // gives 0.25, and t = 4 gives 1.
    if (t <= a) {
        level = a == 0 ? 1.0f : static_cast<float>(t) / static_cast<float>(a);
    } else if (t - a <= s) {
        level = 1.0f;
        // The loop count is the number of times the sustain plays, not the number of repeats: 2
        // drops to 1 and jumps back once, then 1 drops to 0 and the decay follows. A count of 0
        // also plays it once. Jumping back to the attack's end means the attack is not heard
        // again.
        if (t - a == s && motor.m_uLoopCount != 0) {
            if (motor.m_uLoopCount == kRumbleLoopForever) {
                motor.m_uVibrationCount = a;
            } else if (--motor.m_uLoopCount != 0) {
                motor.m_uVibrationCount = a;
            }
        }
    } else if (t - a - s <= d) {
        // Decay mirrors the attack: with a decay of 4 the steps give 0.75, 0.5, 0.25 and 0, and
        // the step after that finishes the envelope.
        level = d == 0 ? 0.0f : 1.0f - static_cast<float>(t - a - s) / static_cast<float>(d);
    } else {
        finished = true;
    }
    // Worked out before the motor is cleared, because clearing also wipes m_fPower.
    const float result = level * asdr.m_fVolume * motor.m_fPower;
    if (finished)
        ClearMotor(motor);
    return result;
}

} // namespace

// Zero or a negative time selects the default; 120 seconds become 6000 steps. The base channel is
// claimed straight away, so input has somewhere to go before any other code claims a channel.
VrnInputManager::VrnInputManager(int32_t autoTimeoutSeconds)
    : m_iTimeoutDuration(autoTimeoutSeconds > 0 ? kStepsPerSecond * autoTimeoutSeconds : kDefaultTimeoutSteps)
{
    ControlInputFilter(eIChan_Base, true);
}

VrnInputManager::~VrnInputManager() { DeleteControllers(); }

void VrnInputManager::Terminate()
{
    bInitialised = false;
    m_bPauseVibration = false;
    DeleteControllers();
}

void VrnInputManager::DeleteControllers()
{
    // Has to come before the deletes, as it writes to the motor records inside the controllers.
    ResetVibration();
    for (VrnController*& controller : pControllers) {
        delete controller;
        // Nulling the slot lets this run again, as it does when the destructor follows Terminate,
        // without deleting a controller twice.
        controller = nullptr;
    }
}

bool VrnInputManager::IsMotionControlled(int32_t controller)
{
    VrnController* c = Controller(controller);
    return c != nullptr && c->IsMotionControlled();
}

void VrnInputManager::Update(uint32_t step, uint32_t frame)
{
    for (int32_t i = 0; i < MaxControllers; ++i) {
        VrnController* controller = Controller(i);
        if (controller == nullptr)
            continue;
        controller->Update(step, frame);
        UpdateRumble(*controller);
    }
    UpdateTimeout();
}

void VrnInputManager::UpdateRumble(VrnController& controller)
{
    // Paused envelopes do not advance: the motors are held at zero and each envelope resumes from
    // the step it had reached.
    if (m_bPauseVibration) {
        controller.SetRumble(0.0f, EVI_RumbleA);
        controller.SetRumble(0.0f, EVI_RumbleB);
        return;
    }
    // Envelopes in different slots do not add up: each motor kind plays the
    // strongest of them.
    float small = 0.0f;
    float large = 0.0f;
    auto play = [](RumbleMotor& motor, float& strongest) {
        if (motor.m_pASDR == nullptr)
            return;
        // Counted before the level is read, so the first step played is 1; GetVibration relies on
        // this when it sets the count back for a loop.
        ++motor.m_uVibrationCount;
        // The maximum is taken per motor kind: two slots at 0.5 and 0.8 drive the motor at 0.8,
        // not 1.3.
        strongest = std::max(strongest, GetVibration(motor, *motor.m_pASDR));
    };
    for (RumbleAnim& anim : controller.m_RumbleAnims) {
        play(anim.m_pLargeMotor, large);
        play(anim.m_pSmallMotor, small);
    }
    controller.SetRumble(small, EVI_RumbleA);
    controller.SetRumble(large, EVI_RumbleB);
}

void VrnInputManager::UpdateTimeout()
{
    if (!m_bControllerTimeoutEnabled)
        return;
    // Counted up first and set back to zero by the first held input found, so one active
    // controller keeps the time-out away for all of them.
    ++m_iControllerTimeout;
    for (int32_t i = 0; i < MaxControllers; ++i) {
        const VrnController* controller = Controller(i);
        if (controller == nullptr)
            continue;
        for (eVirtualInputs vi : kActivityInputs) {
            if (controller->IsHeld(vi, eIChan_Base)) {
                m_iControllerTimeout = 0;
                return;
            }
        }
    }
}

void VrnInputManager::PerFrameUpdate()
{
    for (int32_t i = 0; i < MaxControllers; ++i) {
        if (VrnController* controller = Controller(i))
            controller->PerFrameUpdate();
    }
}

void VrnInputManager::UnpressButton(eVirtualInputs vi, bool releaseEdge)
{
    for (int32_t i = 0; i < MaxControllers; ++i) {
        if (VrnController* controller = Controller(i))
            controller->UnpressButton(vi, releaseEdge);
    }
}

void VrnInputManager::ControlInputFilter(int32_t channel, bool claim)
{
    if (channel < 0 || channel >= eIChan_Total)
        return;
    const uint8_t bit = static_cast<uint8_t>(1u << channel);
    // Each channel has one claim bit, not a counter: claiming twice still takes a single release.
    m_yInputFilter = claim ? (m_yInputFilter | bit) : (m_yInputFilter & ~bit);

    int32_t current = eIChan_Total;
    // The highest claimed channel wins. Claims on base and dialogue (bits 0 and 1) give dialogue;
    // dropping dialogue gives base again, and with no claims left the result stays eIChan_Total.
    for (int32_t c = eIChan_Total - 1; c >= 0; --c) {
        if ((m_yInputFilter & (1u << c)) != 0) {
            current = c;
            break;
        }
    }
    // A claim below the current channel changes nothing yet, so held buttons are not let go of.
    if (current == VrnController::ms_eChannel)
        return;

    // Turns the master placeholder into a real controller index, but only once a master has been
    // selected.
    auto resolve = [this](int32_t focus) {
        return focus == kFocusMaster && m_bMasterControllerSelected ? m_iMasterController : focus;
    };
    // Read before ms_eChannel changes, since it needs the outgoing channel. Index 3, eIChan_Total,
    // is used when no channel was live, so the focus table needs an entry for it.
    const int32_t oldFocus = resolve(m_nChannelFocus[std::clamp(VrnController::ms_eChannel, 0, 3)]);
    const int32_t newFocus = resolve(m_nChannelFocus[current]);
    VrnController::ms_eChannel = current;
    // The controllers that had or get the focus let go of everything, so a
    // button held into a dialogue does not act on it.
    for (int32_t i = 0; i < MaxControllers; ++i) {
        VrnController* controller = Controller(i);
        if (controller == nullptr)
            continue;
        // Done for every controller, focused or not, and after ms_eChannel is set, because
        // RepointPhysTab chooses the buffer from it: the per-frame one for the error box, the
        // logic one otherwise.
        controller->RepointPhysTab();
        if (i == newFocus || i == oldFocus || newFocus == kFocusAll || oldFocus == kFocusAll)
            controller->UnpressButtons(true);
    }
}

int32_t VrnInputManager::GetNumPhysicalControllers() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < MaxControllers; ++i) {
        const VrnController* controller = Controller(i);
        if (controller != nullptr && controller->bConnected)
            ++count;
    }
    return count;
}

int32_t VrnInputManager::IsPressedOnceAnyController(eVirtualInputs vi, int32_t channel) const
{
    // The lowest index wins when several controllers match. Controller 0 is a valid answer, so
    // callers have to compare with -1 and not test for zero.
    for (int32_t i = 0; i < MaxControllers; ++i) {
        const VrnController* controller = Controller(i);
        if (controller != nullptr && controller->IsPressedOnce(vi, channel))
            return i;
    }
    return -1;
}

int32_t VrnInputManager::IsHeldAnyController(eVirtualInputs vi, int32_t channel) const
{
    for (int32_t i = 0; i < MaxControllers; ++i) {
        const VrnController* controller = Controller(i);
        if (controller != nullptr && controller->IsHeld(vi, channel))
            return i;
    }
    return -1;
}

VrnController* VrnInputManager::Master() { return Controller(m_iMasterController); }

bool VrnInputManager::IsMasterPressedOnce(eVirtualInputs vi, int32_t channel)
{
    // Set before the master is looked up: it records that accept was asked about, whatever the
    // answer and even without a master.
    if (vi == EVI_ButtonAccept || vi == EVI_ButtonBottom)
        ms_fMasterCheckedRecently = true;
    const VrnController* master = Master();
    return master != nullptr && master->IsPressedOnce(vi, channel);
}

bool VrnInputManager::IsMasterHeld(eVirtualInputs vi, int32_t channel)
{
    if (vi == EVI_ButtonAccept || vi == EVI_ButtonBottom)
        ms_fMasterCheckedRecently = true;
    const VrnController* master = Master();
    return master != nullptr && master->IsHeld(vi, channel);
}

void VrnInputManager::StartVibration(int32_t controller, int32_t rumbleSlot, const RumbleASDR* small,
                                     const RumbleASDR* large, float power)
{
    VrnController* c = Controller(controller);
    if (c == nullptr || rumbleSlot < 0 || rumbleSlot >= kRumbleSlots)
        return;
    RumbleAnim& anim = c->m_RumbleAnims[rumbleSlot];
    const float capped = std::min(power, 1.0f);
    // A null envelope leaves that motor as it is, so one motor can be started without cutting off
    // the other. The loop count is copied because playing counts it down, while the envelope is
    // only pointed to and has to outlive the playback.
    for (auto [asdr, motor] : {std::pair{small, &anim.m_pSmallMotor}, std::pair{large, &anim.m_pLargeMotor}}) {
        if (asdr != nullptr)
            *motor = RumbleMotor{asdr, 0, asdr->m_uLoopCount, capped};
    }
}

void VrnInputManager::StopVibration(int32_t controller, int32_t rumbleSlot, bool letFinish)
{
    VrnController* c = Controller(controller);
    // One more than the highest slot is let through here on purpose: kAllRumbleSlots is accepted
    // and widened to the full range below.
    if (c == nullptr || rumbleSlot < 0 || rumbleSlot > kAllRumbleSlots)
        return;
    const int32_t first = rumbleSlot == kAllRumbleSlots ? 0 : rumbleSlot;
    const int32_t last = rumbleSlot == kAllRumbleSlots ? kRumbleSlots - 1 : rumbleSlot;
    for (int32_t slot = first; slot <= last; ++slot) {
        RumbleAnim& anim = c->m_RumbleAnims[slot];
        for (RumbleMotor* motor : {&anim.m_pSmallMotor, &anim.m_pLargeMotor}) {
            if (motor->m_pASDR == nullptr)
                continue;
            // Moves the motor to the end of its sustain. The next step counts one past it, which
            // skips the loop test, so even an endless envelope goes into its decay.
            if (letFinish)
                motor->m_uVibrationCount = motor->m_pASDR->m_uAttack + motor->m_pASDR->m_uSustain;
            else
                ClearMotor(*motor);
        }
    }
}

void VrnInputManager::SetVibrationVolume(int32_t controller, int32_t rumbleSlot, float power)
{
    VrnController* c = Controller(controller);
    if (c == nullptr || rumbleSlot < 0 || rumbleSlot >= kRumbleSlots)
        return;
    RumbleAnim& anim = c->m_RumbleAnims[rumbleSlot];
    for (RumbleMotor* motor : {&anim.m_pSmallMotor, &anim.m_pLargeMotor}) {
        // Idle motors are skipped; StartVibration gives them a power of their own when they next
        // play.
        if (motor->m_pASDR != nullptr)
            motor->m_fPower = power;
    }
}

void VrnInputManager::ResetVibration()
{
    for (VrnController* controller : pControllers) {
        if (controller == nullptr)
            continue;
        for (RumbleAnim& anim : controller->m_RumbleAnims)
            anim = RumbleAnim{};
    }
}

void VrnInputManager::SetControllerTimeoutEnabled(bool on)
{
    // Switching on a time-out that is already on keeps its count, so repeated calls cannot hold it
    // off. Any other call starts again from zero.
    if (on != m_bControllerTimeoutEnabled || !on)
        m_iControllerTimeout = 0;
    m_bControllerTimeoutEnabled = on;
}

bool VrnInputManager::IsControllerTimedOut() const
{
    // Strictly greater: with the default of 30000, the 30001st idle step is the first to report a
    // time-out.
    return m_bControllerTimeoutEnabled && m_iControllerTimeout > m_iTimeoutDuration;
}
