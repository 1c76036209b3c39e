// Feeds arbitrary bytes, as a target would send them, through vrndbg's
// stream reader and message decoder. Nothing may read outside the stream or
// recurse without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VrnScriptDebugClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DebugStreamReader stream;
    size_t at = 0;
    while (at < size) {
        const size_t piece = 1 + (at * 5 + 1) % 97;
        const size_t n = size - at < piece ? size - at : piece;
        stream.Feed(data + at, n);
        at += n;
        DebugClientPacket packet;
        while (stream.Next(&packet)) {
            DebugTargetMessage message;
            std::string error;
            if (ReadDebugTargetMessage(packet, &message, &error)) {
                FormatDebugValue(message.value);
                for (const DebugValue& v : message.state.stack)
                    FormatDebugValue(v);
            }
        }
    }
    return 0;
}
