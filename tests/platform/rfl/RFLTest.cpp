/*
 * Checks the avatar library from the resource it starts with to the vertices it draws. The fixture
 * sets up GX and gives RFLInitRes work memory and a generated resource; until that is accepted the
 * queries fail. Avatars come from sources chosen by a data source and an index: the defaults, the
 * official ones a test registers, and middle databases filled from stored data. Icons and head
 * models are then built from such an avatar into memory the caller sizes with the library's own
 * functions, and drawing is seen through the GX state and a draw sink.
 */
#include "platform/rfl/RFL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "ArcWriter.h"
#include "platform/BigEndianBytes.h"
#include "platform/gx/GXState.h"

namespace {

// The id is the last byte of the creation identifier, so avatars with different ids count as
// different people, while two calls with the same id give equal ones. Fields not set here stay
// zero, among them the birthday and gender.
RFLAdditionalInfo Avatar(uint8_t id, bool favourite = false)
{
    RFLAdditionalInfo info{};
    // The size of the literal includes its terminating zero: seven 16-bit units, 14 bytes.
    std::memcpy(info.name, u"Tester", sizeof(u"Tester"));
    info.createID = {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, id}};
    info.favoriteColor = 4;
    info.favorite = favourite ? 1 : 0;
    info.height = info.build = 64;
    return info;
}

// Compares whole records, so fields a test never names, and the name's tail after its terminator,
// must survive as well.
bool SameAvatar(const RFLAdditionalInfo& a, const RFLAdditionalInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class RFLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GX comes first, because the tests go on to load settings into its state and draw.
        GXInit(m_fifo, sizeof m_fifo);
        // This copy is gone once SetUp returns, so nothing the tests do later may depend on
        // reading it.
        const std::vector<uint8_t> resource = MakeAvatarResource();
        ASSERT_EQ(RFLInitRes(m_work.data(), resource.data(), static_cast<uint32_t>(resource.size()), false),
                  RFLErrcode_Success);
    }
    void TearDown() override
    {
        RFLExit();
        // Official avatars are kept outside the fixture. One left behind would change later tests,
        // since a chosen database prefers them to the defaults.
        host_rfl::ClearOfficialAvatars();
    }

    // Held by the fixture so that it stays valid from RFLInitRes until RFLExit.
    std::vector<uint8_t> m_work = std::vector<uint8_t>(RFLGetWorkSize(false));
    alignas(32) uint8_t m_fifo[64 * 1024];
};

TEST_F(RFLTest, NothingIsReadBeforeTheResourceIsAccepted)
{
    const RFLAdditionalInfo official = Avatar(1);
    // Registered before the failures, so that "not available" below comes from the refused
    // resource and not from an empty slot.
    host_rfl::SetOfficialAvatar(3, &official);
    std::vector<uint8_t> resource = MakeAvatarResource();
    const auto size = static_cast<uint32_t>(resource.size());
    struct Case {
        const char* what;
        void* work;
        uint32_t size;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case spoils one input: the work pointer, the size or a header word. The short one
    // passes an intact resource and only claims fewer bytes.
    const Case cases[] = {
        {"no work memory", nullptr, size, [](std::vector<uint8_t>&) {}},
        {"short resource", m_work.data(), kRFLResHeaderBytes - 1, [](std::vector<uint8_t>&) {}},
        {"wrong magic", m_work.data(), size, [](std::vector<uint8_t>& r) { r[0] ^= 1; }},
        {"wrong version", m_work.data(), size, [](std::vector<uint8_t>& r) { host_bytes::Store32(&r[4], 2); }},
    };
    RFLAdditionalInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = resource;
        c.damage(damaged);
        // SetUp has already started the library successfully, so this also shows that a refused
        // call leaves it unavailable and does not fall back on the earlier resource.
        EXPECT_EQ(RFLInitRes(c.work, damaged.data(), c.size, false), RFLErrcode_Fatal);
        EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Default, nullptr, 0), RFLErrcode_NotAvailable);
        EXPECT_FALSE(RFLIsAvailableOfficialData(3));
        EXPECT_EQ(RFLGetAvailableOfficialDataNum(), 0);
        EXPECT_EQ(RFLLoadControllerAsync(0), RFLErrcode_NotAvailable);
    }

    // The same work memory and an unspoilt resource bring the library back, and the avatar
    // registered earlier is now visible.
    ASSERT_EQ(RFLInitRes(m_work.data(), resource.data(), size, false), RFLErrcode_Success);
    EXPECT_EQ(RFLGetAvailableOfficialDataNum(), 1);
    ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Official, nullptr, 3), RFLErrcode_Success);
    EXPECT_TRUE(SameAvatar(info, official));
    EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Official, nullptr, 4), RFLErrcode_NotAvailable);
    EXPECT_EQ(RFLLoadControllerAsync(0), RFLErrcode_Success);
    // Controller channels start at 0, and 4 is already past the last.
    EXPECT_EQ(RFLLoadControllerAsync(4), RFLErrcode_NotAvailable);
}

TEST_F(RFLTest, SixDistinctDefaultsAndNoAvatarsInRemotes)
{
    RFLAdditionalInfo seen[RFL_DEFAULT_CHAR_MAX];
    for (uint16_t i = 0; i < RFL_DEFAULT_CHAR_MAX; ++i) {
        ASSERT_EQ(RFLGetAdditionalInfo(&seen[i], RFLDataSource_Default, nullptr, i), RFLErrcode_Success);
        EXPECT_NE(seen[i].name[0], 0);
        EXPECT_LT(seen[i].favoriteColor, RFLFavoriteColor_Max);
        // Compares with the earlier ones only, which covers each pair once: 15 comparisons for six
        // avatars.
        for (uint16_t j = 0; j < i; ++j)
            EXPECT_NE(seen[i].createID, seen[j].createID);
    }
    RFLAdditionalInfo info;
    EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Default, nullptr, RFL_DEFAULT_CHAR_MAX),
              RFLErrcode_NotAvailable);
    for (int32_t chan = 0; chan < RFL_CONTROLLER_MAX; ++chan) {
        EXPECT_EQ(RFLGetAvailableControllerDataNum(chan), 0);
        EXPECT_FALSE(RFLIsAvailableControllerData(chan, 0));
        // The controller sources are consecutive values, so adding the channel selects the one
        // that belongs to it.
        EXPECT_EQ(RFLGetAdditionalInfo(&info, static_cast<RFLDataSource>(RFLDataSource_Controller1 + chan), nullptr, 0),
                  RFLErrcode_NotAvailable);
    }
    // Colours past the table read as colour 0.
    EXPECT_EQ(RFLGetFavoriteColor(RFLFavoriteColor_Max), RFLGetFavoriteColor(0));
}

TEST_F(RFLTest, StoredDataRoundTripsAndDamagedDataIsRefused)
{
    RFLAdditionalInfo original;
    ASSERT_EQ(RFLGetAdditionalInfo(&original, RFLDataSource_Default, nullptr, 2), RFLErrcode_Success);
    RFLStoreData stored;
    ASSERT_EQ(RFLGetStoreData(&stored, RFLDataSource_Default, 2), RFLErrcode_Success);
    RFLAdditionalInfo back;
    // The round trip is compared with the avatar read straight from the library, so an error in
    // encoding or decoding shows up as a difference.
    ASSERT_TRUE(host_rfl::DecodeStoreData(stored, &back));
    EXPECT_TRUE(SameAvatar(back, original));
    EXPECT_EQ(RFLGetStoreData(&stored, RFLDataSource_Default, 6), RFLErrcode_NotAvailable);

    // The two hooks reach different checks. An avatar changed before encoding carries a matching
    // checksum, so its field must be refused for its own value; bytes damaged afterwards must be
    // caught by the checksum.
    struct Case {
        const char* what;
        std::function<void(RFLAdditionalInfo&)> change; // re-encoded: the checksum matches
        std::function<void(RFLStoreData&)> damage;       // after encoding
    };
    // Generic, so the one lambda fits both hook types.
    const auto none = [](auto&) {};
    const Case cases[] = {
        {"a name byte flipped", none, [](RFLStoreData& d) { d.bytes[9] ^= 0x40; }},
        {"checksum flipped", none, [](RFLStoreData& d) { d.bytes[75] ^= 1; }},
        {"no creation identifier", [](RFLAdditionalInfo& i) { i.createID = {}; }, none},
        {"gender 2", [](RFLAdditionalInfo& i) { i.gender = 2; }, none},
        {"month 13", [](RFLAdditionalInfo& i) { i.birthMonth = 13; }, none},
        {"day 32", [](RFLAdditionalInfo& i) { i.birthDay = 32; }, none},
        {"colour 12", [](RFLAdditionalInfo& i) { i.favoriteColor = RFLFavoriteColor_Max; }, none},
        {"favourite 2", [](RFLAdditionalInfo& i) { i.favorite = 2; }, none},
        {"height 128", [](RFLAdditionalInfo& i) { i.height = 128; }, none},
        {"build 128", [](RFLAdditionalInfo& i) { i.build = 128; }, none},
    };
    std::vector<uint8_t> memory(RFLGetMiddleDBBufferSize(4));
    RFLMiddleDB db;
    RFLInitMiddleDB(&db, RFLMiddleDBType_Stored, memory.data(), 4);
    // One good entry goes in first, so the loop can show that a refused record neither adds to the
    // database nor disturbs what it holds.
    ASSERT_EQ(RFLAddMiddleDBStoreData(&db, &stored), RFLErrcode_Success);
    const std::vector<uint8_t> before = memory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Valid until the case changes it, and with another identifier than the stored default, so
        // accepting it would raise the count to 2.
        RFLAdditionalInfo info = Avatar(9);
        c.change(info);
        RFLStoreData data;
        host_rfl::EncodeStoreData(info, &data);
        c.damage(data);
        const char* reason = nullptr;
        EXPECT_FALSE(host_rfl::DecodeStoreData(data, &back, &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &data), RFLErrcode_Broken);
        EXPECT_EQ(RFLGetMiddleDBStoredSize(&db), 1);
        EXPECT_EQ(memory, before);
    }
}

TEST_F(RFLTest, MiddleDatabasesHoldWhatIsAddedOrChosen)
{
    std::vector<uint8_t> memory(RFLGetMiddleDBBufferSize(2));
    // Zeroed, which is the state the calls below must recognise as never initialised.
    RFLMiddleDB db{};
    RFLStoreData a, b, c;
    host_rfl::EncodeStoreData(Avatar(1), &a);
    host_rfl::EncodeStoreData(Avatar(2), &b);
    host_rfl::EncodeStoreData(Avatar(3), &c);
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &a), RFLErrcode_NotAvailable); // never initialised
    EXPECT_EQ(RFLUpdateMiddleDBAsync(&db), RFLErrcode_NotAvailable);
    // Neither an unknown type nor, further down, room for no entries gives a usable database: an
    // add is refused just as before any initialisation.
    RFLInitMiddleDB(&db, static_cast<RFLMiddleDBType>(5), memory.data(), 2);
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &a), RFLErrcode_NotAvailable);
    RFLInitMiddleDB(&db, RFLMiddleDBType_Stored, memory.data(), 0);
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &a), RFLErrcode_NotAvailable);

    RFLInitMiddleDB(&db, RFLMiddleDBType_Stored, memory.data(), 2);
    // A stored database has nothing to fetch, yet the update and the wait still report success.
    EXPECT_EQ(RFLUpdateMiddleDBAsync(&db), RFLErrcode_Success);
    EXPECT_EQ(RFLWaitAsync(), RFLErrcode_Success);
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &a), RFLErrcode_Success);
    // The creation identifier matches the entry already there, so the count stays at 1 and room is
    // left for b.
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &a), RFLErrcode_Success); // replaced in its entry
    EXPECT_EQ(RFLGetMiddleDBStoredSize(&db), 1);
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &b), RFLErrcode_Success);
    // Both entries are taken by a and b. The refused add must leave the count at 2.
    EXPECT_EQ(RFLAddMiddleDBStoreData(&db, &c), RFLErrcode_DBFull);
    EXPECT_EQ(RFLGetMiddleDBStoredSize(&db), 2);
    RFLAdditionalInfo info;
    ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, 1), RFLErrcode_Success);
    EXPECT_TRUE(SameAvatar(info, Avatar(2)));
    // Index 2 lies past the two stored entries, and a middle source without a database has none at
    // all.
    EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, 2), RFLErrcode_NotAvailable);
    EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, nullptr, 0), RFLErrcode_NotAvailable);

    // The chosen kind takes the default avatars while the console has none
    // of its own, and then the console's avatars in database order.
    RFLInitMiddleDB(&db, RFLMiddleDBType_Chosen, memory.data(), 2);
    EXPECT_EQ(RFLUpdateMiddleDBAsync(&db), RFLErrcode_Success);
    ASSERT_EQ(RFLGetMiddleDBStoredSize(&db), 2);
    for (uint16_t i = 0; i < 2; ++i) {
        RFLAdditionalInfo defaultAvatar;
        ASSERT_EQ(RFLGetAdditionalInfo(&defaultAvatar, RFLDataSource_Default, nullptr, i), RFLErrcode_Success);
        ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, i), RFLErrcode_Success);
        EXPECT_TRUE(SameAvatar(info, defaultAvatar)) << i;
    }
    // Registered out of order on purpose. Database order is 3, 7, 9, and with room for two the
    // result must be 3 and 7.
    for (uint8_t index : {9, 3, 7}) {
        const RFLAdditionalInfo avatar = Avatar(index);
        host_rfl::SetOfficialAvatar(index, &avatar);
    }
    // Initialising again empties the database; the avatars arrive only with the update.
    RFLInitMiddleDB(&db, RFLMiddleDBType_Chosen, memory.data(), 2);
    EXPECT_EQ(RFLGetMiddleDBStoredSize(&db), 0);
    EXPECT_EQ(RFLUpdateMiddleDBAsync(&db), RFLErrcode_Success);
    ASSERT_EQ(RFLGetMiddleDBStoredSize(&db), 2);
    for (uint16_t i = 0; i < 2; ++i) {
        ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, i), RFLErrcode_Success);
        EXPECT_TRUE(SameAvatar(info, Avatar(i == 0 ? 3 : 7)));
    }
}

TEST_F(RFLTest, IconsShowTheirBackgroundInRGB5A3)
{
    // 20 x 12 texels pad to 5 x 3 tiles of 4 x 4; a guard follows.
    const uint32_t bytes = GXGetTexBufferSize(20, 12, GX_TF_RGB5A3, GX_FALSE, 0);
    // RGB5A3 uses two bytes a texel, so a 4 x 4 tile takes 32 bytes and the icon 480.
    ASSERT_EQ(bytes, 5u * 3u * 32u);
    RFLAdditionalInfo avatar;
    ASSERT_EQ(RFLGetAdditionalInfo(&avatar, RFLDataSource_Default, nullptr, 1), RFLErrcode_Success);
    const GXColor favourite = RFLGetFavoriteColor(avatar.favoriteColor);
    // The opaque form of RGB5A3: the top bit set, then five bits each of red, green and blue.
    const auto opaque = static_cast<uint16_t>(0x8000 | (favourite.r >> 3) << 10 | (favourite.g >> 3) << 5 | favourite.b >> 3);
    struct Case {
        RFLIconBGType type;
        GXColor colour;
        uint16_t texel;
    };
    // The first case's own colour must be ignored. Full alpha gives the opaque form, so red is
    // 0x8000 | 31 << 10 = 0xFC00. Lower alpha gives a clear top bit, three bits of alpha and four
    // of each colour: 0x80 >> 5 is 4, hence 0x4FFF, and 0x1F >> 5 is 0, which leaves the high
    // digits 1, 3 and 5.
    const Case cases[] = {
        {RFLIconBG_Favorite, {1, 2, 3, 4}, opaque},
        {RFLIconBG_Direct, {255, 0, 0, 255}, 0xFC00},
        {RFLIconBG_Direct, {255, 255, 255, 0x80}, 0x4FFF},
        {RFLIconBG_Direct, {0x12, 0x34, 0x56, 0x1F}, 0x0135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texel);
        // The 32 bytes past the icon keep the 0xEE pattern unless the icon is written too far.
        std::vector<uint8_t> texture(bytes + 32, 0xEE);
        const RFLIconSetting setting{20, 12, c.type, c.colour, 0};
        ASSERT_EQ(RFLMakeIcon(texture.data(), RFLDataSource_Default, nullptr, 1, RFLExp_Smile, &setting),
                  RFLErrcode_Success);
        // With a plain background in every texel, the tile order does not matter and the texture
        // can be read straight through.
        for (uint32_t at = 0; at < bytes; at += 2)
            ASSERT_EQ(host_bytes::Load16(&texture[at]), c.texel) << at;
        for (uint32_t at = bytes; at < texture.size(); ++at)
            ASSERT_EQ(texture[at], 0xEE);
    }

    std::vector<uint8_t> texture(bytes, 0xEE);
    const RFLIconSetting setting{20, 12, RFLIconBG_Favorite, {}, 0};
    // No official avatar is registered in this test, so slot 0 is empty.
    EXPECT_EQ(RFLMakeIcon(texture.data(), RFLDataSource_Official, nullptr, 0, RFLExp_Normal, &setting),
              RFLErrcode_NotAvailable);
    // A width of zero is refused even though the avatar exists. After both refusals the texture
    // must still be all 0xEE.
    const RFLIconSetting empty{0, 12, RFLIconBG_Favorite, {}, 0};
    EXPECT_EQ(RFLMakeIcon(texture.data(), RFLDataSource_Default, nullptr, 0, RFLExp_Normal, &empty),
              RFLErrcode_NotAvailable);
    EXPECT_EQ(texture, std::vector<uint8_t>(bytes, 0xEE));
}

TEST_F(RFLTest, ModelsAreSizedByResolutionAndBuiltInTheirMemory)
{
    struct Case {
        RFLResolution resolution;
        uint32_t flags;
        uint32_t bytes;
    };
    // The size is that of one texture times the number of expressions: two flags at 128 give 2 x
    // 16384 = 32768. No flags count as one expression, a bit that names none adds nothing, and an
    // unknown resolution gives 0.
    const Case cases[] = {
        {RFLResolution_64, 0, 64 * 64},
        {RFLResolution_64, RFLExpFlag(RFLExp_Normal), 64 * 64},
        {RFLResolution_64M, RFLExpFlag(RFLExp_Normal), 5472}, // 4096 + 4096 / 3, rounded up to 32
        {RFLResolution_128, RFLExpFlag(RFLExp_Smile) | RFLExpFlag(RFLExp_Blink), 2 * 128 * 128},
        {RFLResolution_256, 0x80 | RFLExpFlag(RFLExp_OpenMouth), 256 * 256}, // bit 7 names no expression
        {static_cast<RFLResolution>(100), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(RFLGetModelBufferSize(c.resolution, c.flags), c.bytes);
    }

    // Filled with a pattern, so that bytes the model never wrote can be counted below.
    std::vector<uint8_t> memory(RFLGetModelBufferSize(RFLResolution_128M, 1), 0xEE);
    RFLCharModel model{};
    ASSERT_EQ(RFLInitCharModel(&model, RFLDataSource_Default, nullptr, 5, memory.data(), RFLResolution_128M, 1),
              RFLErrcode_Success);
    EXPECT_EQ(model.index, 5);
    EXPECT_EQ(model.buffer, memory.data());
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xEE), 0) << "the whole memory is the model's";
    // 5 was the last default avatar, so 6 has nothing to build from.
    EXPECT_EQ(RFLInitCharModel(&model, RFLDataSource_Default, nullptr, 6, memory.data(), RFLResolution_64, 1),
              RFLErrcode_NotAvailable);
}

TEST_F(RFLTest, HeadsLoadTheirMatricesIntoTheSettingsSlot)
{
    const RFLDrawCoreSetting setting{1, GX_TEXCOORD0, GX_TEXMAP0, 1, GX_TEV_SWAP0, GX_KCOLOR0, GX_TEVPREV, GX_PNMTX2,
                                     true};
    // The settings choose the matrix slot, so they are loaded before RFLSetMtx, which takes only
    // the matrix.
    RFLLoadVertexSetting(&setting);
    RFLLoadMaterialSetting(&setting);
    const host_gx::State& s = host_gx::GetState();
    EXPECT_EQ(s.currentPosMatrix, GX_PNMTX2);
    EXPECT_EQ(s.cullMode, GX_CULL_FRONT);
    EXPECT_EQ(s.numChans, 1);
    EXPECT_EQ(s.numTevStages, 1);

    // Scale 2 and a translation: the normals take the inverse transpose,
    // a scale of one half, and no translation.
    const Mtx modelView = {{2, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 2, 7}};
    RFLSetMtx(modelView);
    // GX_PNMTX2 is 6, a row number in matrix memory. Position rows have four floats, so the slot
    // starts at 24, after two matrices of 12; normal rows have three, so theirs starts at 18.
    const float* position = &s.matrices[GX_PNMTX2 * 4];
    // Walks the 3 x 4 matrix row by row: entry 7 is row 1, column 3, the translation 6.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(position[i], modelView[i / 4][i % 4]) << i;
    const float* normal = &s.normals[GX_PNMTX2 * 3];
    const float expected[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(normal[i], expected[i]) << i;
}

} // namespace

namespace {

// What a head of `info` draws: its vertices, as the chip is sent them.
std::vector<host_gx::DrawnVertex> DrawHead(const RFLAdditionalInfo& info)
{
    // Models are built from a source and an index, not from a loose record, so the avatar goes
    // through official slot 0. Each call replaces the one before.
    host_rfl::SetOfficialAvatar(0, &info);
    std::vector<uint8_t> memory(RFLGetModelBufferSize(RFLResolution_64M, 1));
    RFLCharModel model{};
    EXPECT_EQ(RFLInitCharModel(&model, RFLDataSource_Official, nullptr, 0, memory.data(), RFLResolution_64M, 1),
              RFLErrcode_Success);
    std::vector<host_gx::DrawRecord> drawn;
    // The sink points at a local vector, so it must be taken away again before this function
    // returns.
    host_gx::SetDrawSink(&drawn);
    const RFLDrawCoreSetting setting{1, GX_TEXCOORD0, GX_TEXMAP0, 1, GX_TEV_SWAP0, GX_KCOLOR0, GX_TEVPREV, GX_PNMTX2,
                                     false};
    RFLLoadVertexSetting(&setting);
    RFLLoadMaterialSetting(&setting);
    // Both passes are run, so the count below also covers a translucent primitive that should not
    // be there.
    RFLDrawOpaCore(&model, &setting);
    RFLDrawXluCore(&model, &setting);
    host_gx::SetDrawSink(nullptr);
    EXPECT_EQ(drawn.size(), 1u) << "one opaque primitive, nothing translucent";
    // A failed EXPECT does not stop the function, so an empty list is handled here and not
    // indexed.
    return drawn.empty() ? std::vector<host_gx::DrawnVertex>{} : drawn[0].vertices;
}

struct Extent {
    float width = 0.0f, height = 0.0f;
};
Extent ExtentOf(const std::vector<host_gx::DrawnVertex>& vertices)
{
    // Starts inside out, so the first vertex sets all four bounds. An empty list gives a negative
    // extent of -2e9, below that of a real head.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const host_gx::DrawnVertex& v : vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return {x1 - x0, y1 - y0};
}

} // namespace

// A head is built from what its avatar holds: drawn unlit in its vertex
// colours, its cap in the avatar's favourite colour, taller for a taller
// avatar and wider for a heavier one; the avatars of gender 1 have a cap
// that falls to the neck at the back. A model never built draws nothing.
TEST_F(RFLTest, HeadsAreBuiltFromTheirAvatarsData)
{
    // Packs a colour with red in the top byte, the form the drawn vertices carry: {1, 2, 3, 4}
    // becomes 0x01020304.
    const auto rgba = [](GXColor c) { return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a; };
    RFLAdditionalInfo plain = Avatar(1);
    // The low end of both ranges, so that the avatars with 127, the highest value stored data
    // accepts, differ as much as they can.
    plain.height = plain.build = 0;
    const std::vector<host_gx::DrawnVertex> small = DrawHead(plain);
    ASSERT_FALSE(small.empty());
    // Reads the state that DrawHead left behind, so it has to follow a draw.
    EXPECT_EQ(host_gx::GetState().channels[0].materialSource, GX_SRC_VTX);
    const uint32_t cap = rgba(RFLGetFavoriteColor(plain.favoriteColor));
    EXPECT_TRUE(std::any_of(small.begin(), small.end(), [&](const host_gx::DrawnVertex& v) { return v.colour == cap; }))
        << "the cap's top is in the favourite colour";

    RFLAdditionalInfo tall = plain;
    tall.height = 127;
    RFLAdditionalInfo heavy = plain;
    heavy.build = 127;
    EXPECT_GT(ExtentOf(DrawHead(tall)).height, ExtentOf(small).height);
    // Height must not leak into the width: the two are compared for exact equality, not just
    // closeness.
    EXPECT_EQ(ExtentOf(DrawHead(tall)).width, ExtentOf(small).width);
    EXPECT_GT(ExtentOf(DrawHead(heavy)).width, ExtentOf(small).width);
    RFLAdditionalInfo longCap = plain;
    longCap.gender = 1;
    // The part that falls to the neck is extra geometry, so it shows in the number of vertices.
    EXPECT_GT(DrawHead(longCap).size(), small.size());

    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    const RFLCharModel unbuilt{};
    // The null setting is acceptable here because a model that was never built is turned away
    // without drawing.
    RFLDrawOpaCore(&unbuilt, nullptr);
    host_gx::SetDrawSink(nullptr);
    EXPECT_TRUE(drawn.empty());
}
