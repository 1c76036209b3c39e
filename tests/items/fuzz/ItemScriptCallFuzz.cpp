// Feeds argument records of every count, type and value to an item's
// script queries and actions, as the collidable-body natives hand them on.
// Handle words name real bodies (an item under each of its handle types,
// a racer) or are null: the script machine never makes a handle of anything
// else. Input: per call a count byte, then per word a kind byte and four
// value bytes; word 1's value is taken from the known hashes when its kind
// byte says so, so most calls reach a row of the tables.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace {

constexpr uint32_t kHashes[] = {
    // queries
    0x0A6322B5, 0x178A6E16, 0x1CC7C78C, 0x1E7ED1C0, 0x2FF8DD43, 0x3B7DAFC1, 0x45B32469, 0x46E9B6D1, 0x4779742E,
    0x4CFCFF0D, 0x5828BFD0, 0x713CA35D, 0x7EDB72A1, 0x8BBB8DDF, 0x975058ED, 0x99AA86B5, 0xA074539B, 0xA0F8085D,
    0xA41CF9C8, 0xA9AB6C62, 0xA9F41EFF, 0xAA89B0AD, 0xABF6036F, 0xB3249E63, 0xB6203824, 0xB8EDAFDE, 0xC16787E8,
    0xCBE0464D, 0xDFCF2D96, 0xE45F7D4F, 0xEB9A87DD,
    // actions
    0x06412783, 0x0F9DB0F8, 0x12E219E9, 0x142D5B8A, 0x15115F9E, 0x1789BE69, 0x1CCD0D7C, 0x22C6C51B, 0x2775F6D5,
    0x2B380883, 0x2ECDC9E6, 0x3957EA73, 0x3A64D4EA, 0x3C7FAEA9, 0x3EF3EE67, 0x48E9190F, 0x49F8DD50, 0x4FBC5E03,
    0x5070A4EC, 0x52EA1EB3, 0x535727AE, 0x5CE47A1A, 0x60286073, 0x6169499B, 0x66882871, 0x66D6DECC, 0x6B5A1536,
    0x6BFCBDCE, 0x6E96349A, 0x76726FD3, 0x7A641398, 0x8202760B, 0x88ACAB63, 0x8B7FC927, 0x8E519B93, 0x90D5F240,
    0x93152E8D, 0x98332140, 0x9EDA0CC7, 0xA1935039, 0xA1C56991, 0xA599C8FE, 0xA6C1EFB1, 0xA735D8C9, 0xBA47B946,
    0xC05B4175, 0xC16EA59D, 0xC6FE99AD, 0xD2EDA8EE, 0xD722DAED, 0xD7D7B9AF, 0xDBD7BB28, 0xDD5DE3DF, 0xEC58873B,
    0xEF74AC30, 0xF10F2B76, 0xF390413A, 0xF5CFDD03,
    // words the rows read: the set-up a launch names, the two states
    0x05CA3C41, 0x0920AA26,
};

struct World {
    World()
    {
        g_activeTTYOutputTypes = 0;
        MessageManager::Init();
        setupHash = SetupManager::RegisterItemSetup("Fuzzed", nullptr)->m_uUniqueObjectNameHash;
        racer = new Racer;
        racer->m_uRacerID = 1;
    }
    // The items of one input: the called-on one and another, fresh each
    // time so that launches cannot pile up.
    void Restart()
    {
        ItemManager::Cleanup(false);
        ItemManager::Initialise();
        for (Item*& item : items)
            item = ItemManager::AddItem(setupHash, false, false, false, 0, 0);
        items[0]->ChangeUpdateState(Item::kState_Activated, false, false, true);
    }
    uint32_t setupHash = 0;
    Racer* racer = nullptr;
    Item* items[2] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    world.Restart();
    Item* item = world.items[0];
    if (item == nullptr)
        return 0;
    size_t at = 0;
    uint32_t seen = 0;
    while (at < size) {
        const uint32_t count = data[at++] % 9;
        VrnScriptVM::VMStackElement words[8];
        uint8_t types[8] = {};
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t kind = 0;
            uint32_t bits = 0;
            if (at < size)
                kind = data[at++];
            for (int b = 0; b < 4 && at < size; ++b)
                bits = bits << 8 | data[at++];
            const VrnScriptVarType type = static_cast<VrnScriptVarType>(kind % 11);
            types[i] = static_cast<uint8_t>(type);
            words[i].valu = bits;
            if ((kind & 0x80) != 0 && type < 7) {
                types[i] = SCVT_UINT;
                words[i].valu = bits % 3 == 0 ? world.setupHash : kHashes[bits % std::size(kHashes)];
            } else if (type >= 7) {
                // Handles: an item as an item and as a body, a racer, or null.
                Item* target = world.items[bits & 1];
                switch (type) {
                case 7:
                    types[i] = static_cast<uint8_t>(VM::gItemPointerType.type);
                    words[i].SetPointer(target);
                    break;
                case 8:
                    types[i] = static_cast<uint8_t>(VM::gCollidableBodyPointerType.type);
                    words[i].SetPointer(static_cast<CollidableBody*>(target));
                    break;
                case 9:
                    types[i] = static_cast<uint8_t>(VM::gRacerPointerType.type);
                    words[i].SetPointer(world.racer);
                    break;
                default:
                    types[i] = static_cast<uint8_t>(VM::gItemPointerType.type);
                    words[i].SetPointer(nullptr);
                    break;
                }
            } else if (type >= SCVT_STRING) {
                types[i] = SCVT_NULL; // no owned values: the machine's own
                words[i].valu = 0;
            }
        }
        VrnScriptVM_IndexFunctionArgs args;
        args.pArgTypes = types;
        args.pArgValues = words;
        args.noArgs = static_cast<int32_t>(count);
        seen += item->GetInfo(&args).m_data.valu;
        seen += static_cast<uint32_t>(item->PerformAction(&args));
        MessageManager::Update();
    }
    // Marks on the racer point at this input's items.
    world.racer->m_pTargetedByItem = nullptr;
    return seen == 0xFFFFFFFFu ? 1 : 0;
}
