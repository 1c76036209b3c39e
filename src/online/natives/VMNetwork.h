#pragma once

// The Network native group: the front-end scripts' whole view of online
// play, over the network manager's match, search, sign-in and events.
void InstallNetworkNatives();
