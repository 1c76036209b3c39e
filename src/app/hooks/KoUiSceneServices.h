#pragma once

#include "ui/scenes/UiSceneServices.h"

// The application's answers to the UI runtime: every particle system of a
// scene it creates gets an emitter of its own capacity, so the front end's
// particles are born, move and are drawn.
class KoUiSceneServices : public UiSceneServices {
public:
    void SceneCreated(CSceneEntry& scene) override;
};
