#pragma once

#include "scripthost/core/NativeArgs.h"

class CollidableBody;

// The CollidableBody natives (group 11): scripts query and command a body
// (a racer, an item, the circuit or any collidable body) by an info or
// action hash, switch a body's update-logic script call, and open or close
// its doors. A handle of another kind, or a null one, does nothing.
void InstallCollidableBodyNatives();

// Whether this machine takes part in a networked race without hosting it:
// such a machine leaves door events to the host. The online layer sets it;
// unset, the machine is not a network client.
using NetworkClientQuery = bool (*)();
void SetDoorEventNetworkClientQuery(NetworkClientQuery query);

namespace VM {
// The body behind handle argument i of any of the kinds that wrap one (a
// body, a racer, an item or the circuit); null for a null handle, a missing
// argument, a handle of another kind or a body since destroyed.
CollidableBody* ArgBody(const Args* args, int i);
} // namespace VM
