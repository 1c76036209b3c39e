/*
 * Encodes one tone in a single call and again in two halves, checking that the state kept in
 * WENCInfo makes the bytes agree.
 */
#include "platform/controllers/WENC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(WENC, TheStateCarriesFromBlockToBlockUnlessTheBlockIsFirst)
{
    std::vector<int16_t> tone(80);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(9000.0 * std::sin(static_cast<double>(i) * 0.3));
    WENCInfo whole{};
    uint8_t once[40];
    EXPECT_EQ(WENCGetEncodeData(&whole, WENC_FLAG_FIRST, tone.data(), 80, once), 80);

    WENCInfo split{};
    uint8_t halves[40];
    WENCGetEncodeData(&split, WENC_FLAG_FIRST, tone.data(), 40, halves);
    // Two samples fill one byte, so the second 40 samples start at byte 20.
    WENCGetEncodeData(&split, WENC_FLAG_CONT, tone.data() + 40, 40, halves + 20);
    EXPECT_EQ(std::vector<uint8_t>(once, once + 40), std::vector<uint8_t>(halves, halves + 40));

    uint8_t restarted[20];
    // The same 40 samples from a fresh state give other bytes, so the WENC_FLAG_CONT call did use
    // the carried state.
    WENCGetEncodeData(&split, WENC_FLAG_FIRST, tone.data() + 40, 40, restarted);
    EXPECT_NE(std::vector<uint8_t>(restarted, restarted + 20), std::vector<uint8_t>(halves + 20, halves + 40));
    EXPECT_EQ(WENCGetEncodeData(&split, WENC_FLAG_CONT, tone.data(), 3, restarted), 3) << "odd counts fill half a byte";
}

} // namespace
