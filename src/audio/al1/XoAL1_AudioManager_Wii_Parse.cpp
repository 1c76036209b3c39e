// Channel data on the console: DSP-ADPCM samples inside a loaded bank or in
// a file of their own, read whole into sample memory; streamed data is only
// marked (the streamer reads it while it plays).
#include <cstring>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Refusal.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "platform/audio/DSPADPCM.h"

namespace {

constexpr uint32_t kExpansionType = XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM::kType;

XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM* NewExpansion()
{
    auto* expansion = XoAL0_NewArray<XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM>(1, XoAllocationPool_A, 4);
    if (expansion != nullptr)
        expansion->m_Type = kExpansionType;
    return expansion;
}

// "name.wav" names the console's converted file: "name.dsp", or "name.was"
// for a stream. Only the first ".wav" (exact case) changes.
void RenameWav(char* name, const char* extension)
{
    if (name == nullptr)
        return;
    if (char* dot = std::strstr(name, ".wav"); dot != nullptr)
        std::memcpy(dot + 1, extension, 3);
}

// The decimal offset of bank-resident data: digits only, at most the bank's size.
bool ParseOffset(const char* text, uint32_t limit, uint32_t* offset)
{
    if (text == nullptr || *text == '\0')
        return false;
    uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > limit)
            return false;
    }
    *offset = static_cast<uint32_t>(value);
    return true;
}

// Says why the sample in `file` is refused, in the one line
// CheckSampleHeader gives a header it refuses.
void RefuseSampleFile(const char* file, const char* problem)
{
    XoOutput("XoA: Sample data refused - %s: %s\n", file != nullptr ? file : "", problem);
    SaySoundRefused(file, nullptr, problem);
}

} // namespace

const char* XoAL1_AudioManager_Wii::SampleHeaderProblem(const DSPADPCMHeader& header, uint64_t available)
{
    // The voices decode DSP-ADPCM only; another format would be read as
    // wider samples, past the data's end. The data's nibbles (and a loop's
    // addresses in them) must lie in what was loaded, or the voice reads on
    // past it.
    // The voice is set up with the start, loop, end and current addresses
    // whether it loops or not: a sample any of them misses is never played,
    // so it is refused here, once, rather than at every play.
    const uint64_t size = (uint64_t{header.num_adpcm_nibbles} + 1) / 2 + kDSPHeaderSize;
    const uint32_t nibbles = header.num_adpcm_nibbles;
    const bool loopOutside =
        header.sa >= nibbles || (header.loop_flag != 0 && (header.sa > header.ea || header.ea >= nibbles));
    return header.format != kDSPFormatADPCM       ? "its sample format is not DSP-ADPCM"
           : header.sample_rate < kMinSampleRate || header.sample_rate > kMaxSampleRate
               ? "its sample rate is outside 8000 to 96000 Hz"
           : size > available                     ? "its data runs past the end of what holds it"
           : loopOutside                          ? "its loop lies outside its data"
           : header.ea >= nibbles                 ? "its end address lies outside its data"
           : header.ca >= nibbles                 ? "its current address lies outside its data"
                                                  : nullptr;
}

bool XoAL1_AudioManager_Wii::CheckSampleHeader(const DSPADPCMHeader& header, uint64_t available, const char* file,
                                               const char* offset)
{
    const char* problem = SampleHeaderProblem(header, available);
    if (problem == nullptr)
        return true;
    XoOutput("XoA: Sample data refused - %s%s%s: %s (format %u, rate %u)\n", file != nullptr ? file : "",
             offset != nullptr ? " at offset " : "", offset != nullptr ? offset : "", problem,
             static_cast<uint32_t>(header.format), header.sample_rate);
    SaySoundRefused(file, offset, problem);
    return false;
}

uint32_t XoAL1_AudioManager_Wii::ParseFileFormat(XoAL1_ChannelData* data, uint8_t* /*buffer*/, bool async, bool& done)
{
    const bool starting = !async || done;
    if (data->m_SourceFileFormat == XoAL1_ChannelSourceFileFormat_WAV) {
        data->m_SourceFileFormat =
            data->m_Streaming ? XoAL1_ChannelSourceFileFormat_WAS : XoAL1_ChannelSourceFileFormat_DSP;
        if (starting)
            RenameWav(data->m_SourceFileName, data->m_Streaming ? "was" : "dsp");
    }
    switch (data->m_SourceFileFormat) {
    case XoAL1_ChannelSourceFileFormat_DSP:
        if (data->m_SourceLoc == XoAL1_ChannelDataSourceLoc_Bank) {
            const uint32_t result = ParseBankData(data);
            done = true;
            return result;
        }
        if (data->m_SourceLoc == XoAL1_ChannelDataSourceLoc_File)
            return ParseDSPFile(data, async, done);
        return 1;
    case XoAL1_ChannelSourceFileFormat_WAS: {
        if (data->m_SourceFileName == nullptr)
            return 1;
        if (starting) {
            for (char* c = data->m_SourceFileName; *c != '\0'; ++c)
                *c = *c == '\\' ? '/' : (*c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c);
        }
        XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM* expansion = NewExpansion();
        if (expansion == nullptr)
            return 1;
        data->m_Expansion = expansion;
        done = true;
        return 0;
    }
    default:
        return 1;
    }
}

// Data inside the bank loaded last: its name is the byte offset of its
// header in the bank. Header and data must lie inside the bank.
uint32_t XoAL1_AudioManager_Wii::ParseBankData(XoAL1_ChannelData* data)
{
    const XoAL1_AudioBank* bank = m_pLoadingAudioBank;
    uint32_t offset = 0;
    if (bank == nullptr || bank->m_DataBuffer == nullptr)
        return 1;
    if (!ParseOffset(data->m_SourceFileName, bank->m_Size, &offset) || bank->m_Size - offset < kDSPHeaderSize) {
        SaySoundRefused(bank->m_SourceFileName, data->m_SourceFileName, "its header lies past the bank's end");
        return 1;
    }
    const DSPADPCMHeader header = DSPLoadHeader(bank->m_DataBuffer + offset);
    if (!CheckSampleHeader(header, bank->m_Size - offset, bank->m_SourceFileName, data->m_SourceFileName))
        return 1;
    const uint64_t size = (uint64_t{header.num_adpcm_nibbles} + 1) / 2 + kDSPHeaderSize;
    data->m_DataBuffer = bank->m_DataBuffer + offset;
    data->m_Expansion = nullptr;
    data->m_DataLocation = kXoDataLocationReady;
    data->m_DataSize = static_cast<uint32_t>(size);
    data->m_BaseFrequency = static_cast<float>(header.sample_rate);
    return 0;
}

uint32_t XoAL1_AudioManager_Wii::ParseDSPFile(XoAL1_ChannelData* data, bool async, bool& done)
{
    if (data->m_SourceFileName == nullptr)
        return 1;
    if (!async || done) {
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Open;
        m_asyncDataPtr = nullptr;
        m_asyncFileLength = 0;
        data->m_DataBuffer = nullptr;
        data->m_DataSize = 0;
    }
    done = false;
    while (m_amFileLoadState != XoAL1_AudioManagerFileLoadState_Done) {
        if (async && m_asyncFile.IsAsyncBusy())
            return 0;
        if (StepDSPFile(data, async) != 0)
            return 1;
        if (async && m_amFileLoadState != XoAL1_AudioManagerFileLoadState_Done)
            return 0;
    }
    done = true;
    return 0;
}

// One step of a file load; 1 ends the load (state Done) with the data
// unloaded, its refusal said in one line and its sample memory given back.
uint32_t XoAL1_AudioManager_Wii::StepDSPFile(XoAL1_ChannelData* data, bool async)
{
    const auto refuse = [this, data](const char* problem) {
        if (problem != nullptr)
            RefuseSampleFile(data->m_SourceFileName, problem);
        m_asyncFile.Close();
        XoAL0_ReleaseBlock(m_asyncDataPtr, static_cast<uint32_t>(m_asyncFileLength));
        m_asyncDataPtr = nullptr;
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Done;
        return 1u;
    };
    XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
    uint32_t result = 0;
    switch (m_amFileLoadState) {
    case XoAL1_AudioManagerFileLoadState_Open:
        if (m_asyncFile.Open(data->m_SourceFileName, 1, 0, true) != 0)
            return refuse("it cannot be opened");
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_WaitOpen;
        return 0;
    case XoAL1_AudioManagerFileLoadState_WaitOpen: {
        m_asyncFile.GetLastAsyncResult(type, result);
        int32_t length = 0;
        if (type == XoAL0_File2_AsyncResultType_Error || m_asyncFile.GetLength(length) != 0)
            return refuse("it cannot be opened");
        if (length <= 0 || static_cast<uint32_t>(length) % XoAL0_File2::GetReadBufferByteAlignment(true) != 0)
            return refuse("its length is not a whole number of 32-byte blocks");
        m_asyncFileLength = length;
        m_asyncDataPtr = static_cast<uint8_t*>(XoAL0_Allocate(static_cast<uint32_t>(length), 1, XoAllocationPool_B, 32));
        if (m_asyncDataPtr == nullptr)
            return refuse("the sample memory is full");
        uint32_t read = 0;
        if (m_asyncFile.Read_Data(m_asyncDataPtr, static_cast<uint32_t>(length), read, async) != 0)
            return refuse("it cannot be read");
        // A synchronous read has finished here; keep its count as an asynchronous one would report it.
        if (!async)
            m_asyncDataResult = read;
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Data;
        return 0;
    }
    case XoAL1_AudioManagerFileLoadState_Data: {
        uint32_t read = m_asyncDataResult;
        if (async) {
            m_asyncFile.GetLastAsyncResult(type, result);
            read = type == XoAL0_File2_AsyncResultType_ReadLength ? result : 0;
        }
        if (read != static_cast<uint32_t>(m_asyncFileLength))
            return refuse("it cannot be read whole");
        if (m_asyncFileLength < static_cast<int32_t>(kDSPHeaderSize))
            return refuse("it is shorter than its header");
        if (!CheckSampleHeader(DSPLoadHeader(m_asyncDataPtr), static_cast<uint32_t>(m_asyncFileLength),
                               data->m_SourceFileName, nullptr))
            return refuse(nullptr);
        m_asyncFile.Close();
        XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM* expansion = NewExpansion();
        if (expansion == nullptr)
            return refuse("the audio data memory is full");
        data->m_Expansion = expansion;
        data->m_DataBuffer = m_asyncDataPtr;
        data->m_DataSize = static_cast<uint32_t>(m_asyncFileLength);
        data->m_DataLocation = kXoDataLocationReady;
        data->m_BaseFrequency = static_cast<float>(DSPLoadHeader(m_asyncDataPtr).sample_rate);
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Close;
        return 0;
    }
    case XoAL1_AudioManagerFileLoadState_Close:
    default:
        m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Done;
        return 0;
    }
}
