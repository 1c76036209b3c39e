/*
 * Forwards the save block, nationality, name and friend code calls to the usr and rnk modules.
 */
#include "online/wfc/Rnk.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"

// The block holds the user data, then the ranking tables.
static_assert(kUsrPrfSize + kRnkSavBytes == kWfcSavSize);
// A null block reaches both modules as null; adding the offset to it would give rnk a bad address.
void wfcSetOnlineSaveDataLoc(uint8_t* block)
{
    usrSetSaveDataLoc(block);
    rnkSetSaveDataLoc(block ? block + kUsrPrfSize : nullptr);
}

void wfcAboutToWriteSaveData() {}

void wfcSetLocalNationality(int32_t nationality) { usrSetLocalNationality(nationality); }
int32_t wfcGetLocalNationality() { return usrGetLocalNationality(); }
void wfcSetLocalPlayerName(const char* name) { usrSetLocalPlayerName(name); }
void wfcGetLocalPlayerName(char* name) { usrGetLocalPlayerName(name); }
uint64_t wfcGetOwnFriendKey(char* text) { return usrGetLocalFriendCode(text); }
