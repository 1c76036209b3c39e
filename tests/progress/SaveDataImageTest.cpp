/*
 * Checks the stored byte layout of a save and what reading does with values the game cannot use.
 * Written turns a SaveData into image bytes that are compared at fixed offsets; in the other
 * direction SaveImageBuilder plants raw values and ReadSaveImage turns them into fields. Reading
 * puts unusable values right and adds a text line for each to the list it is given, if any. An
 * image of the wrong size is refused instead, and the data stays as it was.
 */
#include "progress/SaveDataImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "SaveImageBuilder.h"
#include "progress/SaveData.h"

namespace {

using B = SaveImageBuilder;
using Image = std::vector<uint8_t>;

// The image starts filled with 0xEE so that a byte WriteSaveImage skips shows up. Over a zeroed
// buffer the padding checks would pass even if the writer never touched those bytes.
Image Written(const SaveData& data)
{
    Image image(kSaveImageSize, 0xEE);
    WriteSaveImage(data, image.data());
    return image;
}

// Passes no list for the repair lines. A refusal is reported with EXPECT_TRUE because ASSERT_TRUE
// cannot be used in a function that returns a value; the caller still gets a SaveData to go on
// with.
std::unique_ptr<SaveData> Read(const Image& image)
{
    auto data = std::make_unique<SaveData>();
    EXPECT_TRUE(ReadSaveImage(image.data(), static_cast<uint32_t>(image.size()), *data));
    return data;
}

// Pins the layout mostly with bare numbers, so a moved field cannot hide behind a constant that
// moved with it. The sections follow one another: four profiles of 130216 bytes end at 520864,
// four options blocks of 60 at 521104, four progress blocks of 50 at 521304, and 27 ghost slots of
// 24584 at 1185072. The current profile's number and four bytes of padding bring the size to
// 1185080.
TEST(SaveDataImage, FieldsLandAtTheirStoredOffsets)
{
    auto data = std::make_unique<SaveData>();
    data->m_uCurrentLicence = 2;
    LicenceStruct& second = data->m_Licence[1].m_LicenceData;
    std::strcpy(second.m_LicenceName, "ANNA");
    second.m_bBlankLicence = true;
    second.m_OnlineId[0] = 0xAB;
    // The last byte as well as the first, so the array's stored length is checked too: 15088 +
    // 115119 is 130207, right before the next field at 130208.
    second.m_OnlineId[LicenceStruct::kOnlineIdBytes - 1] = 0xCD;
    second.m_TrackInfo[0].m_uHash = 0x11223344;
    // The second track's ninth race: 1848 + 180 for the track, + 68 for its races, + 8 * 12 for
    // the race and + 4 for the time give profile offset 2196. Indexes above zero make a wrong
    // record size show.
    second.m_TrackInfo[1].m_BestRaces[8].m_uTime = 0x55667788;
    second.m_iMiiCreateId[7] = 0x99;
    second.m_MissionData[98].fBestScore = 1.5f;
    second.m_iVexaMilesCash = 0x01020304;
    data->m_OptionsData[3].m_AudioData.m_iMusicVolume = 37;
    data->m_OptionsData[3].m_DisplayData.m_iBrightness = -1;
    data->m_GhostSaveData.m_GhostSaveData[26].m_uiCompressedSize = 100;
    data->m_GameProgressSaveData[3].m_GameProgressSaveData.bAchievementComplete[49] = -2;

    const Image image = Written(*data);
    ASSERT_EQ(image.size(), 1185080u);
    const uint32_t p = B::ProfileAt(1);
    EXPECT_EQ(B::ReadU32(image, 1185072), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[p]), 5), std::string("ANNA\0", 5));
    EXPECT_EQ(image[p + B::Profile::kBlank], 1);
    EXPECT_EQ(image[p + 15088], 0xAB);
    EXPECT_EQ(image[p + 15088 + 115119], 0xCD);
    EXPECT_EQ(B::ReadU32(image, p + 1848 + 4), 0x11223344u);
    EXPECT_EQ(B::ReadU32(image, p + 1848 + 180 + 68 + 8 * 12 + 4), 0x55667788u);
    EXPECT_EQ(image[p + 130208 + 7], 0x99);
    // 1.5f is stored by its bit pattern: exponent 127 and the top fraction bit give 0x3FC00000.
    EXPECT_EQ(B::ReadU32(image, p + 144 + 98 * 16 + 8), 0x3FC00000u);
    EXPECT_EQ(B::ReadU32(image, p + B::Profile::kVexaMilesCash), 0x01020304u);
    EXPECT_EQ(B::ReadU32(image, 520864 + 3 * 60 + 36), 37u);
    EXPECT_EQ(B::ReadU32(image, 520864 + 3 * 60 + 56), 0xFFFFFFFFu);
    // -2 as one signed byte is 0xFE. Writing stores the field as it stands; it is reading that
    // would turn it into 1.
    EXPECT_EQ(image[521104 + 3 * 50 + 49], 0xFE);
    EXPECT_EQ(B::ReadU32(image, 521304 + 26 * 24584 + 24576), 100u);
    EXPECT_EQ(B::ReadU32(image, 521304 + 24576), 0u) << "the first ghost slot";
    // Padding is written zero.
    for (const uint32_t at : {p + 22, p + 23, p + 14897, 520864 + 18u, 520864 + 49u, 1185076u, 1185079u})
        EXPECT_EQ(image[at], 0) << at;
}

TEST(SaveDataImage, AReadImageWritesBackTheSameBytes)
{
    // Any bytes, once read, are a valid image: reading it again changes
    // nothing, and what the builder wrote reads back as written.
    Image noise(kSaveImageSize);
    // A fixed seed gives the same noise on every run. The noise is not compared with the first
    // copy, because reading repairs values and writing zeroes the padding; one pass has to settle
    // everything.
    std::mt19937 random(1234);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    const Image once = Written(*Read(noise));
    const Image twice = Written(*Read(once));
    EXPECT_EQ(once, twice);

    // The default options are needed because zeroed ones would not survive: 0 laps, for one, is
    // read as 3, and the bytes written back would differ. The planted values are odd but legal,
    // such as a negative score, so they must come back bit for bit.
    B builder;
    builder.DefaultOptions()
        .U32(B::ProfileAt(3) + B::Profile::kVexaMilesCash, 0xA1B2C3D4)
        .F32(B::ProfileAt(0) + B::Profile::kMissions + 8, -2.25f)
        .U32(B::OptionsAt(1) + B::Options::kPlayList, 0x80000001)
        .U32(B::kCurrentProfileAt, 3);
    const auto data = Read(builder.Image());
    EXPECT_EQ(data->m_Licence[3].m_LicenceData.m_iVexaMilesCash, 0xA1B2C3D4u);
    EXPECT_EQ(data->m_Licence[0].m_LicenceData.m_MissionData[0].fBestScore, -2.25f);
    EXPECT_EQ(data->m_OptionsData[1].m_AudioData.m_iPlayList, static_cast<int32_t>(0x80000001));
    EXPECT_EQ(data->m_uCurrentLicence, 3u);
    EXPECT_EQ(Written(*data), builder.Image());
}

// Each value out of its range is read as the one the game can use, with
// one line naming the field; a value in range is kept without a line.
TEST(SaveDataImage, AHostileImageIsReadNormalisedWithALinePerField)
{
    // One value planted in a good image: make puts it in, holds looks at the field that was read,
    // and lines is the number of repair lines expected.
    struct Case {
        const char* what;
        std::function<void(B&)> make;
        std::function<bool(const SaveData&)> holds;
        size_t lines; // 1: repaired, 0: kept
    };
    const uint32_t p = B::ProfileAt(2);
    const uint32_t o = B::OptionsAt(1);
    // Mission records are 16 bytes, so mission 5 starts 80 bytes into the table, with its rank at
    // + 4, score at + 8 and unlock flags at + 12.
    const uint32_t m5 = p + B::Profile::kMissions + 5 * 16;
    const auto mission5 = [](const SaveData& d) -> const MissionData& {
        return d.m_Licence[2].m_LicenceData.m_MissionData[5];
    };
    const auto rules = [](const SaveData& d) -> const SaveRuleData& { return d.m_OptionsData[1].m_RuleData; };
    const auto gp = [](const SaveData& d) { return d.m_Licence[2].m_LicenceData.m_Tournaments[9].m_uBestPosition; };
    const uint32_t gp9 = p + B::Profile::kTournaments + 9 * 12 + 4;
    // Profile 1's progress byte of an achievement slot.
    static const auto award = [](const SaveData& d, uint32_t slot) {
        return d.m_GameProgressSaveData[1].m_GameProgressSaveData.bAchievementComplete[slot];
    };
    // Rules and volumes out of range fall back to a new profile's default, not to the nearest
    // limit: 100 laps become 3, not 99, and music volume 101 becomes 90, not 100. Unlock flags
    // keep the bits of 6 at most, and the bit of value 4 counts only along with that of value 2,
    // so 3 becomes 2, 255 becomes 6 and 4 becomes locked. An achievement byte other than 0 counts
    // as awarded, whatever its sign.
    const Case cases[] = {
        {"current profile 7 becomes 0", [](B& b) { b.U32(B::kCurrentProfileAt, 7); },
         [](const SaveData& d) { return d.m_uCurrentLicence == 0; }, 1},
        {"a name filling its field is cut at 19 characters", [&](B& b) { b.Text(p, "ABCDEFGHIJKLMNOPQRST"); },
         [](const SaveData& d) { return std::string(d.m_Licence[2].m_LicenceData.m_LicenceName) == "ABCDEFGHIJKLMNOPQRS"; },
         1},
        {"a bool of 5 is true", [&](B& b) { b.U8(p + B::Profile::kBlank, 5); },
         [](const SaveData& d) { return d.m_Licence[2].m_LicenceData.m_bBlankLicence; }, 1},
        {"rank 200 becomes 7", [&](B& b) { b.U8(m5 + 4, 200); },
         [&](const SaveData& d) { return mission5(d).eBestRank == 7; }, 1},
        {"rank 6 stays", [&](B& b) { b.U8(m5 + 4, 6); }, [&](const SaveData& d) { return mission5(d).eBestRank == 6; },
         0},
        {"a best score that is not a number is 0", [&](B& b) { b.F32(m5 + 8, std::nanf("")); },
         [&](const SaveData& d) { return mission5(d).fBestScore == 0.0f; }, 1},
        {"an endless best score is 0", [&](B& b) { b.F32(m5 + 8, HUGE_VALF); },
         [&](const SaveData& d) { return mission5(d).fBestScore == 0.0f; }, 1},
        {"a best score of 338 stays", [&](B& b) { b.F32(m5 + 8, 338.0f); },
         [&](const SaveData& d) { return mission5(d).fBestScore == 338.0f; }, 0},
        {"unlock flags 3 are unlocked", [&](B& b) { b.U8(m5 + 12, 3); },
         [&](const SaveData& d) { return mission5(d).uUnlockFlags == MissionData::kUnlocked; }, 1},
        {"unlock flags 255 are unlocked and not yet played", [&](B& b) { b.U8(m5 + 12, 255); },
         [&](const SaveData& d) { return mission5(d).uUnlockFlags == 6; }, 1},
        {"unlock flags 4 are locked", [&](B& b) { b.U8(m5 + 12, 4); },
         [&](const SaveData& d) { return mission5(d).uUnlockFlags == MissionData::kLocked; }, 1},
        {"unlock flags 6 stay", [&](B& b) { b.U8(m5 + 12, 6); },
         [&](const SaveData& d) { return mission5(d).uUnlockFlags == 6; }, 0},
        {"a grand prix best place of 8 is never finished", [&](B& b) { b.U8(gp9, 8); },
         [&](const SaveData& d) { return gp(d) == TournamentInfo::kNeverFinished; }, 1},
        {"a grand prix best place of 7 stays", [&](B& b) { b.U8(gp9, 7); }, [&](const SaveData& d) { return gp(d) == 7; },
         0},
        {"0 racers are 8", [&](B& b) { b.U32(o + B::Options::kNumRacers, 0); },
         [&](const SaveData& d) { return rules(d).m_iNumRacers == 8; }, 1},
        {"9 racers are 8", [&](B& b) { b.U32(o + B::Options::kNumRacers, 9); },
         [&](const SaveData& d) { return rules(d).m_iNumRacers == 8; }, 1},
        {"1 racer stays", [&](B& b) { b.U32(o + B::Options::kNumRacers, 1); },
         [&](const SaveData& d) { return rules(d).m_iNumRacers == 1; }, 0},
        {"0 laps are 3", [&](B& b) { b.U32(o + B::Options::kNumLaps, 0); },
         [&](const SaveData& d) { return rules(d).m_iNumLaps == 3; }, 1},
        {"100 laps are 3", [&](B& b) { b.U32(o + B::Options::kNumLaps, 100); },
         [&](const SaveData& d) { return rules(d).m_iNumLaps == 3; }, 1},
        {"99 laps, as the menus offer, stay", [&](B& b) { b.U32(o + B::Options::kNumLaps, 99); },
         [&](const SaveData& d) { return rules(d).m_iNumLaps == 99; }, 0},
        {"difficulty 3 is easy", [&](B& b) { b.U32(o + B::Options::kDifficulty, 3); },
         [&](const SaveData& d) { return rules(d).m_eDifficulty == eDL_Easy; }, 1},
        {"item types -1 are all", [&](B& b) { b.U32(o + B::Options::kItemTypes, 0xFFFFFFFF); },
         [&](const SaveData& d) { return rules(d).m_eItemTypes == eIT_ALL; }, 1},
        {"music volume 101 is 90", [&](B& b) { b.U32(o + B::Options::kMusicVolume, 101); },
         [](const SaveData& d) { return d.m_OptionsData[1].m_AudioData.m_iMusicVolume == 90; }, 1},
        {"speech volume -5 is 90", [&](B& b) { b.U32(o + B::Options::kSpeechVolume, 0xFFFFFFFB); },
         [](const SaveData& d) { return d.m_OptionsData[1].m_AudioData.m_iSpeechVolume == 90; }, 1},
        {"effects volume 0 stays", [&](B& b) { b.U32(o + B::Options::kEffectsVolume, 0); },
         [](const SaveData& d) { return d.m_OptionsData[1].m_AudioData.m_iEffectsVolume == 0; }, 0},
        {"brightness 1000 is 50", [&](B& b) { b.U32(o + B::Options::kBrightness, 1000); },
         [](const SaveData& d) { return d.m_OptionsData[1].m_DisplayData.m_iBrightness == 50; }, 1},
        {"an achievement byte of 2 is awarded", [](B& b) { b.U8(B::kProgressAt + 50 + 7, 2); },
         [](const SaveData& d) { return award(d, 7) == 1; }, 1},
        {"an achievement byte of 0x80 is awarded", [](B& b) { b.U8(B::kProgressAt + 50 + 7, 0x80); },
         [](const SaveData& d) { return award(d, 7) == 1; }, 1},
        {"an achievement byte of 0xFF is awarded", [](B& b) { b.U8(B::kProgressAt + 50 + 7, 0xFF); },
         [](const SaveData& d) { return award(d, 7) == 1; }, 1},
        {"an achievement byte of 1 stays", [](B& b) { b.U8(B::kProgressAt + 50 + 7, 1); },
         [](const SaveData& d) { return award(d, 7) == 1; }, 0},
        {"a ghost longer than its clip is no ghost", [](B& b) { b.U32(B::GhostAt(4) + B::kGhostCompressedSize, 24577); },
         [](const SaveData& d) { return d.m_GhostSaveData.m_GhostSaveData[4].m_uiCompressedSize == 0; }, 1},
        {"a ghost filling its clip stays", [](B& b) { b.U32(B::GhostAt(4) + B::kGhostCompressedSize, 24576); },
         [](const SaveData& d) { return d.m_GhostSaveData.m_GhostSaveData[4].m_uiCompressedSize == 24576; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new builder per case keeps the repairs of one case out of the next. The defaults
        // matter here too, as a kept value must end with no lines at all.
        B builder;
        builder.DefaultOptions();
        c.make(builder);
        auto data = std::make_unique<SaveData>();
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadSaveImage(builder.Image().data(), kSaveImageSize, *data, &lines));
        EXPECT_TRUE(c.holds(*data));
        // A second line would mean that something besides the planted value was repaired. The
        // first line is printed on failure, if there is one.
        EXPECT_EQ(lines.size(), c.lines) << (lines.empty() ? std::string() : lines[0]);
    }
}

// Each line names the value by the records that hold it, down to the
// element, and its stored place.
TEST(SaveDataImage, ARepairLineNamesTheRecordsAndTheFieldOfTheValue)
{
    const uint32_t rank = B::ProfileAt(2) + B::Profile::kMissions + 5 * 16 + 4;
    const uint32_t bestPlace = B::ProfileAt(0) + B::Profile::kTournaments + 9 * 12 + 4;
    const uint32_t award = B::kProgressAt + 50 + 7;
    const uint32_t ghost = B::GhostAt(4) + B::kGhostCompressedSize;
    const uint32_t laps = B::OptionsAt(3) + B::Options::kNumLaps;
    B builder;
    builder.DefaultOptions().U8(rank, 200).U8(bestPlace, 9).U8(award, 0x80).U32(ghost, 30000).U32(laps, 0);
    // Twenty letters fill the name's field and leave no terminator, so the reader has to end the
    // text in its last byte.
    builder.Text(B::ProfileAt(1), std::string(20, 'N'));
    auto data = std::make_unique<SaveData>();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSaveImage(builder.Image().data(), kSaveImageSize, *data, &lines));
    const auto at = [](uint32_t byte) { return " at byte " + std::to_string(byte) + ": "; };
    // The lines follow the order of the stored bytes, not that of the builder's calls: the lap
    // count was planted after the achievement byte and the ghost, yet is listed before both.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "m_Licence[0].m_Tournaments[9].m_uBestPosition" + at(bestPlace) + "9 is not 0 to 7 or 255, read as 255",
                         "m_Licence[1].m_LicenceName" + at(B::ProfileAt(1)) + "a text without its end, cut at its last byte",
                         "m_Licence[2].m_MissionData[5].eBestRank" + at(rank) + "200 is outside 0 to 7, read as 7",
                         "m_OptionsData[3].m_RuleData.m_iNumLaps" + at(laps) + "0 is outside 1 to 99, read as 3",
                         "m_GameProgressSaveData[1].m_GameProgressSaveData.bAchievementComplete[7]" + at(award) +
                             "128 is outside 0 to 1, read as 1",
                         "m_GhostSaveData.m_GhostSaveData[4].m_uiCompressedSize" + at(ghost) +
                             "30000 is outside 0 to 24576, read as 0",
                     }));
}

TEST(SaveDataImage, AnImageOfAnyOtherSizeIsRefusedUnread)
{
    B builder;
    builder.DefaultOptions().U32(B::kCurrentProfileAt, 1);
    auto data = std::make_unique<SaveData>();
    // The image names profile 1 and the data already holds 3, so a read that began before the size
    // was checked would show at the end.
    data->m_uCurrentLicence = 3;
    TTYCapture tty(tty::kGame);
    // One byte short, one byte long, and empty. For size 0 the vector keeps one byte, so the
    // reader gets a real pointer and has to refuse by the size alone.
    for (const uint32_t size : {kSaveImageSize - 1, kSaveImageSize + 1, 0u}) {
        Image image = builder.Image();
        image.resize(size == 0 ? 1 : size);
        EXPECT_FALSE(ReadSaveImage(image.data(), size, *data)) << size;
    }
    EXPECT_EQ(data->m_uCurrentLicence, 3u);
    // The text looked for is the first refusal's: 1185080 - 1 is 1185079.
    EXPECT_NE(tty.Take().find("a save image of 1185079 bytes refused"), std::string::npos);
}

} // namespace
