#pragma once

// Hands the online match the avatars it exchanges: a local player's store
// data to send, and the network databases that keep other consoles'.
void InstallMiiNetAvatars();
