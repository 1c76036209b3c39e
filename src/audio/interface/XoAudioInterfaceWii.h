#pragma once

#include <cstdint>

struct XoAL1_AudioManager_Init;

// The start-up record the console layer fills.
struct XoAudioInterfaceInit {
    XoAL1_AudioManager_Init* m_AMInit; // its channel and streamer counts come back clamped
    uint32_t m_DataHeapSize;
    uint8_t* m_DataHeapPtr; // null: taken from the top of main memory
    uint32_t m_SRAMHeapSize;
    uint8_t* m_SRAMHeapPtr; // null: likewise
    uint8_t m_NumSubHeaps;
    const char* m_FilePath; // the root folder of the audio files
};

// The console's entry to the audio facade: makes the console audio manager
// between the facade's two halves of start-up.
class XoAudioInterfaceWii {
public:
    // At most 96 channels and 5 streamers are made, and the record says so.
    // 1 when a step fails.
    static uint32_t Init(XoAudioInterfaceInit& init);
};
