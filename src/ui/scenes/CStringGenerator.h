#pragma once

#include <cstdint>

// Writes a zero-ended 8-bit string on demand: what a text object shows
// instead of a table string.
class CStringGenerator {
public:
    // The longest string the UI takes, terminator included.
    static constexpr uint32_t kMaxString = 4096;

    virtual ~CStringGenerator() = default;
    // Writes the string into `buffer` of `size` bytes, cut to fit with its
    // terminator.
    virtual void GenerateString(unsigned char* buffer, uint32_t size) = 0;

    uint32_t m_hashValue = 0;
};

// A generator holding its string in a buffer of its own.
class CSizedStringGen : public CStringGenerator {
public:
    // Room for `maxSize` bytes, terminator included; the string starts empty.
    explicit CSizedStringGen(int32_t maxSize);
    ~CSizedStringGen() override;
    CSizedStringGen(const CSizedStringGen&) = delete;
    CSizedStringGen& operator=(const CSizedStringGen&) = delete;

    void GenerateString(unsigned char* buffer, uint32_t size) override;

    int32_t maxSize;
    unsigned char* m_String;
};
