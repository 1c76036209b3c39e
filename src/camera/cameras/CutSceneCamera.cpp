/*
 * On destruction, leaves the repository and empties any view in use still showing it.
 */
#include "camera/cameras/CutSceneCamera.h"

#include "camera/KoCameraManager.h"
#include "foundation/VornHash.h"

CutSceneCamera::CutSceneCamera() : KoCamera(Hash("CutSceneCamera")) {}

CutSceneCamera::~CutSceneCamera() { KoCameraManager::Remove(this); }
