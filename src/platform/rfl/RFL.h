#pragma once

#include <cstdint>

#include "platform/MTX.h"
#include "platform/gx/GX.h"

// The avatar library over a small built-in database. What this host has:
// - no avatars of the console's own (the official database is empty; tests
//   may place some with host_rfl::SetOfficialAvatar), and remotes that hold
//   none;
// - the six default avatars, built in, with names, creation identifiers and
//   favourite colours of their own;
// - middle databases in memory their caller gives, filled by adding stored
//   avatar data or, for the chosen kind, from the official database (from
//   the default avatars while that is empty);
// - asynchronous operations that complete within the call that starts them;
// - heads built from what an avatar holds (its height, build, gender and
//   favourite colour, and a skin tone its creation identifier picks), drawn
//   unlit in the vertex colours they are built with, and icons that show
//   only their background.
// Nothing works before RFLInitRes has accepted the work memory and the
// resource (the member RFLGetArcFilePath names in the library's archive).

enum RFLErrcode : int32_t {
    RFLErrcode_Success = 0,
    RFLErrcode_NotAvailable = 1, // the library is not set up, or no such avatar or database
    RFLErrcode_DBFull = 2,       // a middle database has no free entry
    RFLErrcode_Loadfail = 3,     // the console's avatar database could not be read
    RFLErrcode_Broken = 4,       // stored avatar data that fails its checks
    RFLErrcode_Fatal = 5,        // no work memory, or not the library's resource
    RFLErrcode_Busy = 6,
};

enum RFLDataSource : int32_t {
    RFLDataSource_Official = 0,
    RFLDataSource_Controller1 = 2,
    RFLDataSource_Controller2 = 3,
    RFLDataSource_Controller3 = 4,
    RFLDataSource_Controller4 = 5,
    RFLDataSource_Default = 6,
    RFLDataSource_Middle = 7,
};

enum RFLMiddleDBType : int32_t {
    RFLMiddleDBType_Chosen = 3, // an update fills it from the console's avatars, in database order
    RFLMiddleDBType_Stored = 4, // holds what the caller adds
};

enum RFLResolution : int32_t {
    RFLResolution_64 = 64,
    RFLResolution_128 = 128,
    RFLResolution_256 = 256,
    RFLResolution_64M = 96, // with reduced levels
    RFLResolution_128M = 224,
    RFLResolution_256M = 480,
};

enum RFLExpression : int32_t {
    RFLExp_Normal = 0,
    RFLExp_Smile = 1,
    RFLExp_Anger = 2,
    RFLExp_Sorrow = 3,
    RFLExp_Surprise = 4,
    RFLExp_Blink = 5,
    RFLExp_OpenMouth = 6,
    RFLExp_Max = 7,
};
// A model's expressions: bit e for expression e.
inline constexpr uint32_t RFLExpFlag(RFLExpression e) { return 1u << e; }

enum RFLIconBGType : int32_t {
    RFLIconBG_Favorite = 0, // the avatar's favourite colour
    RFLIconBG_Direct = 1,   // the colour the setting gives
};

inline constexpr uint32_t RFLFavoriteColor_Max = 12;
inline constexpr uint16_t RFL_NAME_LEN = 10;
inline constexpr uint16_t RFL_DEFAULT_CHAR_MAX = 6;
inline constexpr uint16_t RFL_OFFICIAL_MAX = 100;
inline constexpr int32_t RFL_CONTROLLER_MAX = 4;

// Two avatars are the same when all 8 bytes are equal.
struct RFLCreateID {
    uint8_t data[8];
    friend bool operator==(const RFLCreateID&, const RFLCreateID&) = default;
};

struct RFLAdditionalInfo {
    char16_t name[RFL_NAME_LEN];        // zero-padded, not always terminated
    char16_t creatorName[RFL_NAME_LEN];
    RFLCreateID createID;
    uint8_t gender;        // 0 or 1
    uint8_t birthMonth;    // 0: not given, 1 .. 12
    uint8_t birthDay;      // 0: not given, 1 .. 31
    uint8_t favoriteColor; // 0 .. 11
    uint8_t favorite;      // 0 or 1
    uint8_t height;        // 0 .. 127
    uint8_t build;         // 0 .. 127
};

// An avatar as ghosts and peers carry it, big-endian:
//
//   0   8  creation identifier (all zero bytes: no avatar)
//   8  20  name, 10 UTF-16 characters, zero-padded
//  28  20  creator's name, likewise
//  48   7  gender, birth month, birth day, favourite colour, favourite,
//          height, build (ranges as in RFLAdditionalInfo)
//  55  19  zero
//  74   2  CRC-16 (polynomial 0x1021, start 0xFFFF) of bytes 0 .. 73
struct RFLStoreData {
    uint8_t bytes[76];
};
static_assert(sizeof(RFLStoreData) == 76);

// A middle database: the caller keeps the record and its memory
// (RFLGetMiddleDBBufferSize); the library fills both.
struct RFLMiddleDB {
    uint32_t ready; // set by RFLInitMiddleDB
    RFLMiddleDBType type;
    uint16_t capacity;
    uint16_t stored;
    RFLStoreData* entries;
};

// A head model: which avatar, at what resolution and with which
// expressions, built into the caller's model memory.
struct RFLCharModel {
    RFLDataSource source;
    uint16_t index;
    RFLResolution resolution;
    uint32_t expressionFlags;
    void* buffer;
    uint32_t built;
};

struct RFLIconSetting {
    uint16_t width;
    uint16_t height;
    RFLIconBGType bgType;
    GXColor bgColor;
    uint32_t drawXluOnly;
};

// Where a head's drawing puts its state: how many coordinate generators and
// stages it uses, which of each it starts at, and the position/normal matrix
// slot it draws with.
struct RFLDrawCoreSetting {
    uint32_t txcGenNum;
    GXTexCoordID txcID;
    GXTexMapID texMapID;
    uint32_t tevStageNum;
    GXTevSwapSel tevSwapTable;
    GXTevKColorID tevKColorID;
    GXTevRegID tevOutRegID;
    uint32_t posNrmMtxID;
    bool reverseCulling;
};

// The resource member: a 32-byte header, big-endian: u32 magic 0x4B415652
// ("KAVR"), u32 version 1, then zero bytes.
inline constexpr uint32_t kRFLResMagic = 0x4B415652u;
inline constexpr uint32_t kRFLResVersion = 1;
inline constexpr uint32_t kRFLResHeaderBytes = 32;

// Set-up.
uint32_t RFLGetWorkSize(bool deluxeTex);
RFLErrcode RFLInitRes(void* workMemory, const void* resource, uint32_t resourceSize, bool deluxeTex);
// Takes the library down; the caller's memory may be freed after it.
void RFLExit();
// The resource's member name in the library's archive.
const char* RFLGetArcFilePath();

// Which avatars exist.
uint16_t RFLGetAvailableOfficialDataNum();
bool RFLIsAvailableOfficialData(uint16_t index);
uint16_t RFLGetAvailableControllerDataNum(int32_t chan);
bool RFLIsAvailableControllerData(int32_t chan, uint16_t index);
RFLErrcode RFLGetAdditionalInfo(RFLAdditionalInfo* info, RFLDataSource source, const RFLMiddleDB* db, uint16_t index);
RFLErrcode RFLGetStoreData(RFLStoreData* data, RFLDataSource source, uint16_t index);
// Out-of-range colours give colour 0.
GXColor RFLGetFavoriteColor(uint32_t favoriteColor);

// Middle databases.
uint32_t RFLGetMiddleDBBufferSize(uint16_t entries);
void RFLInitMiddleDB(RFLMiddleDB* db, RFLMiddleDBType type, void* buffer, uint16_t entries);
RFLErrcode RFLUpdateMiddleDBAsync(RFLMiddleDB* db);
// Checks the data first; an avatar already stored is replaced in its entry.
RFLErrcode RFLAddMiddleDBStoreData(RFLMiddleDB* db, const RFLStoreData* data);
uint16_t RFLGetMiddleDBStoredSize(const RFLMiddleDB* db);

// Asynchronous work: the result of the last operation started.
RFLErrcode RFLGetAsyncStatus();
RFLErrcode RFLWaitAsync();
RFLErrcode RFLLoadControllerAsync(int32_t chan);
void RFLUnloadController(int32_t chan);

// Models and icons.
uint32_t RFLGetModelBufferSize(RFLResolution resolution, uint32_t expressionFlags);
RFLErrcode RFLInitCharModel(RFLCharModel* model, RFLDataSource source, const RFLMiddleDB* db, uint16_t index,
                            void* buffer, RFLResolution resolution, uint32_t expressionFlags);
// Fills `texture` (RGB5A3, GXGetTexBufferSize of the setting's size) with
// the icon's background.
RFLErrcode RFLMakeIcon(void* texture, RFLDataSource source, const RFLMiddleDB* db, uint16_t index,
                       RFLExpression expression, const RFLIconSetting* setting);

// Drawing heads.
void RFLSetCoordinate(uint32_t up, uint32_t front);
// The head's vertex state: its matrix slot and culling.
void RFLLoadVertexSetting(const RFLDrawCoreSetting* setting);
// The head's material state: one colour channel, the setting's generator
// and stage counts, its first stage passing the rasterised colour.
void RFLLoadMaterialSetting(const RFLDrawCoreSetting* setting);
// Loads the model-view matrix, and its inverse transpose for the normals,
// into the slot of the last setting loaded.
void RFLSetMtx(const Mtx modelView);
void RFLDrawOpaCore(const RFLCharModel* model, const RFLDrawCoreSetting* setting);
void RFLDrawXluCore(const RFLCharModel* model, const RFLDrawCoreSetting* setting);

namespace host_rfl {

// Places (or, with null, removes) an avatar in the console's own database.
void SetOfficialAvatar(uint16_t index, const RFLAdditionalInfo* info);
// Empties the console's own database.
void ClearOfficialAvatars();
// The stored form of `info` (which must lie in its ranges).
void EncodeStoreData(const RFLAdditionalInfo& info, RFLStoreData* data);
// Reads stored data back; false, with `reason` set when given, for data
// that fails its checks.
bool DecodeStoreData(const RFLStoreData& data, RFLAdditionalInfo* info, const char** reason = nullptr);

} // namespace host_rfl
