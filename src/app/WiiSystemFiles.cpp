#include "app/WiiSystemFiles.h"

#include "app/KoPlatform.h"
#include "app/WiiErrorScreen.h"
#include "app/WiiHomeMenu.h"

// The audio library and the avatars join here, first and last, when they land.
void WiiLoadSystemFiles()
{
    WiiErrorScreen::LoadVornToolAsset(KoPlatform::GetPlatform()->IsWideScreen());
    Wii_LoadHomeButtonFiles();
}
