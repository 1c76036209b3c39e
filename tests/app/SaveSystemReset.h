#pragma once

#include <new>

#include "app/save/SaveFileHeader.h"
#include "app/save/SaveGameFileSystem.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"

// The global save system as the program starts it: idle, no image.
inline void ResetSaveSystem()
{
    g_KoMemCard.~SaveGameFileSystem();
    new (&g_KoMemCard) SaveGameFileSystem(kSaveImageSize);
}

// The same, with its image allocated over the live save data, ready to save.
inline void ResetSaveSystemOverLiveData()
{
    ResetSaveSystem();
    g_KoMemCard.m_pSaveData->pSourceData = &g_SaveData;
    g_KoMemCard.AllocateSaveData(0, kSaveFileGranularity);
}
