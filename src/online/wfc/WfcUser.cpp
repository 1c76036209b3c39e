#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"

void wfcSetOnlineSaveDataLoc(uint8_t* block) { usrSetSaveDataLoc(block); }

void wfcAboutToWriteSaveData() {}

void wfcSetLocalNationality(int32_t nationality) { usrSetLocalNationality(nationality); }
int32_t wfcGetLocalNationality() { return usrGetLocalNationality(); }
void wfcSetLocalPlayerName(const char* name) { usrSetLocalPlayerName(name); }
void wfcGetLocalPlayerName(char* name) { usrGetLocalPlayerName(name); }
uint64_t wfcGetOwnFriendKey(char* text) { return usrGetLocalFriendCode(text); }
