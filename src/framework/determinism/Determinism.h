#pragma once

#include <cstdint>

// The kinds of the gameplay events that must come out the same on every
// console of an online race, and the answers of the event managers.
namespace Determinism {

// Sent on the wire in 5 bits (0-31); the outcome marker never travels.
enum EventType : int32_t {
    EVENT_TURN_OUTCOME = -1, // the end-of-turn outcome of a manager
    EVENT_ITEM_PICKUP = 0,
    EVENT_RACER_ACTIVATE_ITEM = 1,
    EVENT_RACER_ACTIVATE_BAD_ITEM = 2,
    EVENT_RACEROWNEDITEM_ACTIVATE_ITEM = 3,
    EVENT_ITEM_ACTIVATE_ITEM = 4,
    EVENT_COLLIDED = 5,
    EVENT_ACTIVATE_TRIGGER = 6,
    EVENT_TRANSFER_TICKING_BOMB = 7,
    EVENT_OPEN_DOOR = 8,
    EVENT_CLOSE_DOOR = 9,
    EVENT_ITEM_CHANGE_TARGET_RACER = 10,
    EVENT_ITEM_CHANGE_TARGET_ITEM = 11,
    EVENT_CHANGE_NAV_LINE = 12,
    EVENT_RACER_ACTION_FLIP_OUT = 13,
    EVENT_RACER_ACTION_SPIN_OUT = 14,
    EVENT_RACER_ACTION_RESPOT = 15,
    EVENT_RACER_FINISHED = 16,
    EVENT_ARBITRATE_RESULTS = 17,
    EVENT_DEFAULT = 18,
    EVENT_TYPE_MAX = 19,
};

// What a delivery to the receive callback means.
enum EventCallbackType : int32_t {
    EVENT_CALLBACK_SYNCHRONISING = 0, // just sent or received; may be shown provisionally
    EVENT_CALLBACK_SYNCHRONISED = 1,  // final, in the same order on every console
    EVENT_TURN_OUTCOME_CALLBACK = 2,  // the turn's outcome
};

// The result of a manager's per-step update.
enum EventsStateType : int32_t {
    EVENTS_SYNCHRONISED = 0, // the simulation may advance
    EVENTS_PAUSED = 1,       // objects that need events hold still
};

} // namespace Determinism
