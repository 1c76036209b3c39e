#pragma once

// The player's presence on the online service's profile; this console's
// service has none, so there is nothing to update.
class ProfilePresence {
public:
    void Update() {}
};
