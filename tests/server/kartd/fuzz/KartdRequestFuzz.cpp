// Feeds arbitrary byte streams to kartd's request decoder.
#include "KartdCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStream<kartd::Request>(data, size, kartd::DecodeRequest, kartd::EncodeRequest);
    return 0;
}
