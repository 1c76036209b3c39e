#pragma once

class Mission;
class MissionRule;

// Demolition: every collision damages the colliding racer (at most about
// once a second); a racer whose average damage reaches 100 is out.
void DestuctionDerby_Mission_Startup(Mission* mission, MissionRule* rule);
void DestuctionDerby_Mission_Runtime(Mission* mission, MissionRule* rule);
