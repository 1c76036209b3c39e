// Feeds argument arrays of every count, type and value to a racer's script
// queries and actions, as the collidable-body natives hand them on. Handle
// words name real bodies or are null: the script machine never makes a
// handle of anything else. Input: per call a count byte, then per word a
// kind byte and four value bytes; word 1's value is taken from the known
// hashes when its kind byte says so, so most calls reach an action.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerGameServices.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerSetup.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace {

constexpr uint32_t kHashes[] = {
    0xA9AB6C62, 0x458FDB0F, 0x08B469AA, 0x14F9A326, 0xCDE87F13, 0xB3249E63, 0x06CD52A4, 0x0EF42346, 0x16852217,
    0x19AEDFCD, 0x1C4E6815, 0x1CCD0D7C, 0x2B380883, 0x2F76FE43, 0x44B64FA8, 0x4FCC1D4B, 0x6481C4E5, 0x66D6DECC,
    0x707F1F7E, 0x75B2479E, 0x7A641398, 0x7BF2F75C, 0x7F0315B8, 0x89D4DFA0, 0x8B802695, 0x9271E938, 0xA1C56991,
    0xA2EBF706, 0xA9F28C4D, 0xB4072DA4, 0xB446DCD0, 0xBE3E5A89, 0xC328321F, 0xC7751C8A, 0xD7294032, 0xE3334E71,
    0xEB242878, 0xEC3516F0, 0xF19C0749, 0xF5CFDD03, 0x124EA774, 0xA7A9CB1F, 0xDAC5F363, 0xE16400FE,
    0x19257AB3, 0xAF304A1C, 0xDE17F62B, 0x3C7FAEA9, 0xC47F7604, 0xDBC08EFB,
    0xC1B1B1DF, 0x58F356BC,
};

struct World {
    World()
    {
        g_activeTTYOutputTypes = 0;
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        MessageManager::Init();
        g_pCollisionWorld = new EmCollisionWorld;
        InstallRacerGameServices();
        setup = new RacerSetup(Hash("blaze"));
        setup->SetName("blaze");
        for (KoFloatInVec& radius : setup->m_VehicleParams.fWheelRadius)
            radius = 0.28f;
        EmCollisionObjSetup* hull = setup->AddEmCollisionObjSetup(Racer::kHullObjectHash);
        hull->m_uPhysObjectType = 0x2;
        hull->AddEmCollisionShapeSetup(eBOX_TYPE)->m_vExtents = KoVector3(0.5f, 0.15f, 0.9f);
        for (uint32_t i = 0; i < 2; ++i) {
            racers[i] = new Racer;
            racers[i]->m_uRacerID = i;
            racers[i]->Configure(setup, STATE_Control_StartingGridAI, 0xFFFFFFFFu, i, STATE_Control_AIRacing, 0);
            racers[i]->Setup(false);
            racers[i]->m_eState = RacerBody::kRacer_Active;
        }
    }
    RacerSetup* setup = nullptr;
    Racer* racers[2] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    Racer& racer = *world.racers[0];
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
            const VrnScriptVarType type = static_cast<VrnScriptVarType>(kind % 10);
            types[i] = static_cast<uint8_t>(type);
            words[i].valu = bits;
            if (i == 1 && (kind & 0x80) != 0) {
                types[i] = SCVT_UINT;
                words[i].valu = kHashes[bits % std::size(kHashes)];
            } else if (type == 7 || type == 8 || type == 9) {
                // Handles: a racer, the other racer as a plain body, or null.
                const VrnScriptVM_TypeHandler& handler =
                    type == 7 ? static_cast<const VrnScriptVM_TypeHandler&>(VM::gRacerPointerType)
                              : VM::gCollidableBodyPointerType;
                types[i] = static_cast<uint8_t>(handler.type);
                words[i].SetPointer(type == 9 ? nullptr : world.racers[bits & 1]);
            } else if (type >= SCVT_STRING) {
                types[i] = SCVT_NULL; // no owned values: the machine's own
                words[i].valu = 0;
            }
        }
        VrnScriptVM_IndexFunctionArgs args;
        args.pArgTypes = types;
        args.pArgValues = words;
        args.noArgs = static_cast<int32_t>(count);
        seen += racer.GetInfo(&args).m_data.valu;
        seen += static_cast<uint32_t>(racer.PerformAction(&args));
        MessageManager::Update();
    }
    for (Racer* r : world.racers) {
        r->ClearAllStatusEffects();
        r->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    }
    return seen == 0xFFFFFFFFu ? 1 : 0;
}
