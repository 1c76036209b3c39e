#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dwc/KartdMessages.h"

// Splits a stream into frames as kartd and its client do and decodes each;
// whatever decodes must encode back to the very same bytes.
template <class Message, class Decode, class Encode>
void FuzzStream(const uint8_t* data, size_t size, Decode decode, Encode encode)
{
    static Message message;
    static uint8_t again[kartd::kMaxFrameBytes];
    kartd::Frame frame;
    for (size_t at = 0; at < size && kartd::PeekFrame(data + at, size - at, frame) == kartd::FrameStatus::Ready;
         at += frame.frameSize) {
        if (!decode(frame, message))
            continue;
        const size_t length = encode(message, again, sizeof again);
        if (length != frame.frameSize || std::memcmp(again, data + at, length) != 0)
            std::abort();
    }
}
