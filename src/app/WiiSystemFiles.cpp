/*
 * Runs the four start-up loads in order; the platform object must exist by then, as its
 * wide-screen setting is read here.
 */
#include "app/WiiSystemFiles.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/avatars/Miis.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiHomeMenu.h"

// The audio library first, the avatars last.
void WiiLoadSystemFiles()
{
    KoApplication::StartAudio();
    WiiErrorScreen::LoadVornToolAsset(KoPlatform::GetPlatform()->IsWideScreen());
    Wii_LoadHomeButtonFiles();
    Miis::Initialise();
}
