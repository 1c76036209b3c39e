/*
 * Gathers one large block of known size from a run of "bigdata" packets, blocking the caller
 * meanwhile. It pumps the transport's Update until a packet is there, copies the body, ends the
 * packet and repeats until the size is reached. On a false result the buffer may already hold the
 * first chunks.
 */
#include "script/debug/VrnScriptVMDebugTransport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/host/HostStop.h"

// For 100 bytes, chunks of 60 and 40 complete the transfer, while 60 and then 50 fails, as only 40
// remain. A null buffer still consumes the chunks but discards them.
bool VrnScriptVMDebugTransport::ReceiveBigData(uint8_t* buffer, int32_t size, BigDataProgressCallback* progress)
{
    constexpr const char* kLabel = "Transferring";
    constexpr int kTriesPerSleep = 20;
    if (progress != nullptr)
        progress->OnProgress(kLabel, 0, size);
    int32_t received = 0;
    while (received < size) {
        VrnScriptVMDebugProtocolPacketIdent ident;
        uint64_t requestId = 0;
        const uint8_t* chunk = nullptr;
        int32_t chunkSize = 0;
        bool got = false;
        while (!got) {
            // Tested again after each round of up to 20 tries, so a lost link or a stop request
            // ends the wait.
            if (!IsConnected() || host_stop::Requested())
                return false;
            for (int i = 0; i < kTriesPerSleep && !got; ++i) {
                got = BeginGetReceivedPacket(&ident, &requestId, &chunk, &chunkSize);
                if (!got)
                    Update();
            }
            // Sleeps only while waiting for the first chunk; once data flows, the loop polls
            // without pausing.
            if (!got && received == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ident.Is("bigdata")) {
            // A packet obtained is ended on every path, and `chunk` is not used after that.
            EndGetReceivedPacket();
            return false;
        }
        // The buffer holds exactly the announced size: a chunk that would run
        // past it ends the transfer rather than write beyond it.
        if (chunkSize > size - received) {
            std::fprintf(stderr, "WARN: %s: bigdata chunk of %d bytes runs past the %d announced.\n",
                         "ReceiveBigData", chunkSize, size);
            EndGetReceivedPacket();
            return false;
        }
        if (buffer != nullptr && chunkSize > 0)
            std::memcpy(buffer + received, chunk, static_cast<size_t>(chunkSize));
        EndGetReceivedPacket();
        received += chunkSize;
        if (progress != nullptr)
            progress->OnProgress(kLabel, received, size);
    }
    return true;
}
