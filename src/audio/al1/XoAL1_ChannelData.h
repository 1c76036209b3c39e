#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_Item.h"

enum XoAL1_ChannelSourceFileFormat : int8_t {
    XoAL1_ChannelSourceFileFormat_None = 0,
    XoAL1_ChannelSourceFileFormat_WAV = 1,
    XoAL1_ChannelSourceFileFormat_OGG = 2,
    XoAL1_ChannelSourceFileFormat_WMA = 3,
    XoAL1_ChannelSourceFileFormat_VAG = 4,
    XoAL1_ChannelSourceFileFormat_MIC = 5,
    XoAL1_ChannelSourceFileFormat_AT3 = 6,
    XoAL1_ChannelSourceFileFormat_XMA = 7,
    XoAL1_ChannelSourceFileFormat_XMA2 = 8,
    XoAL1_ChannelSourceFileFormat_XWM = 9,
    XoAL1_ChannelSourceFileFormat_STR = 10,
    XoAL1_ChannelSourceFileFormat_MSA = 11,
    XoAL1_ChannelSourceFileFormat_DSP = 12, // one-shot DSP-ADPCM
    XoAL1_ChannelSourceFileFormat_WAS = 13, // streamed DSP-ADPCM
    XoAL1_ChannelSourceFileFormat_SWAV = 14,
    XoAL1_ChannelSourceFileFormat_DSS = 15,
};

enum XoAL1_ChannelDataSourceLoc : int8_t {
    XoAL1_ChannelDataSourceLoc_NotAllocated = 0,
    XoAL1_ChannelDataSourceLoc_SystemMemory = 1,
    XoAL1_ChannelDataSourceLoc_SecondaryMemory = 2,
    XoAL1_ChannelDataSourceLoc_File = 3,
    XoAL1_ChannelDataSourceLoc_Bank = 4,
};

// The data sits in memory, ready for a voice.
inline constexpr int8_t kXoDataLocationReady = 3;

// A platform's record about the data (its kind by type hash).
struct XoAL1_ChannelData_Expansion {
    uint32_t m_Type = 0;
};

// The sample data a channel plays, and where it comes from.
class XoAL1_ChannelData : public XoAL1_Item {
public:
    explicit XoAL1_ChannelData(const char* name);
    explicit XoAL1_ChannelData(uint32_t hash);

    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }
    bool IsDataValid() const { return m_DataBuffer != nullptr && m_DataSize != 0; }

    float m_BaseFrequency = 44100.0f; // Hz, until the data is parsed
    uint8_t* m_DataBuffer = nullptr;
    uint32_t m_DataSize = 0;
    uint32_t m_SourceFileDataOffset = 0;
    uint32_t m_SourceFileDataStartOffset = 0;
    uint32_t m_SourceFileDataEndOffset = 0;
    XoAL1_ChannelData_Expansion* m_Expansion = nullptr;
    // The file name, or the decimal offset inside a bank for bank-resident data.
    char* m_SourceFileName = nullptr;
    uint16_t m_NumChannels = 1;
    bool m_Loaded = false;
    uint8_t m_DataBPS = 16;
    bool m_Streaming = false;
    int8_t m_DataLocation = 0;
    XoAL1_ChannelSourceFileFormat m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_None;
    XoAL1_ChannelDataSourceLoc m_SourceLoc = XoAL1_ChannelDataSourceLoc_NotAllocated;

    const char* GetSourceFileName() const { return m_SourceFileName != nullptr ? m_SourceFileName : ""; }
    uint32_t GetBufferArenaAddress() const;
    uint32_t GetDataSize() const { return m_DataSize; }
    uint16_t GetNumChannels() const { return m_NumChannels; }
    float GetBaseFrequency() const { return m_BaseFrequency; }
};
