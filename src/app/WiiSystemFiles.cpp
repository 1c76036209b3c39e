#include "app/WiiSystemFiles.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/Miis.h"
#include "app/WiiErrorScreen.h"
#include "app/WiiHomeMenu.h"

// The audio library first, the avatars last.
void WiiLoadSystemFiles()
{
    KoApplication::StartAudio();
    WiiErrorScreen::LoadVornToolAsset(KoPlatform::GetPlatform()->IsWideScreen());
    Wii_LoadHomeButtonFiles();
    Miis::Initialise();
}
