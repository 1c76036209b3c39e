#pragma once

// The DynamicObject natives (group 16): animated scene objects made from
// loaded forests, their animations, visibility, loop callbacks into the
// script, and the current light group and camera.
void InstallDynamicObjectNatives();
