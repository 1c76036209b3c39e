/*
 * Turns speech scripts into 16-bit sound and into ADPCM banks, and checks each stage against the
 * one before it. ParseSpeechScript gives the lines, SpeakLine voices one of them and
 * MakeSpeechBank packs them all; the bank's offsets then travel through WriteBankIndex and
 * ReadBankIndex to ResolveDescription, which writes them into XML. Pitch is judged from the sound
 * itself with Period. Error messages are compared word for word, so a change of wording in the
 * parser has to be made here as well.
 */
#include "Speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DSPEncoder.h"
#include "SpeechBank.h"
#include "platform/audio/DSPADPCM.h"

namespace {

TEST(Speech, ScriptsThatDoNotMakeSenseAreRefusedWithTheirLine)
{
    // One letter over the limit of 200. It needs a name of its own because the table holds a bare
    // pointer into it.
    const std::string tooLong = "hi: " + std::string(201, 'a');
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"rate 16000\n", "no lines"},
        {"shout 3\nhi: Hello!\n", "line 1: unknown instruction \"shout\""},
        {"Hi: Hello!\n", "line 1: a line's name is made of a-z, 0-9 and _"},
        {"hi: Hello!\nhi: Again!\n", "line 2: a second line named hi"},
        {"hi: 3 laps\n", "line 1: a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?"},
        {"hi: !!!\n", "line 1: a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?"},
        {"hi:\n", "line 1: a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?"},
        {"voice 30 1 1\nhi: Hello!\n",
         "line 1: voice takes a pitch (50 .. 400 Hz), a formant scale (0.7 .. 1.5) and a pace (0.5 .. 2)"},
        {"voice 120 1\nhi: Hello!\n",
         "line 1: voice takes a pitch (50 .. 400 Hz), a formant scale (0.7 .. 1.5) and a pace (0.5 .. 2)"},
        {"level 1.5\nhi: Hello!\n", "line 1: level lies in 0 .. 1"},
        {"rate 96000\nhi: Hello!\n", "line 1: rate is a whole number from 8000 to 48000"},
        {"hi_{id}: Hello!\n", "line 1: a line for each racer, and no racer"},
        {"racer Blaze Blaze\nhi_{id}: Hi!\n",
         "line 1: racer takes a name (a-z, 0-9 and _), the name said and a voice or none"},
        {"racer blaze Blaze 30 1 1\nhi_{id}: Hi!\n",
         "line 1: voice takes a pitch (50 .. 400 Hz), a formant scale (0.7 .. 1.5) and a pace (0.5 .. 2)"},
        {"racer a A\nracer a B\nhi_{id}: Hi {Name}!\n", "line 3: a second line named hi_a"},
        {"hi: Hi {Name}!\n", "line 1: a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?"},
        {tooLong.c_str(), "line 1: a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?"},
    };
    for (const auto& c : cases) {
        SpeechScript script;
        std::string error;
        EXPECT_FALSE(ParseSpeechScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

// The strongest period between 2.5 and 20 ms in the middle of a sound, in
// samples: the pitch its voice speaks at.
size_t Period(const std::vector<int16_t>& pcm, uint32_t rate)
{
    const size_t from = pcm.size() / 3;
    const size_t span = pcm.size() / 3;
    size_t best = 0;
    double strongest = 0.0;
    // Lags run from 400 Hz down to 50 Hz, the pitches a voice may have: 40 to 320 samples at a
    // rate of 16000. The sums are not divided by their length, so they compare evenly as long as a
    // third of the sound is no shorter than the longest lag.
    for (size_t lag = rate / 400; lag <= rate / 50; ++lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + span && i + lag < pcm.size(); ++i)
            sum += static_cast<double>(pcm[i]) * pcm[i + lag];
        // Being strict, this keeps the shorter of two equally strong lags, such as one period over
        // two; with no positive sum at all, as in silence, the result stays 0.
        if (sum > strongest) {
            strongest = sum;
            best = lag;
        }
    }
    return best;
}

// Each line in the voice set before it: at its level, as long as its text,
// at its speaker's pitch, and the same on every run.
TEST(Speech, EachLineIsSpokenInTheVoiceAndAtTheLevelSetBeforeIt)
{
    SpeechScript script;
    std::string error;
    ASSERT_TRUE(ParseSpeechScript("# two speakers\nrate 16000\nlevel 0.4\nvoice 100 1.0 1.0\n"
                                  "low: Aah.\nlow_long: Aah, the harbour is a long way round.\n"
                                  "level 0.6\nvoice 220 1.17 1.0\nhigh: Aah.\n",
                                  &script, &error))
        << error;
    ASSERT_EQ(script.lines.size(), 3u);
    std::map<std::string, std::vector<int16_t>> said;
    for (const SpeechLine& line : script.lines)
        ASSERT_TRUE(SpeakLine(script, line.name, &said[line.name])) << line.name;
    EXPECT_FALSE(SpeakLine(script, "none", &said["none"]));

    const auto peak = [](const std::vector<int16_t>& pcm) {
        int top = 0;
        for (const int16_t s : pcm)
            top = std::max(top, std::abs(int{s}));
        return top;
    };
    // The level is the peak as a share of full scale: 0.4 * 32767 is 13106.8, so 13105 to 13108
    // pass.
    EXPECT_NEAR(peak(said["low"]), 0.4 * 32767, 2);
    EXPECT_NEAR(peak(said["high"]), 0.6 * 32767, 2);
    EXPECT_GT(said["low_long"].size(), 3 * said["low"].size()) << "a longer text takes longer";
    EXPECT_GT(said["low"].size(), 16000u / 5) << "a word takes a fifth of a second at least";
    // A hundred-hertz voice speaks within 15 % of its pitch (its line falls
    // from above it to below), the higher one as far about its own.
    const size_t low = Period(said["low"], 16000);
    const size_t high = Period(said["high"], 16000);
    // 100 Hz is 160 samples a period; whole-number division puts the limits at 139 and 188.
    EXPECT_GE(low, 16000u / 115);
    EXPECT_LE(low, 16000u / 85);
    // 220 Hz is about 73 samples a period; the limits are 63 and 85, so a match on two periods,
    // about 145, would fail.
    EXPECT_GE(high, 16000u / 253);
    EXPECT_LE(high, 16000u / 187);
    EXPECT_EQ(Speak(script.lines[0].voice, "Aah.", 16000, 0.4), said["low"]) << "the same every run";
}

// A racer table speaks each "{id}" line once for each racer, in the
// racer's own voice (or the voice before it), after the script's own lines;
// a description's <each> block is written out once for each name; a bank
// and a description may be made for one racer alone.
TEST(Speech, ARacerTableSpeaksEachRacersLinesInItsOwnVoiceAndDescribesThemOnce)
{
    SpeechScript script;
    std::string error;
    ASSERT_TRUE(ParseSpeechScript("voice 100 1.0 1.0\nlevel 0.4\nhi_{id}: Hello {Name}!\nown: Mine.\n"
                                  "racer low Lowe\nlevel 0.6\nracer high Hiram 220 1.17 1.0\n",
                                  &script, &error))
        << error;
    ASSERT_EQ(script.lines.size(), 3u);
    EXPECT_EQ(script.lines[0].name, "own");
    EXPECT_EQ(script.lines[1].name, "hi_low");
    EXPECT_EQ(script.lines[1].text, "Hello Lowe!");
    EXPECT_EQ(script.lines[1].voice.pitch, 100.0);
    EXPECT_EQ(script.lines[1].level, 0.4);
    EXPECT_EQ(script.lines[2].name, "hi_high");
    EXPECT_EQ(script.lines[2].text, "Hello Hiram!");
    // "level 0.6" stands between the two racers, after the {id} line. So a racer's line takes the
    // level in force at its racer instruction: 0.4 for low, 0.6 for high.
    EXPECT_EQ(script.lines[2].level, 0.6);
    std::vector<int16_t> high;
    ASSERT_TRUE(SpeakLine(script, "hi_high", &high));
    const size_t period = Period(high, 16000);
    EXPECT_GE(period, 16000u / 253) << "in the racer's own voice";
    EXPECT_LE(period, 16000u / 187);

    const std::map<std::string, uint32_t> values = {{"hi_low", 0}, {"hi_high", 64}};
    std::string xml;
    // For low, {ID} becomes LOW and @hi_{id} becomes @hi_low, which is then looked up and gives 0.
    // The name has to be filled in before the lookup, as values has no entry with braces.
    ASSERT_TRUE(ResolveDescription("<a/><each id=\"low high\"><c name=\"{ID}\" location=\"@hi_{id}\"/></each><b/>",
                                   values, &xml, &error))
        << error;
    EXPECT_EQ(xml, "<a/><c name=\"LOW\" location=\"0\"/><c name=\"HIGH\" location=\"64\"/><b/>");
    for (const char* bad : {"<each id=\"a\"><c/>", "<each id=\"a\"><each id=\"b\"></each></each>"}) {
        EXPECT_FALSE(ResolveDescription(bad, values, &xml, &error)) << bad;
        EXPECT_NE(error.find("<each"), std::string::npos) << bad << ": " << error;
    }

    // One racer's own bank and description: only the lines said of it.
    SpeechScript own = script;
    ASSERT_TRUE(KeepRacerLines("high", &own));
    ASSERT_EQ(own.lines.size(), 1u);
    EXPECT_EQ(own.lines[0].name, "hi_high");
    SpeechScript nobody = script;
    EXPECT_FALSE(KeepRacerLines("lo", &nobody)) << "no racer is named by a part of another's name";
    // Fills in the racer's name alone; the @ value is left for ResolveDescription, which needs a
    // bank's numbers.
    EXPECT_EQ(DescribeRacer("<c name=\"{ID}\" location=\"@hi_{id}\"/><d n=\"{id}{ID}\"/>", "high"),
              "<c name=\"HIGH\" location=\"@hi_high\"/><d n=\"highHIGH\"/>");
}

// A bank holds every line as a sample a voice can play, each on a 32-byte
// boundary at the offset its index gives; a description's "@" values take
// the bank's numbers, and a value no bank gives is refused.
TEST(Speech, ABankHoldsEveryLineWhereItsIndexSaysAndDescriptionsTakeItsNumbers)
{
    SpeechScript script;
    std::string error;
    ASSERT_TRUE(ParseSpeechScript("voice 120 1.0 1.2\nyes: Yes!\nno: No way.\nmaybe: Maybe, maybe not.\n", &script,
                                  &error))
        << error;
    const SpeechBank bank = MakeSpeechBank(script);
    ASSERT_EQ(bank.offsets.size(), 3u);
    EXPECT_EQ(bank.image.size() % 32, 0u);
    for (const SpeechLine& line : script.lines) {
        const uint32_t at = bank.offsets.at(line.name);
        EXPECT_EQ(at % 32, 0u) << line.name;
        // Each line is stored as a whole DSP image with its own header, so the offset leads to a
        // header and not straight to sound data.
        const DSPADPCMHeader header = DSPLoadHeader(bank.image.data() + at);
        // The script sets no rate, so 16000 is the default.
        EXPECT_EQ(header.sample_rate, 16000u) << line.name;
        EXPECT_EQ(header.format, kDSPFormatADPCM) << line.name;
        EXPECT_EQ(header.loop_flag, 0) << line.name;
        std::vector<int16_t> spoken;
        ASSERT_TRUE(SpeakLine(script, line.name, &spoken));
        EXPECT_EQ(header.num_samples, spoken.size()) << line.name;
        EXPECT_LE(at + kDSPHeaderSize + (header.num_adpcm_nibbles + 1) / 2, bank.image.size()) << line.name;
    }

    std::map<std::string, uint32_t> values;
    ASSERT_TRUE(ReadBankIndex(WriteBankIndex("talk.bnk", bank), &values, &error)) << error;
    // The index lists the bank file's own name with its size beside the lines' offsets, which is
    // how a description can ask for @talk.bnk.
    EXPECT_EQ(values.at("talk.bnk"), bank.image.size());
    EXPECT_EQ(values.at("maybe"), bank.offsets.at("maybe"));
    // Reading adds to the values already there, and talk.bnk is among them from the read above, so
    // a second number for it is refused.
    EXPECT_FALSE(ReadBankIndex("talk.bnk 5\n", &values, &error)) << "given twice";
    EXPECT_FALSE(ReadBankIndex("yes\n", &values, &error));

    std::string xml;
    // @talk.bnk and @no become decimal numbers, while the quoted @ in the comment and the @@ value
    // come through unchanged.
    ASSERT_TRUE(ResolveDescription("<!-- \"@\" values --><bank_data location=\"talk.bnk\" size=\"@talk.bnk\"/>"
                                   "<channel_data name=\"no\" type=\"bank\" location=\"@no\"/><x v=\"@@\"/>",
                                   values, &xml, &error))
        << error;
    EXPECT_EQ(xml, "<!-- \"@\" values --><bank_data location=\"talk.bnk\" size=\"" +
                       std::to_string(bank.image.size()) + "\"/><channel_data name=\"no\" type=\"bank\" location=\"" +
                       std::to_string(bank.offsets.at("no")) + "\"/><x v=\"@@\"/>");
    EXPECT_FALSE(ResolveDescription("<c location=\"@never\"/>", values, &xml, &error));
    EXPECT_EQ(error, "no bank gives @never");
}

} // namespace
