#pragma once

#include <cstdint>

// The recent accelerometer samples of a pad in the tilt-and-shake layout,
// newest first, from which a shake of the remote is read as a stunt.
class StuntHistory {
public:
    enum ESection : uint32_t {
        kCENTER = 0,
        kTOP,
        kTOPRIGHT,
        kRIGHT,
        kBOTTOMRIGHT,
        kBOTTOM,
        kBOTTOMLEFT,
        kLEFT,
        kTOPLEFT,
    };
    enum EStuntType : uint32_t {
        kSTUNT_NONE = 0,
        kSTUNT_1 = 1,
        kSTUNT_2 = 2,
        kSTUNT_3 = 3,
    };
    struct Data {
        Data* pPrev = nullptr; // the sample before, null for the oldest
        union {
            ESection eSection;
            struct {
                float x, y, z;
            };
        };
    };

    static constexpr uint32_t kPoolSize = 150;
    // Samples a shake is judged over.
    static constexpr int kWindow = 60;

    // Stores a sample, overwriting the oldest once the pool is full.
    void Add(float x, float y, float z);
    // The stunt the newest samples show: a shake mostly along z, along y,
    // or along x and z together.
    EStuntType GetMotionCurrentStuntType() const;

    Data m_DataPool[kPoolSize] = {};
    uint32_t m_uNextToTake = 0;
    Data* pHead = nullptr;
};
