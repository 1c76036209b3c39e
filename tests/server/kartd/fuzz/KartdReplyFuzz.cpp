// Feeds arbitrary byte streams to the online-service client's reply decoder.
#include "KartdCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStream<kartd::Reply>(data, size, kartd::DecodeReply, kartd::EncodeReply);
    return 0;
}
