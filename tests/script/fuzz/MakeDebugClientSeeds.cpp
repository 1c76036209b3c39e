// Writes what a target sends, with the debug manager's own writers, for the
// vrndbg reader's starting corpus: debug_client_fuzz_seeds DIR
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DebugFuzzScript.h"
#include "VrnScriptDebugClient.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugPacketWriter.h"

namespace {

// Frames every packet the manager sends into one byte stream.
class RecordingTransport final : public VrnScriptVMDebugTransport {
public:
    bool Start() override { return true; }
    void Stop() override {}
    bool GetThisTargetName(char*, int32_t) override { return false; }
    bool BeginSendPacket(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId, int32_t) override
    {
        // The ident has no terminator when all 8 characters are used, hence strnlen. The announced
        // size is not needed, as the body is gathered piece by piece and framed by its real
        // length.
        m_packet = {std::string(ident.chars, strnlen(ident.chars, 8)), requestId, {}};
        return true;
    }
    bool SendPacketData(const uint8_t* data, int32_t size) override
    {
        m_packet.body.insert(m_packet.body.end(), data, data + size);
        return true;
    }
    void EndSendPacket() override
    {
        // Framing waits until here because only now is the body complete.
        const std::vector<uint8_t> framed = FrameDebugPacket(m_packet);
        stream.insert(stream.end(), framed.begin(), framed.end());
    }
    // Offers no packets, so the manager acts only on the calls made in main and no debugger
    // command ever reaches it.
    bool BeginGetReceivedPacket(VrnScriptVMDebugProtocolPacketIdent*, uint64_t*, const uint8_t**, int32_t*) override
    {
        return false;
    }
    void EndGetReceivedPacket() override {}
    void Update() override {}
    bool IsConnected() override { return true; }

    std::vector<uint8_t> stream;

private:
    DebugClientPacket m_packet;
};

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: debug_client_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    RecordingTransport transport;
    // Declared before the VM, so the VM is destroyed first and its manager is still there at that
    // point.
    VrnScriptVMDebugManager manager(&transport, 512);
    DebugFuzzVM vm;
    static const uint8_t key[16] = {1, 2, 3};
    VrnScriptVM_DebuggingArgs args{&manager, "seeds", "script", "package", key};
    vm.RegisterScript(DebugFuzzImage(), &args);
    manager.SendHelloPacket();
    manager.SendVMStatePacket("vmstop", vm.DebugHandler());
    vm.DebugPrintf("a line\n");
    Write(dir + "/startup", transport.stream);

    // Each seed file starts from an empty stream, so the second holds only what is sent from here
    // on.
    transport.stream.clear();
    VrnScriptVM::VMValue array;
    VrnScriptVMArrayTypeHandler::CreateArray(&array, 2);
    VrnScriptVM::VMValue text;
    text = VrnScriptVM::CreateRefString("lap");
    VrnScriptVMArrayTypeHandler::Set(array, 0, text);
    VrnScriptVMArrayTypeHandler::Set(array, 1, array); // nests into itself: depth bounds it
    // Depth 0 gives just the count 2, depth 1 the two elements with the inner array cut to its
    // count, and depth 3 goes three levels into the self-reference. The depth doubles as the
    // request id.
    for (int depth : {0, 1, 3}) {
        VrnScriptVMDebugPacketWriter w(&transport, "value", static_cast<uint64_t>(depth));
        while (!w.IsDone()) {
            WriteVMValue(w, array, depth);
            w.Update();
        }
    }
    VrnScriptVMArrayTypeHandler::Set(array, 1, text); // breaks the cycle before it is released
    VrnScriptVMDebugPacketWriter error(&transport, "error", 4);
    while (!error.IsDone()) {
        error.WriteString("vm not found");
        error.Update();
    }
    vm.UnregisterScript(); // sleepvm, delvm
    // Written after UnregisterScript so that the packets it sends end up in this file.
    Write(dir + "/values_and_goodbye", transport.stream);
    return 0;
}
