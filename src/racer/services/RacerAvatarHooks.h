#pragma once

#include <cstdint>

#include "racer/services/RacerServiceSlot.h"

class KoMatrix44;
class MiiIconInfo;
class MiiModelInfo;
struct RFLStoreData;

// The avatar layer of the application, as the racer reaches it for its
// heads. An avatar is named by the kind of database that holds it (1 the
// console's, 2 a network database, 3 the assistants', 4 the ghosts', 5 the
// defaults) and its index there; a network avatar's database is the one of
// the racer's place among the other players. Until the application
// installs the hooks, racers have no heads.
class RacerAvatarHooks : public RacerServiceSlot<RacerAvatarHooks> {
public:
    static constexpr uint8_t kConsole = 1;
    static constexpr uint8_t kNetwork = 2;
    static constexpr uint8_t kAssistant = 3;
    static constexpr uint8_t kGhost = 4;
    static constexpr uint8_t kDefault = 5;

    struct Avatar {
        uint8_t database = 0;
        uint8_t index = 0;
        uint32_t racerId = 0; // picks the network database
    };

    virtual ~RacerAvatarHooks() = default;

    // A head model or a 64 x 64 icon of the avatar; null when it cannot be
    // made. Each made is given back once.
    virtual MiiModelInfo* CreateModel(const Avatar&) { return nullptr; }
    virtual MiiIconInfo* CreateIcon(const Avatar&) { return nullptr; }
    virtual void Destroy(MiiModelInfo*) {}
    virtual void Destroy(MiiIconInfo*) {}
    // The avatar with this 8-byte creation identifier in any database;
    // false, outputs untouched, when none holds it.
    virtual bool FindInAllDatabases(const uint8_t*, uint8_t&, uint8_t&) { return false; }
    // Stored avatar data entered in the ghost database; where it went.
    virtual bool AddToGhostDatabase(const RFLStoreData&, const uint8_t*, uint8_t&, uint8_t&) { return false; }
    virtual bool GetStoreData(const Avatar&, RFLStoreData&) { return false; }
    virtual void GetCreateID(const MiiIconInfo&, uint8_t*) {}
    // The avatar's favourite colour, 0xRRGGBBAA.
    virtual uint32_t GetFavoriteColor(const MiiModelInfo&) { return 0; }
    // Whether the library has built the head yet: only a built head is drawn.
    virtual bool IsBuilt(const MiiModelInfo&) { return false; }
    // Draws the opaque part of a head at `matrix` (world space).
    virtual void DrawHeadOpaque(const MiiModelInfo&, const KoMatrix44&) {}
};
