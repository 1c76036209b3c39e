#pragma once

class Mission;
class MissionRule;

// Car soccer: a goal scores its value for the racer last on the ball.
void CarSoccer_Mission_Startup(Mission* mission, MissionRule* rule);
void CarSoccer_Mission_Runtime(Mission* mission, MissionRule* rule);
