#pragma once

#include <cstddef>
#include <cstdint>

// The online-service library the online layer calls: sign-in, friends and
// their status, matchmaking, profanity checks, rankings and peer packets.
// It is a client of the service program (kartd) reached over TCP, and runs
// entirely on the calling thread: asynchronous operations finish inside
// DWC_ProcessFriendsMatch, DWC_RnkProcess or DWC_CheckProfanityProcess, which
// call the installed callbacks. Every buffer comes from the allocator given to
// DWC_Init.

typedef int BOOL;

enum DWCAllocType { DWC_ALLOCTYPE_BASE = 0 };
typedef void* (*DWCAllocEx)(DWCAllocType name, uint32_t size, int align);
typedef void (*DWCFreeEx)(DWCAllocType name, void* ptr, uint32_t size);

// Error classes (DWC_GetLastError's answer).
enum DWCError {
    DWC_ERROR_NONE = 0,
    DWC_ERROR_DS_MEMORY_ANY = 1,
    DWC_ERROR_AUTH_ANY = 2,
    DWC_ERROR_AUTH_OUT_OF_SERVICE = 3,
    DWC_ERROR_AUTH_STOP_SERVICE = 4,
    DWC_ERROR_AC_ANY = 5,
    DWC_ERROR_NETWORK = 6,
    DWC_ERROR_GHTTP_ANY = 7,
    DWC_ERROR_DISCONNECTED = 8,
    DWC_ERROR_FATAL = 9,
    DWC_ERROR_FRIENDS_SHORTAGE = 10,
    DWC_ERROR_NOT_FRIEND_SERVER = 11,
    DWC_ERROR_SERVER_FULL = 12,
    DWC_ERROR_PARAM = 13,
};

// What the caller must do about an error.
enum DWCErrorType {
    DWC_ETYPE_NO_ERROR = 0,
    DWC_ETYPE_LIGHT = 1,
    DWC_ETYPE_SHOW_ERROR = 2,
    DWC_ETYPE_SHUTDOWN_FM = 3,
    DWC_ETYPE_SHUTDOWN_GHTTP = 4,
    DWC_ETYPE_SHUTDOWN_ND = 5,
    DWC_ETYPE_DISCONNECT = 6,
    DWC_ETYPE_FATAL = 7,
    DWC_ETYPE_SHUTDOWN_TAC = 8,
};

// The error codes that come with a class, negative; their magnitudes fall in
// the ranges the error screens translate.
enum DWCErrorCode {
    DWC_ECODE_LOGIN_REFUSED = -20101,
    DWC_ECODE_NETWORK = -52000,
    DWC_ECODE_DISCONNECTED = -52100,
    DWC_ECODE_TIMEOUT = -52200, // the service did not answer in time
    DWC_ECODE_MEMORY = -80430,
    DWC_ECODE_NOT_FRIEND_SERVER = -61010,
    DWC_ECODE_SERVER_FULL = -61020,
    DWC_ECODE_FRIENDS_SHORTAGE = -61030,
};

// Status codes of a console as its friends see it.
enum DWCStatus {
    DWC_STATUS_OFFLINE = 0,
    DWC_STATUS_ONLINE = 1,
    DWC_STATUS_PLAYING = 2,
    DWC_STATUS_MATCH_ANYBODY = 3,
    DWC_STATUS_MATCH_FRIEND = 4,
    DWC_STATUS_MATCH_SC_CL = 5,
    DWC_STATUS_MATCH_SC_SV = 6,
};

// The console's online identity, kept in the save data: 64 opaque bytes,
// big-endian, created and checked only here.
//   0  u32  size (64)            36 u32 profile id (0 until registered)
//   4  u8[32] private key seed   40 u32 flags (bit 0: changed since saved)
//  44  u32  game code            48 u8[12] reserved (zero)
//  60  u32  CRC-32 of bytes 0-59
struct DWCUserData {
    uint8_t bytes[64];
};

// One entry of the friend list, 12 bytes: u8 kind (0 none, 1 a friend key
// not yet confirmed by the service, 2 a confirmed profile id), u8 flags
// (bit 0: mutual friend), u16 zero, u32 zero, u32 profile id; big-endian.
struct DWCFriendData {
    uint8_t bytes[12];
};

// Life.
BOOL DWC_Init(const char* gameName, const char* gameCode, DWCAllocEx alloc, DWCFreeEx free);
void DWC_SetReportLevel(uint32_t level);
void DWC_Shutdown();

// Errors.
DWCError DWC_GetLastError(int* errorCode);
DWCError DWC_GetLastErrorEx(int* errorCode, DWCErrorType* errorType);
void DWC_ClearError();

// Friends match.
typedef void (*DWCLoginCallback)(DWCError error, int profileID, void* param);
typedef void (*DWCUpdateServersCallback)(DWCError error, BOOL isChanged, void* param);
typedef void (*DWCFriendStatusCallback)(int index, uint8_t status, const char* statusString, void* param);
typedef void (*DWCDeleteFriendListCallback)(int deletedIndex, int srcIndex, void* param);
typedef void (*DWCBuddyFriendCallback)(int index, void* param);
typedef void (*DWCConnectionClosedCallback)(DWCError error, BOOL isLocal, BOOL isServer, uint8_t aid, int index,
                                            void* param);
typedef void (*DWCUserSendCallback)(int size, uint8_t aid, void* param);
typedef void (*DWCUserRecvCallback)(uint8_t aid, uint8_t* buffer, int size, void* param);

void DWC_InitFriendsMatch(DWCUserData* userData, int productID, const char* gameName, const char* secretKey,
                          int sendBufSize, int recvBufSize, DWCFriendData friendList[], int friendListLen);
BOOL DWC_LoginAsync(const uint16_t* ingamesn, const char* reserved, DWCLoginCallback callback, void* param);
// The service's check of the login's screen name against its word list.
enum { DWC_INGAMESN_NOT_CHECKED = 0, DWC_INGAMESN_VALID = 1, DWC_INGAMESN_INVALID = 2 };
int DWC_GetIngamesnCheckResult();
BOOL DWC_UpdateServersAsync(const char* playerName, DWCUpdateServersCallback updateCallback, void* updateParam,
                            DWCFriendStatusCallback statusCallback, void* statusParam,
                            DWCDeleteFriendListCallback deleteCallback, void* deleteParam);
void DWC_ProcessFriendsMatch();
void DWC_ShutdownFriendsMatch();
BOOL DWC_SetConnectionClosedCallback(DWCConnectionClosedCallback callback, void* param);
BOOL DWC_SetUserSendCallback(DWCUserSendCallback callback, void* param);
BOOL DWC_SetUserRecvCallback(DWCUserRecvCallback callback, void* param);
BOOL DWC_SetBuddyFriendCallback(DWCBuddyFriendCallback callback, void* param);

// Matchmaking: friend servers. A console hosts (DWC_SetupGameServer) and
// its mutual friends join (DWC_ConnectToGameServerAsync, by friend index)
// while the host's connect-attempt callback accepts them. Node ids: the host
// is 0; 255 is none.
typedef void (*DWCMatchedSCCallback)(DWCError error, BOOL cancel, BOOL self, BOOL isServer, int index, void* param);
typedef void (*DWCNewClientCallback)(int index, void* param);
typedef BOOL (*DWCConnectAttemptCallback)(uint8_t* newClientUserData, void* param);

BOOL DWC_SetupGameServer(uint8_t maxEntry, DWCMatchedSCCallback matchedCallback, void* matchedParam,
                         DWCNewClientCallback newClientCallback, void* newClientParam,
                         DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData, void* attemptParam);
BOOL DWC_ConnectToGameServerAsync(int serverIndex, DWCMatchedSCCallback matchedCallback, void* matchedParam,
                                  DWCNewClientCallback newClientCallback, void* newClientParam,
                                  DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData,
                                  void* attemptParam);
// Matchmaking with anyone: groups of `numEntry` consoles. The service offers
// open groups; the rating callback rates each (by index; 0 refuses) reading
// its match keys with DWC_GetMatchIntValue, and the best-rated group's host
// is asked; without one this console opens a group and waits for others.
typedef int (*DWCEvalPlayerCallback)(int index, void* param);
uint8_t DWC_AddMatchKeyInt(uint8_t keyID, const char* keyString, const int* valueSrc);
int DWC_GetMatchIntValue(int index, const char* keyString, int idefault);
BOOL DWC_ConnectToAnybodyAsync(int topology, uint8_t numEntry, const char* addFilter,
                               DWCMatchedSCCallback matchedCallback, void* matchedParam,
                               DWCNewClientCallback newClientCallback, void* newClientParam,
                               DWCEvalPlayerCallback evalCallback, void* evalParam,
                               DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData,
                               void* attemptParam);

int DWC_CloseAllConnectionsHard();
void DWC_SetConnectionKeepAliveTime(uint32_t milliseconds);
int DWC_GetNumConnectionHost();
uint8_t DWC_GetMyAID();
// Where datagrams from node `aid` are received; the previous buffer.
void* DWC_SetRecvBuffer(uint8_t aid, void* recvBuffer, int size);
// Sends one datagram straight to the peer; false when it is not a peer or
// the datagram could not be sent whole.
BOOL DWC_SendUnreliable(uint8_t aid, const void* buffer, int size);

// Friends. Friend keys (friend codes) are profile ids with a check part, below 2^40.
BOOL DWC_IsValidFriendData(const DWCFriendData* friendData);
BOOL DWC_IsBuddyFriendData(const DWCFriendData* friendData);
BOOL DWC_IsEqualFriendData(const DWCFriendData* a, const DWCFriendData* b);
uint64_t DWC_GetFriendKey(const DWCFriendData* friendData);
BOOL DWC_CheckFriendKey(const DWCUserData* userData, uint64_t friendKey);
void DWC_CreateFriendKeyToken(DWCFriendData* token, uint64_t friendKey);
uint64_t DWC_CreateFriendKey(const DWCUserData* userData);
BOOL DWC_CanChangeFriendList();
void DWC_DeleteBuddyFriendData(DWCFriendData* friendData);
BOOL DWC_CheckUserData(const DWCUserData* userData);
BOOL DWC_CheckHasProfile(const DWCUserData* userData);
void DWC_CreateUserData(DWCUserData* userData, uint32_t gameCode);
BOOL DWC_CheckDirtyFlag(const DWCUserData* userData);
void DWC_ClearDirtyFlag(DWCUserData* userData);
int DWC_GetGsProfileId(const DWCUserData* userData, const DWCFriendData* friendData);

// Status.
BOOL DWC_SetOwnStatusData(const void* data, uint32_t size);
// Decodes Base64 text into `dst`; the decoded length, or -1 for bad text or
// a result longer than `dstSize`.
int DWC_Base64Decode(const char* src, uint32_t srcLen, char* dst, uint32_t dstSize);
int DWC_Base64Encode(const char* src, uint32_t srcLen, char* dst, uint32_t dstSize);

// Profanity.
enum DWCProfState {
    DWC_PROF_STATE_NOT_INITIALIZED = 0,
    DWC_PROF_STATE_OPERATING = 1,
    DWC_PROF_STATE_SUCCESS = 2,
    DWC_PROF_STATE_FAIL = 3,
};
BOOL DWC_CheckProfanityExAsync(const uint16_t** words, int wordsNum, const char* reserved, int timeout,
                               char* result, int* badWordsNum, int region);
DWCProfState DWC_CheckProfanityProcess();

// Rankings.
enum DWCRnkError {
    DWC_RNK_SUCCESS = 0,
    DWC_RNK_IN_ERROR = 1,
    DWC_RNK_ERROR_INVALID_PARAMETER = 2,
    DWC_RNK_ERROR_INIT_ALREADYINITIALIZED = 3,
    DWC_RNK_ERROR_INIT_INVALID_INITDATASIZE = 4,
    DWC_RNK_ERROR_INIT_INVALID_INITDATA = 5,
    DWC_RNK_ERROR_INIT_INVALID_USERDATA = 6,
    DWC_RNK_ERROR_PUT_NOTREADY = 7,
    DWC_RNK_ERROR_PUT_INVALID_KEY = 8,
    DWC_RNK_ERROR_PUT_NOMEMORY = 9,
    DWC_RNK_ERROR_GET_NOTREADY = 10,
    DWC_RNK_ERROR_GET_INVALID_KEY = 11,
    DWC_RNK_ERROR_GET_NOMEMORY = 12,
    DWC_RNK_ERROR_CANCEL_NOTASK = 13,
    DWC_RNK_PROCESS_NOTASK = 14,
    DWC_RNK_ERROR_INVALID_MODE = 15,
    DWC_RNK_ERROR_INVALID_ORDER = 16,
    DWC_RNK_ERROR_INVALID_LIMIT = 17,
    DWC_RNK_ERROR_PUT_INVALID_SIZE = 18,
    DWC_RNK_ERROR_NOTCOMPLETED = 19,
    DWC_RNK_ERROR_EMPTY_RESPONSE = 20,
};
enum DWCRnkState {
    DWC_RNK_STATE_NOTREADY = 0,
    DWC_RNK_STATE_INITIALIZED = 1,
    DWC_RNK_STATE_PUT_ASYNC = 2,
    DWC_RNK_STATE_GET_ASYNC = 3,
    DWC_RNK_STATE_COMPLETED = 4,
    DWC_RNK_STATE_ERROR = 5,
};
enum DWCRnkGetMode {
    DWC_RNK_GET_MODE_TOPLIST = 0,
    DWC_RNK_GET_MODE_NEAR = 1,
    DWC_RNK_GET_MODE_FRIENDS = 2,
};
// Sort orders of a table: ascending puts the lowest score first, descending
// the highest. The game asks for 1 and keeps its times as complements, a
// faster time a larger score, so 1 is descending: the service's ranks then
// agree with the game's own order of the rows (largest first).
enum { DWC_RNK_ORDER_ASC = 0, DWC_RNK_ORDER_DES = 1 };
enum { DWC_RNK_REGION_ALL = 255, DWC_RNK_FRIENDS_MAX = 31, DWC_RNK_DATA_MAX = 44 };

struct DWCRnkGetParam {
    uint32_t size; // of the parameters in use: sizeof(DWCRnkGetParam)
    uint32_t sort;
    uint32_t limit;
    uint32_t since; // seconds; 0: every row
    int friends[DWC_RNK_FRIENDS_MAX]; // friends mode: profile ids, 0 ends the list
};

struct DWCRnkData {
    uint32_t order; // position in the table, from 1
    int pid;
    int32_t score;
    uint8_t region;
    uint32_t lastupdate;
    uint32_t size; // of userdata
    void* userdata;
};

DWCRnkError DWC_RnkInitialize(const char* initData, const DWCUserData* userData);
DWCRnkError DWC_RnkShutdown();
DWCRnkError DWC_RnkPutScoreAsync(uint32_t category, uint8_t region, int32_t score, const void* data, uint32_t size);
DWCRnkError DWC_RnkGetScoreAsync(DWCRnkGetMode mode, uint32_t category, uint8_t region, const DWCRnkGetParam* param);
DWCRnkError DWC_RnkProcess();
DWCRnkState DWC_RnkGetState();
DWCRnkError DWC_RnkResGetRowCount(uint32_t* count);
DWCRnkError DWC_RnkResGetRow(DWCRnkData* out, uint32_t index);

struct DWCDateTime {
    int year, month, day, hour, minute, second;
};
BOOL DWC_GetDateTime(DWCDateTime* dateTime);
