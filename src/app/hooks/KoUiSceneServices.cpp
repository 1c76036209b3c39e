/*
 * Passes each scene it is told about to the particle emitters.
 */
#include "app/hooks/KoUiSceneServices.h"

#include "ui/objects/UiParticleEmitter.h"

void KoUiSceneServices::SceneCreated(CSceneEntry& scene) { UiParticleEmitter::AttachToEach(scene); }
