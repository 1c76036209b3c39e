/*
 * Defines the identifiers of the message bus from a single row list, so that an identifier, its
 * name and its record class cannot drift apart. The list is a macro that takes another macro and
 * applies it to each row: the enum below uses it to number the messages, and MessageManager.cpp
 * uses it again to build a table indexed by those numbers. A row's position is therefore its
 * value, and the assertions at the end stop the build when the numbering moves.
 */
#pragma once

#include <cstdint>

// Every message the bus carries, one row per message: the identifier
// MSG_<name>, its display name "MSG_<name>", and the record class it is sent
// in. Rows whose class adds a field to Message take their records from the
// bus's large pool. Values are fixed: rows are never reordered.
#define KART_MSG_IDS(X)                                           \
    X(RACE_COUNTDOWN_3, Message)                                  \
    X(RACE_COUNTDOWN_2, Message)                                  \
    X(RACE_COUNTDOWN_1, Message)                                  \
    X(RACE_COUNTDOWN_GO, Message)                                 \
    X(SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, Message)             \
    X(SWITCH_NETWORK_TO_LOCAL_AI_CONTROL, Message)                \
    X(SWITCH_AI_CONTROL_TO_NETWORK, Message)                      \
    X(SWITCH_NETWORK_TO_AI_PLAYER_LEFT, Message)                  \
    X(RACE_LAP_COMPLETED, Message)                                \
    X(RACE_COMPLETED, Message)                                    \
    X(RACE_ELIMINATED, Message)                                   \
    X(RACE_TIMEUP, Message)                                       \
    X(RACE_FAILED, Message)                                       \
    X(RACE_PODIUM, Message)                                       \
    X(RACER_PARKED, Message)                                      \
    X(RETURN_CONTROL, Message)                                    \
    X(LAP_COMPLETE, Message)                                      \
    X(DEBUG_FORCE_STOP, Message)                                  \
    X(RESPOT, Message)                                            \
    X(RESTART, Message)                                           \
    X(SWITCH_AUTOPILOT_ON, Message)                               \
    X(SWITCH_AUTOPILOT_OFF, Message)                              \
    X(SWITCH_AUTOPILOT_ONRAILS_ON, Message)                       \
    X(SWITCH_AUTOPILOT_ONRAILS_OFF, Message)                      \
    X(SWITCH_AUTOPILOT_ERRATIC_ON, Message)                       \
    X(SWITCH_AUTOPILOT_ERRATIC_OFF, Message)                      \
    X(SWITCH_ORBITOP_ON, Message)                                 \
    X(SWITCH_ORBITOP_OFF, Message)                                \
    X(RACER_COLLISION, Message_RacerCollision)                    \
    X(A_RACER_HAS_FINISHED, Message)                              \
    X(CROSSED_START_FINISH_LINE, Message)                         \
    X(HUMAN_TO_AI, Message)                                       \
    X(HUMAN_TO_FADEOUT_AI, Message)                               \
    X(AI_TO_HUMAN, Message)                                       \
    X(COLLISION_TRIGGER_LEFT, Message)                            \
    X(COLLISION_TRIGGER_RIGHT, Message)                           \
    X(COLLISION_TRIGGER_FORWARD, Message)                         \
    X(COLLISION_TRIGGER_BACK, Message)                            \
    X(HIT_SUCCESS, Message)                                       \
    X(HIT_BY_REVENGE, Message)                                    \
    X(RACER_GADGETUSED, Message)                                  \
    X(RACER_JUMP_ENCOUNTERED, Message_JumpEncountered)            \
    X(RESTART_PRESS_BUTTON, Message)                              \
    X(RESTART_RELEASE_BUTTON, Message)                            \
    X(TRACKEDGE_COLLISION, Message)                               \
    X(RACER_HIT_BY_SCREEN_FLIP, Message)                          \
    X(RACER_HIT_BY_RAINBOW, Message)                              \
    X(RACER_COLLISION_NORESPONSE, Message)                        \
    X(TRACKEDGE_COLLISION_NORESPONSE, Message)                    \
    X(CONTROLLER_DISCONNECTED, Message)                           \
    X(CONTROLLER_RECONNECTED, Message)                            \
    X(SET_ROLLING_START_VELOCITY, Message)                        \
    X(MISSIONOVER_INVISIBLE, Message)

// 32 bits wide; 0 and everything from MSG_MAX up are unknown to the bus.
enum MsgID : uint32_t {
    // Zero stays outside the row list, so the rows count from 1: RACE_COUNTDOWN_3 is 1 and
    // RACE_COUNTDOWN_GO is 4. The bus's class table opens with an empty entry to match.
    MSG_Undefined = 0,
// Uses only the name and drops the record class, so this header needs no declaration of the record
// types.
#define KART_MSG_ENUMERATOR(name, record) MSG_##name,
    // No row gives an explicit value, so each is one more than the row before it. A row inserted
    // in the middle would renumber all the rows after it.
    KART_MSG_IDS(KART_MSG_ENUMERATOR)
#undef KART_MSG_ENUMERATOR
    MSG_MAX // one past the last
};

// 53 rows plus the zero entry. Adding or removing a row fails here until the count is changed on
// purpose.
static_assert(MSG_MAX == 54);
// Fixed points inside the list: 29 and 42 are the two rows with their own record class. A row
// inserted above RESPOT would make it 20 and stop the build.
static_assert(MSG_RESPOT == 19 && MSG_RACER_COLLISION == 29 && MSG_RACER_JUMP_ENCOUNTERED == 42);
// Pins the last row. A row appended after it leaves this true and trips only the count above.
static_assert(MSG_MISSIONOVER_INVISIBLE == 53);
