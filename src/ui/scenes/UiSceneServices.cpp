/*
 * Makes the do-nothing defaults current, so Get() works before any Set().
 */
#include "ui/scenes/UiSceneServices.h"

UiSceneServices UiSceneServices::s_neutral;
UiSceneServices* UiSceneServices::s_pCurrent = &UiSceneServices::s_neutral;
