/*
 * Sends racer events to the front-end script and sets the freeze value of a racer's chase camera.
 */
#include "control/ControlHud.h"

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "racer/Racer.h"

void PostRacerHudMessage(const char* key, const Racer* racer)
{
    // A null racer is posted as id 0, the same value as racer 0.
    VrnScriptVM::VMValue id;
    id = static_cast<unsigned int>(racer != nullptr ? racer->m_uRacerID : 0u);
    FEMessagePort::Post(0, Hash("hud"), Hash(key), id);
}

void SetChaseCameraFreeze(const Racer* racer, int32_t freeze)
{
    if (RacerCamera* camera = racer != nullptr ? BKTCameraManager::GetCameraFromRacer(racer) : nullptr)
        camera->m_iFreeze = freeze;
}
