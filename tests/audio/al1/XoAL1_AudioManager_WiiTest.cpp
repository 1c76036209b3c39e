/*
 * Checks the Wii side of the audio manager: remote speakers switched by the number of channels on
 * them, parsing of DSP sample data from banks, disc files and streams, and the listener matrix.
 * The tests move time on themselves, with Run, VIWaitForRetrace or FireDue, which gives speaker
 * requests and asynchronous reads the chance to finish. ParseFileFormat returns 0 for data it
 * takes and 1 for data it refuses, and a refused sample leaves m_DataBuffer null.
 */
#include "audio/al1/XoAL1_AudioManager_Wii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "WiiAudioFixture.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/controllers/InputScript.h"
#include "platform/controllers/WPAD.h"
#include "platform/controllers/WPADSpeaker.h"

namespace {

using XoAL1_AudioManager_WiiTest = WiiAudioFixture;

// Parses channel data of `format` from `location` named `name`, synchronously.
uint32_t ParseNamed(XoAL1_AudioManager_Wii& manager, XoAL1_ChannelData& data, char* name,
                    XoAL1_ChannelSourceFileFormat format, XoAL1_ChannelDataSourceLoc location)
{
    // The data keeps this pointer and the parse may rewrite the name in place, so callers pass a
    // writable array and not a literal.
    data.m_SourceFileName = name;
    data.m_SourceFileFormat = format;
    data.m_SourceLoc = location;
    bool done = true;
    return manager.ParseFileFormat(&data, nullptr, false, done);
}

bool MoteActive(int32_t remote) { return remote == 2; }

// Remote 2 connected, for the speaker calls and the game's hook alike.
class SpeakerTest : public WiiAudioFixture {
protected:
    SpeakerTest()
    {
        const std::string text = "0 remote2 alone\n";
        InputScriptError error{};
        EXPECT_TRUE(m_script.Parse(text.data(), text.size(), &error));
        host_input::SetScript(&m_script);
        WPADInit();
        uint32_t type = 0;
        VIWaitForRetrace();
        WPADProbe(2, &type);
        host_wpad_speaker::Reset();
        XoGameHooks hooks = {};
        hooks.moteActive = MoteActive;
        XoSetGameHooks(hooks);
    }
    // Takes the script away before m_script is destroyed, since the host was given its address.
    ~SpeakerTest() override { host_input::SetScript(nullptr); }

    // Starts `channel` on remote 2 with a long tone.
    void StartOnRemote(XoAL1_Channel_Wii& channel)
    {
        m_manager.AddChannel(&channel);
        channel.Allocate();
        // A failed ASSERT leaves this helper and not the test that called it, so the test's later
        // checks still run.
        ASSERT_EQ(channel.Assign(&m_tone, XoAL1_ChannelType_2D), 0u);
        // Set before every Start, because the index is back at -1 once a channel has started.
        channel.SetControllerIndex(2);
        ASSERT_EQ(channel.Start(), 0u);
    }

    InputScript m_script;
    XoAL1_ChannelData m_tone{"tone"};
};

TEST_F(SpeakerTest, TheFirstChannelOnARemoteUnmutesItAndTheLastMutesIt)
{
    // One second of tone at 32000 Hz outlasts the 120 ms that the test runs after the first start,
    // so neither channel ends by itself and changes the count.
    Load(m_tone, EncodeDSPADPCM(Tone(32000), 32000, false));
    Run(100); // connect, switch on, start, mute
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(1).m_status, WMSI_STATUS_DISCONNECTED);

    XoAL1_Channel_Wii first("first", &m_manager);
    XoAL1_Channel_Wii second("second", &m_manager);
    StartOnRemote(first);
    // The start turns the status into a request at once, and a later Run carries it out: OFF,
    // ON_REQ, PLAY here, and PLAY, OFF_REQ, OFF when the last channel goes.
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_ON_REQ);
    Run(20);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_PLAY);
    StartOnRemote(second);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetChannelCount(2), 2u);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_PLAY) << "the second changes nothing";
    EXPECT_EQ(first.GetControllerIndex(), -1) << "a remote is chosen again for each start";
    // 100 ms at 6 kHz is 600 samples, or 15 blocks of 40, and at four bits a sample a block is 20
    // bytes. The bound asks for 14 blocks, 280 bytes, which allows for one that is not complete
    // when the time is up.
    Run(100);
    // 100 ms of 6-kHz samples in blocks of 40, four bits each.
    EXPECT_GE(host_wpad_speaker::BytesSent(2), 14u * 20u);
    EXPECT_EQ(host_wpad_speaker::BytesSent(1), 0u);

    first.Stop();
    first.Release();
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_PLAY);
    second.Stop();
    second.Release();
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF_REQ);
    Run(20);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF);
    // Index -1 seen as unsigned stands for no remote and is accepted with 0. Remotes are numbered
    // 0 to 3, so 4 is refused with 1, as is taking a channel from a count of 0.
    EXPECT_EQ(XoAL1_AudioManager_Wii::AddChannelCount(0xFFFFFFFFu), 0u);
    EXPECT_EQ(XoAL1_AudioManager_Wii::AddChannelCount(4), 1u);
    EXPECT_EQ(XoAL1_AudioManager_Wii::DecrementChannelCount(2), 1u) << "none left";
}

TEST_F(SpeakerTest, DisablingTheSpeakersTwiceChangesNothingTheSecondTime)
{
    Run(100);
    ASSERT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF);
    XoAL1_AudioManager_Wii::AddChannelCount(2);
    EXPECT_EQ(m_manager.EnableWiiMoteSpeakers(false), 0u);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF_REQ);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(0).m_status, WMSI_STATUS_OFF_REQ);
    XoAL1_AudioManager_Wii::DecrementChannelCount(2);
    EXPECT_EQ(m_manager.EnableWiiMoteSpeakers(false), 0u);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF_REQ);
    // While the speakers are disabled the pending request is not carried out, so the status stays
    // at OFF_REQ however long the test runs. Enabling puts the remote back to DISCONNECTED, and it
    // has to be connected anew.
    Run(50);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_OFF_REQ) << "no speaker work while off";
    m_manager.EnableWiiMoteSpeakers(true);
    EXPECT_EQ(XoAL1_AudioManager_Wii::GetSpeaker(2).m_status, WMSI_STATUS_DISCONNECTED);
}

TEST_F(XoAL1_AudioManager_WiiTest, TheSpeakerFeedWaitsForAWholeBlock)
{
    AXInit();
    const OSTime start = OSGetTime();
    // At 6 kHz a period of 3 ms brings 18 samples. Two periods leave 36, less than a block of 40;
    // three make 54, from which one block is taken and 14 remain.
    host_alarm::FireDue(start + 2 * OSMicrosecondsToTicks(3000));
    ASSERT_EQ(AXRmtGetSamplesLeft(), 36u);
    XoAL1_AudioManager_Wii::UpdateWiimoteSpeaker(nullptr, nullptr);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 36u) << "fewer than 40: nothing taken";
    host_alarm::FireDue(start + 3 * OSMicrosecondsToTicks(3000));
    XoAL1_AudioManager_Wii::UpdateWiimoteSpeaker(nullptr, nullptr);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 14u);
}

TEST_F(XoAL1_AudioManager_WiiTest, BankDataLiesWhereItsNameSaysAndMustFitTheBank)
{
    XoAL1_AudioBank bank = {nullptr, 8192, static_cast<uint8_t*>(XoAL0_Allocate(8192, 1, XoAllocationPool_B, 32))};
    m_manager.AddAudioBank(&bank);
    DSPADPCMHeader header{};
    // 999 nibbles round up to 500 bytes, which with the 96-byte header make the size expected
    // below.
    header.num_adpcm_nibbles = 999;
    header.sample_rate = 22050;
    DSPStoreHeader(header, bank.m_DataBuffer + 4096);

    struct Case {
        const char* name;
        uint32_t result;
    };
    // The name must be a plain decimal offset: a sign, a trailing space, hex or an empty name is
    // refused, and so is a number too large for 32 bits. 8100 is well formed, but just 92 of the
    // bank's 8192 bytes follow it, fewer than the 96 of a header.
    const Case cases[] = {{"4096", 0},  {"+4096", 1}, {"4096 ", 1}, {"", 1},
                          {"8100", 1},  {"99999999999999", 1},      {"0x10", 1}};
    for (const Case& c : cases) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s", c.name);
        XoAL1_ChannelData data("banked");
        EXPECT_EQ(ParseNamed(m_manager, data, name, XoAL1_ChannelSourceFileFormat_DSP, XoAL1_ChannelDataSourceLoc_Bank),
                  c.result)
            << c.name;
        if (c.result == 0) {
            // The sample is used where it lies: the buffer points at the header inside the bank
            // and is not a copy, so the bank must outlive the data.
            EXPECT_EQ(data.m_DataBuffer, bank.m_DataBuffer + 4096);
            EXPECT_EQ(data.m_DataSize, 500u + 96u);
            EXPECT_EQ(data.m_BaseFrequency, 22050.0f);
            EXPECT_EQ(data.m_DataLocation, kXoDataLocationReady);
        }
    }
    // Data whose end passes the bank is refused too.
    header.num_adpcm_nibbles = 8002; // 4,097 bytes with the header: one past the bank
    DSPStoreHeader(header, bank.m_DataBuffer + 4096);
    char name[] = "4096";
    XoAL1_ChannelData data("banked");
    EXPECT_EQ(ParseNamed(m_manager, data, name, XoAL1_ChannelSourceFileFormat_DSP, XoAL1_ChannelDataSourceLoc_Bank), 1u);
}

// The voices play DSP-ADPCM only, at a rate a recording has, from data
// that lies in what holds it: a bank's sample or a sample file whose header
// says otherwise is refused, and the line says which file (and where in a
// bank).
TEST_F(XoAL1_AudioManager_WiiTest, SampleHeadersTheVoicesCannotPlayAreRefusedByName)
{
    char bankName[] = "sfx/horns.bnk";
    XoAL1_AudioBank bank = {bankName, 8192, static_cast<uint8_t*>(XoAL0_Allocate(8192, 1, XoAllocationPool_B, 32))};
    m_manager.AddAudioBank(&bank);
    // From offset 64 the bank holds the header and 8032 bytes of data:
    // 16064 nibbles.
    const struct {
        const char* what;
        uint16_t format;
        // Both limits are inclusive: 8000 and 96000 pass, 7999 and 96001 are refused.
        uint32_t rate;
        // 16064 nibbles fill the 8032 bytes exactly, and 16065 need one byte more. For 0xFFFFFFFF,
        // rounding up as (n + 1) / 2 in 32 bits would wrap to 0 and seem to fit, so that row must
        // be refused too.
        uint32_t nibbles;
        // Decides the wording for a bad end: with the flag set it is reported as the loop, with it
        // clear as the end address. A start past the data is reported as the loop even with the
        // flag clear.
        uint16_t loop;
        // Nibble addresses count from 0, so the last valid one is the number of nibbles less 1:
        // 16063 passes for 16064 nibbles, while 999 is refused for 999.
        uint32_t sa, ea;
        const char* refusal;
        uint32_t ca = 0;
    } cases[] = {
        {"DSP-ADPCM", kDSPFormatADPCM, 32000, 999, 0, 0, 0, nullptr},
        {"data to the bank's end", kDSPFormatADPCM, 96000, 16064, 1, 2, 16063, nullptr},
        {"16-bit samples", 0x10, 32000, 999, 0, 0, 0, "its sample format is not DSP-ADPCM (format 16, rate 32000)"},
        {"the lowest rate", kDSPFormatADPCM, 8000, 999, 0, 0, 0, nullptr},
        {"a rate of 0", kDSPFormatADPCM, 0, 999, 0, 0, 0,
         "its sample rate is outside 8000 to 96000 Hz (format 0, rate 0)"},
        {"a rate of 3 Hz", kDSPFormatADPCM, 3, 999, 0, 0, 0,
         "its sample rate is outside 8000 to 96000 Hz (format 0, rate 3)"},
        {"a rate just under the lowest", kDSPFormatADPCM, 7999, 999, 0, 0, 0,
         "its sample rate is outside 8000 to 96000 Hz (format 0, rate 7999)"},
        {"a rate past 96 kHz", kDSPFormatADPCM, 96001, 999, 0, 0, 0,
         "its sample rate is outside 8000 to 96000 Hz (format 0, rate 96001)"},
        {"a rate that wraps the pitch", kDSPFormatADPCM, 0xFFFFFFFFu, 999, 0, 0, 0,
         "its sample rate is outside 8000 to 96000 Hz (format 0, rate 4294967295)"},
        {"data past the bank's end", kDSPFormatADPCM, 32000, 16065, 0, 0, 0,
         "its data runs past the end of what holds it (format 0, rate 32000)"},
        {"the most nibbles a header can claim", kDSPFormatADPCM, 32000, 0xFFFFFFFFu, 0, 0, 0,
         "its data runs past the end of what holds it (format 0, rate 32000)"},
        {"a loop ending past the data", kDSPFormatADPCM, 32000, 999, 1, 2, 999,
         "its loop lies outside its data (format 0, rate 32000)"},
        {"a loop ending before it starts", kDSPFormatADPCM, 32000, 999, 1, 500, 400,
         "its loop lies outside its data (format 0, rate 32000)"},
        // The voice is given every address, looping or not.
        {"an end past the data", kDSPFormatADPCM, 32000, 999, 0, 2, 999,
         "its end address lies outside its data (format 0, rate 32000)"},
        {"a start past the data", kDSPFormatADPCM, 32000, 999, 0, 999, 2,
         "its loop lies outside its data (format 0, rate 32000)"},
        {"a current address past the data", kDSPFormatADPCM, 32000, 999, 0, 2, 998,
         "its current address lies outside its data (format 0, rate 32000)", 999},
    };
    for (const auto& c : cases) {
        DSPADPCMHeader header{};
        header.num_adpcm_nibbles = c.nibbles;
        header.sample_rate = c.rate;
        header.format = c.format;
        header.loop_flag = c.loop;
        header.sa = c.sa;
        header.ea = c.ea;
        header.ca = c.ca;
        DSPStoreHeader(header, bank.m_DataBuffer + 64);
        char offset[] = "64";
        XoAL1_ChannelData data("banked");
        m_hooks.Take();
        EXPECT_EQ(ParseNamed(m_manager, data, offset, XoAL1_ChannelSourceFileFormat_DSP, XoAL1_ChannelDataSourceLoc_Bank),
                  c.refusal != nullptr ? 1u : 0u)
            << c.what;
        const std::string said = m_hooks.Take();
        if (c.refusal == nullptr) {
            EXPECT_EQ(said, "") << c.what;
            continue;
        }
        EXPECT_EQ(said, std::string("XoA: Sample data refused - sfx/horns.bnk at offset 64: ") + c.refusal + "\n")
            << c.what;
        EXPECT_EQ(data.m_DataBuffer, nullptr) << c.what;
    }
}

class DSPFileTest : public WiiAudioFixture {
protected:
    void Parse(XoAL1_ChannelData& data, bool async, uint32_t expected)
    {
        bool done = true;
        uint32_t result = m_manager.ParseFileFormat(&data, nullptr, async, done);
        // An asynchronous parse is polled: the same call is repeated once per retrace until it
        // sets done or returns an error. After 20 frames the loop gives up, and the check on done
        // fails instead of the test hanging.
        for (int frame = 0; async && result == 0 && !done && frame < 20; ++frame) {
            VIWaitForRetrace();
            result = m_manager.ParseFileFormat(&data, nullptr, async, done);
        }
        EXPECT_EQ(result, expected) << async;
        EXPECT_TRUE(done || result != 0) << async;
    }
    TestDisc m_disc;
};

TEST_F(DSPFileTest, ASampleFileIsReadWholeUnderItsConsoleName)
{
    const std::vector<uint8_t> image = EncodeDSPADPCM(Tone(1000), 32000, false);
    m_disc.Write("Audio/hit.dsp", image);
    m_disc.Write("Audio/odd.dsp", std::vector<uint8_t>(image.begin(), image.end() - 1));
    m_disc.Mount();
    for (const bool async : {false, true}) {
        // Declared inside the loop because the parse rewrites it to .dsp; the asynchronous pass
        // needs .wav again to test the renaming.
        char name[] = "Audio/hit.wav";
        XoAL1_ChannelData data("hit");
        data.m_SourceFileName = name;
        data.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_WAV;
        data.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
        Parse(data, async, 0);
        EXPECT_STREQ(name, "Audio/hit.dsp");
        EXPECT_EQ(data.m_SourceFileFormat, XoAL1_ChannelSourceFileFormat_DSP);
        ASSERT_EQ(data.m_DataSize, image.size());
        EXPECT_EQ(std::vector<uint8_t>(data.m_DataBuffer, data.m_DataBuffer + image.size()), image);
        EXPECT_EQ(data.m_BaseFrequency, 32000.0f);
        ASSERT_NE(data.m_Expansion, nullptr);

        char odd[] = "Audio/odd.dsp";
        XoAL1_ChannelData bad("odd");
        bad.m_SourceFileName = odd;
        bad.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_DSP;
        bad.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
        Parse(bad, async, 1);
        EXPECT_EQ(bad.m_DataBuffer, nullptr) << "a length that is not whole 32-byte units";
        char missing[] = "Audio/none.dsp";
        bad.m_SourceFileName = missing;
        Parse(bad, async, 1);
    }
}

TEST_F(DSPFileTest, ASampleFileTheVoicesCannotPlayIsRefusedByName)
{
    const std::vector<uint8_t> image = EncodeDSPADPCM(Tone(1000), 32000, false);
    DSPADPCMHeader header = DSPLoadHeader(image.data());
    std::vector<uint8_t> wide = image;
    header.format = 0x10;
    DSPStoreHeader(header, wide.data());
    std::vector<uint8_t> still = image;
    // Read afresh from the good image; otherwise the changed format would come along, and the file
    // could be refused for that and not for its rate of 0.
    header = DSPLoadHeader(image.data());
    header.sample_rate = 0;
    DSPStoreHeader(header, still.data());
    // A header claiming more data than its file holds.
    std::vector<uint8_t> claims = image;
    header = DSPLoadHeader(image.data());
    // Two nibbles fit in each byte after the header, so this claims exactly one more than the file
    // holds.
    header.num_adpcm_nibbles = static_cast<uint32_t>(2 * (image.size() - kDSPHeaderSize) + 1);
    DSPStoreHeader(header, claims.data());
    m_disc.Write("Audio/wide.dsp", wide);
    m_disc.Write("Audio/still.dsp", still);
    m_disc.Write("Audio/claims.dsp", claims);
    m_disc.Write("Audio/odd.dsp", std::vector<uint8_t>(image.begin(), image.end() - 1));
    m_disc.Mount();
    // Each refusal is one line, and the sample memory the file was read
    // into is given back.
    for (const bool async : {false, true}) {
        for (const char* file :
             {"Audio/wide.dsp", "Audio/still.dsp", "Audio/claims.dsp", "Audio/odd.dsp", "Audio/none.dsp"}) {
            char name[32];
            std::snprintf(name, sizeof(name), "%s", file);
            XoAL1_ChannelData data("refused");
            data.m_SourceFileName = name;
            data.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_DSP;
            data.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
            // Measured before the parse and compared after it, so a refusal must leave pool B as
            // it was, whether the file was missing, of odd length or had a bad header.
            const uint32_t used = XoAL0_HeapManager::GetPoolBHeap()->GetUsedSize();
            m_hooks.Take();
            Parse(data, async, 1);
            EXPECT_EQ(data.m_DataBuffer, nullptr) << file;
            const std::string said = m_hooks.Take();
            // rfind with position 0 tests for a prefix; the reason that follows differs between
            // files and is not checked. The newline count shows that repeated asynchronous calls
            // do not repeat the line.
            EXPECT_EQ(said.rfind(std::string("XoA: Sample data refused - ") + file + ": ", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(XoAL0_HeapManager::GetPoolBHeap()->GetUsedSize(), used) << file;
        }
    }
}

TEST_F(XoAL1_AudioManager_WiiTest, StreamedDataIsOnlyMarkedUnderItsConsoleName)
{
    // A streamed name is changed more than that of a sample read whole: the backslash becomes a
    // slash, the letters upper case and .wav turns into .WAS. The test puts no such file on a
    // disc, and the block count of 0 below fits data that has not been read yet.
    char name[] = "music\\Track1.wav";
    XoAL1_ChannelData data("music");
    data.m_Streaming = true;
    EXPECT_EQ(ParseNamed(m_manager, data, name, XoAL1_ChannelSourceFileFormat_WAV, XoAL1_ChannelDataSourceLoc_File), 0u);
    EXPECT_STREQ(name, "MUSIC/TRACK1.WAS");
    ASSERT_NE(data.m_Expansion, nullptr);
    EXPECT_EQ(static_cast<XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM*>(data.m_Expansion)->m_NumberOfBlocks, 0u);

    char plain[] = "voice.WAV";
    XoAL1_ChannelData other("voice");
    EXPECT_EQ(ParseNamed(m_manager, other, plain, XoAL1_ChannelSourceFileFormat_WAV,
                         XoAL1_ChannelDataSourceLoc_NotAllocated),
              1u);
    EXPECT_STREQ(plain, "voice.WAV") << "only \".wav\" in small letters is renamed";
    XoAL1_ChannelData ogg("ogg");
    EXPECT_EQ(ParseNamed(m_manager, ogg, plain, XoAL1_ChannelSourceFileFormat_OGG, XoAL1_ChannelDataSourceLoc_File), 1u);
}

TEST_F(XoAL1_AudioManager_WiiTest, TheListenerMatrixFollowsTheListenerEachFrame)
{
    // Update builds the matrix from the stored listener, so it has to come between SetListener and
    // the calculation. Facing +x from the origin, a source at (3, 0, 0) is straight ahead: front
    // 1, right 0, distance 3.
    m_manager.SetListener({0, 0, 0}, {}, {0, 1, 0}, {1, 0, 0});
    m_manager.Update(16);
    float lr = 0, fr = 0, distance = 0, unused = 0;
    EXPECT_EQ(m_manager.CalculateLRFRAndDistance({3, 0, 0}, lr, fr, distance, unused), 0u);
    EXPECT_FLOAT_EQ(fr, 1.0f);
    EXPECT_FLOAT_EQ(lr, 0.0f);
    EXPECT_FLOAT_EQ(distance, 3.0f);
    // fr still holds 1 from the call before, so the 0 checked below must have been written by this
    // one. The source has no horizontal part and thus no direction to scale, and the shares must
    // still come out as plain zeros.
    m_manager.CalculateLRFRAndDistance({0, -4, 0}, lr, fr, distance, unused);
    EXPECT_EQ(lr, 0.0f) << "straight below";
    EXPECT_EQ(fr, 0.0f);
    EXPECT_FLOAT_EQ(distance, 4.0f);

    m_hooks.Take();
    XoAL1_Channel_Wii channel("c", &m_manager);
    m_manager.AddChannel(&channel);
    channel.Allocate();
    m_manager.ShowDebug();
    const std::string table = m_hooks.Take();
    EXPECT_NE(table.find("STRM |\n"), std::string::npos) << table;
    EXPECT_NE(table.find("CHAN |a|\n"), std::string::npos) << table;
}

} // namespace
