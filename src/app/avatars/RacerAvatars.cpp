/*
 * Lets racer code show avatar heads through the RacerAvatarHooks interface, which AvatarLayer
 * implements on top of the avatar layer. Requests to create a model or icon or to read store data
 * first go through SourceOf, which turns a racer's database kind and index into the library's
 * source, database and index; without a source they end in null or false. The layer has no fields
 * of its own, so one static object is enough, put in place by InstallRacerAvatars and withdrawn by
 * RemoveRacerAvatars.
 */
#include "app/avatars/RacerAvatars.h"

#include "app/avatars/MiiManager.h"
#include "app/avatars/Miis.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "racer/services/RacerAvatarHooks.h"

namespace {

// Where the avatar layer reads an avatar: its source, database and index;
// false when the racer's avatar names none.
struct Source {
    RFLDataSource source = RFLDataSource_Official;
    RFLMiddleDB* database = nullptr;
    uint16_t index = 0;
};

// The local player's place in the online match; -1 outside one (or before
// this console has its peer).
int32_t LocalPlayerIndex()
{
    const NetMatch* match = g_NetManager.GetMatch();
    const NetId me = match != nullptr ? match->GetMyPeerId() : NetId();
    return me.IsInitialised() ? match->GetSetup().GetPlayerIndexFromID(me) : -1;
}

bool SourceOf(const RacerAvatarHooks::Avatar& avatar, Source& out)
{
    switch (avatar.database) {
    case RacerAvatarHooks::kConsole: {
        // A front-end position is translated to an index in the console's database; a position out
        // of range or holding a negative entry has no avatar.
        const int8_t index = avatar.index < Miis::kFrontEndPositions ? Miis::ms_FEDatabaseIndex[avatar.index] : -1;
        if (index < 0)
            return false;
        out = {RFLDataSource_Official, nullptr, static_cast<uint16_t>(index)};
        return true;
    }
    case RacerAvatarHooks::kNetwork: {
        // The other players' databases in order of their places, this
        // console's own left out; only the seven there are.
        const auto local = static_cast<uint8_t>(LocalPlayerIndex());
        // Outside a match the -1 has become 255, so smaller racer ids are their own slot. With the
        // local player at place 2, racers 0 and 1 use slots 0 and 1, racer 3 uses slot 2, and
        // racer 8 gives slot 7, which is refused.
        const uint32_t slot = avatar.racerId < local ? avatar.racerId : avatar.racerId - 1;
        if (slot >= static_cast<uint32_t>(Miis::kNetworkDatabases))
            return false;
        out = {RFLDataSource_Middle, &Miis::ms_NetworkDB[slot], avatar.index};
        return true;
    }
    case RacerAvatarHooks::kAssistant:
        out = {RFLDataSource_Middle, &Miis::ms_MiddleDB, avatar.index};
        return true;
    case RacerAvatarHooks::kGhost:
        out = {RFLDataSource_Middle, &Miis::ms_GhostDB, avatar.index};
        return true;
    case RacerAvatarHooks::kDefault:
        out = {RFLDataSource_Default, nullptr, Miis::GetDefaultDBIndex(avatar.index)};
        return true;
    default:
        // Unlike kConsole, the index is passed on untranslated, as one in the console's database
        // itself.
        out = {RFLDataSource_Official, nullptr, avatar.index};
        return true;
    }
}

class AvatarLayer final : public RacerAvatarHooks {
public:
    // Null when the racer's avatar has no source. A model that is returned may still lack its
    // data, so ask IsBuilt before drawing it.
    MiiModelInfo* CreateModel(const Avatar& avatar) override
    {
        Source s;
        return SourceOf(avatar, s) ? MiiManager::CreateModel(s.source, s.database, s.index, RFLResolution_64M, 1)
                                   : nullptr;
    }
    MiiIconInfo* CreateIcon(const Avatar& avatar) override
    {
        Source s;
        return SourceOf(avatar, s) ? MiiManager::CreateIcon(s.source, s.database, s.index, 64, 64, RFLExp_Normal,
                                                            RFLIconBG_Favorite, GXColor{255, 0, 0, 0}, false)
                                   : nullptr;
    }
    void Destroy(MiiModelInfo* model) override
    {
        // Null is accepted because CreateModel can return it.
        if (model != nullptr)
            MiiManager::Destroy(model);
    }
    void Destroy(MiiIconInfo* icon) override
    {
        if (icon != nullptr)
            MiiManager::Destroy(icon);
    }
    bool FindInAllDatabases(const uint8_t* createId, uint8_t& index, uint8_t& database) override
    {
        return Miis::FindMiiInAllDatabases(createId, &index, &database);
    }
    bool AddToGhostDatabase(const RFLStoreData& data, const uint8_t* createId, uint8_t& index,
                            uint8_t& database) override
    {
        return Miis::AddToGhostDatabase(&data, createId, &index, &database);
    }
    bool GetStoreData(const Avatar& avatar, RFLStoreData& out) override
    {
        // Only the console's avatars and the defaults can be read this way;
        // a middle database's entry is not the library's to give.
        Source s;
        return SourceOf(avatar, s) && RFLGetStoreData(&out, s.source, s.index) == RFLErrcode_Success;
    }
    void GetCreateID(const MiiIconInfo& icon, uint8_t* out) override { icon.GetCreateID(out); }
    bool IsBuilt(const MiiModelInfo& model) override { return model.m_bDataValid; }
    // Only the opaque pass is drawn, and m_bDataValid is not checked here: call it for a model
    // that IsBuilt has accepted.
    void DrawHeadOpaque(const MiiModelInfo& model, const KoMatrix44& matrix) override
    {
        MiiModelInfo::PreRenderOpaque(true);
        model.RenderOpaque(matrix, true);
        MiiModelInfo::PostRenderOpaque(true);
    }
    uint32_t GetFavoriteColor(const MiiModelInfo& model) override
    {
        const GXColor c = model.GetFavoriteColor();
        // Red is the highest byte: 255, 128, 0, 255 gives 0xFF8000FF. Red is widened first, as a
        // plain int shifted by 24 would overflow from 128 up.
        return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
    }
};

// The hooks are given this object's address, so it must outlive its installation; static storage
// sees to that.
AvatarLayer s_avatarLayer;

} // namespace

void InstallRacerAvatars() { RacerAvatarHooks::Set(&s_avatarLayer); }

void RemoveRacerAvatars() { RacerAvatarHooks::Set(nullptr); }
