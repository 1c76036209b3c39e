// The set-up script package of the start-up load.
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/ScriptPackageHooks.h"
#include "resources/setup/RacerAttributes.h"
#include "resources/setup/SetupManager.h"
#include "resources/WiiBackgroundRender.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

// False, with the package unloaded, after a message naming it.
bool Refuse(const char* fileName, const char* why)
{
    DebugTTYPrint(tty::kSystem, "SetupManager: set-up script package \"%s\" %s\n", fileName, why);
    ResourceManager::s_pResourceManager->UnloadResource(fileName);
    return false;
}

} // namespace

// The package was registered with the script registry when it loaded (a
// malformed one fails its load). Each script's body runs first; then its
// "Register" function, whose natives create and fill the setup objects. The
// package is unloaded afterwards, which unregisters it: only the setup
// objects stay.
bool SetupManager::InitParams2()
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    const ScriptPackageHooks& registry = GetScriptPackageHooks();
    if (registry.findScript == nullptr)
        return Refuse(szFileName, "cannot run: there is no script registry");
    void* package = rm->GetResource(szFileName, 0);
    if (package == nullptr)
        return Refuse(szFileName, "is missing from the disc or malformed");
    const auto* header = static_cast<const VrnScriptPackageHeader*>(package);
    KoScriptMachine machine;
    for (int32_t i = 0; i < header->numScripts; ++i) {
        VrnScriptPackageScript* script = &header->pScripts.get()[i];
        if (registry.findScript(script->hash) != script)
            continue; // a name registered before
        machine.SetScript(script, true);
        if (!machine.Init(nullptr))
            DebugTTYPrint(tty::kScript | tty::kGame, "Error: Setup Script has not finished ...\n");
        const int32_t registerFunction = machine.m_ScriptVM.GetFunctionOffset(Hash("Register"));
        if (registerFunction >= 0) {
            WiiBackgroundRenderOp(4);
            ScriptMachineContext context{&machine, nullptr};
            VrnScriptVM::VMValue ignored;
            machine.m_ScriptVM.CallFunction(ignored, SCVT_UNKNOWN, registerFunction, &context);
        }
        WiiBackgroundRenderOp(4);
        machine.Clear(nullptr);
    }
    // A racer attribute the script itself set out of its range (the tuning
    // table's cells are said as they are fed): no setup of a partial set
    // is kept.
    if (const racer_attributes::Refusal refusal = racer_attributes::TakeRefusal(); refusal.row != nullptr) {
        char why[160];
        racer_attributes::DescribeRefusal(refusal, why, sizeof why);
        RefuseLoad(szFileName, "a racer setup's %s", why);
    }
    if (IsLoadRefused()) {
        DropSetups();
        return Refuse(szFileName, "registered setups that cannot be used");
    }
    rm->UnloadResource(szFileName);
    g_eLoadState = kLoadState_Idle;
    bLoadingScriptBusy = false;
    bInGameLoadingScriptBusy = false;
    if (ms_StartupHooks.setupsRegistered != nullptr)
        ms_StartupHooks.setupsRegistered();
    WiiBackgroundRenderOp(4);
    ReportSetups();
    return true;
}

void SetupManager::ReportSetups()
{
    struct Kind {
        uint32_t classBit;
        const char* name;
    };
    // The most derived kind first: every kind also carries its bases' bits.
    static constexpr Kind kKinds[] = {
        {kClass_ItemSetup, "item"},           {kClass_RacerSetup, "racer"}, {kClass_TrackSetup, "track"},
        {kClass_GameSetup, "game"},           {kClass_CollidableBodySetup, "body"},
    };
    uint32_t count = 0;
    for (const BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s), ++count) {
        const char* kind = "base";
        for (const Kind& k : kKinds) {
            if (s->IsA(k.classBit)) {
                kind = k.name;
                break;
            }
        }
        DebugTTYPrint(tty::kGame, "SetupManager: %s setup \"%s\" registered (%u resources, %u requests)\n", kind,
                      s->m_szUniqueObjectNameString, s->m_ResourceLoadInfoList.GetCount(),
                      s->m_SetupLoadRequestInfoList.GetCount());
    }
    DebugTTYPrint(tty::kGame, "SetupManager: %u setups registered\n", count);
}
