// The load and unload routine of each resource type. A load routine is a
// small state machine on the record's m_iState: a step that starts a read
// returns 0, and the next steps return 0 until the back end reports the read
// complete. Results: > 0 loaded, < 0 failed, 0 not finished.
#include <cstdio>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/LoadRefusal.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/ScriptPackageHooks.h"
#include "resources/formats/VornToolCompressedPackage.h"
#include "resources/formats/VornToolSetHooks.h"

namespace {

// Lies past the last step of both routines that set it: LoadVornToolData rejects a state above its
// link step, and LoadCompressedVornToolData sends it to its default case. A record stepped again
// after a failure therefore fails again.
constexpr uint32_t kStepFailed = 99;

ScriptPackageHooks s_scriptHooks = {};

} // namespace

void SetScriptPackageHooks(const ScriptPackageHooks& hooks) { s_scriptHooks = hooks; }

const ScriptPackageHooks& GetScriptPackageHooks() { return s_scriptHooks; }

// Indexed directly by eResType, so the rows must stay in the enum's order. A null row makes
// HasLoadRoutine answer false for that type.
const ResourceManager::LoadFunc ResourceManager::s_loadFuncs[Res_NumTypes] = {
    nullptr,                                         // Res_Unknown
    &ResourceManager::LoadBinaryData,                // Res_BinaryFile
    &ResourceManager::LoadViffData,                  // Res_ViffFile
    &ResourceManager::LoadBinaryData,                // Res_ShaderCacheFile: read as plain bytes
    &ResourceManager::LoadScriptData,                // Res_ScriptFile
    &ResourceManager::LoadVornToolData,              // Res_VornToolFile
    &ResourceManager::LoadCompressedVornToolData,    // Res_CompressedVornToolFile
    &ResourceManager::LoadTextData,                  // Res_TextFile
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // audio: registered (s_audioLoads)
};

// Same order as the load table. Shader caches load through LoadBinaryData like plain binaries but
// have an unload routine of their own, which logs first.
const ResourceManager::UnloadFunc ResourceManager::s_unloadFuncs[Res_NumTypes] = {
    nullptr,
    &ResourceManager::UnloadBinaryResource,
    &ResourceManager::UnloadViffResource,
    &ResourceManager::UnloadShaderCacheResource,
    &ResourceManager::UnloadScriptResource,
    &ResourceManager::UnloadVornToolResource,
    &ResourceManager::UnloadCompressedVornToolResource,
    &ResourceManager::UnloadTextResource,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

ResourceManager::ExternalLoadRoutine ResourceManager::s_audioLoads[kNumAudioTypes] = {};
ResourceManager::ExternalUnloadRoutine ResourceManager::s_audioUnloads[kNumAudioTypes] = {};

// A later call for the same type replaces both routines, and a null load routine makes
// HasLoadRoutine answer false again.
void ResourceManager::RegisterAudioRoutines(eResType type, ExternalLoadRoutine load, ExternalUnloadRoutine unload)
{
    // Must come before the subtraction below: a type under kFirstAudioType would give an index
    // outside the audio tables.
    if (type < kFirstAudioType || type >= Res_NumTypes)
        return;
    s_audioLoads[type - kFirstAudioType] = load;
    s_audioUnloads[type - kFirstAudioType] = unload;
}

bool ResourceManager::HasLoadRoutine(eResType type) const
{
    if (type >= Res_NumTypes)
        return false;
    return type >= kFirstAudioType ? s_audioLoads[type - kFirstAudioType] != nullptr : s_loadFuncs[type] != nullptr;
}

// Calls the table entry without testing it, so the type must be one for which HasLoadRoutine
// answers true.
int32_t ResourceManager::RunLoadRoutine(ResDataBase* record)
{
    const eResType type = record->m_eType;
    return type >= kFirstAudioType ? s_audioLoads[type - kFirstAudioType](*this, record)
                                   : (this->*s_loadFuncs[type])(record);
}

int32_t ResourceManager::LoadBinaryData(ResDataBase* record) { return LoadWholeFile(record, false); }

int32_t ResourceManager::LoadTextData(ResDataBase* record) { return LoadWholeFile(record, true); }

// Starts the read on the first call, then reports 0 until it completes: 1
// with the bytes in the record, -1 when the file could not be read.
int32_t ResourceManager::LoadWholeFile(ResDataBase* record, bool nullTerminated)
{
    MemoryLibDebug::ScopedAnnotation annotation(record->m_pFileName);
    switch (record->m_iState) {
    case 0:
        // The back end is given the addresses of the record's own fields and fills them while
        // later steps run, so the record must not move or be freed before LoadComplete answers
        // true.
        record->m_fd = nullTerminated
                           ? LoadNullTerminatedFile(record->m_pFileName, &record->m_resource.p_binary,
                                                    &record->m_iSize, record->m_bLoadHigh)
                           : LoadBinaryFile(record->m_pFileName, &record->m_resource.p_binary, &record->m_iSize,
                                            false, record->m_bLoadHigh);
        // The state advances whatever handle came back. A read that could not start shows up in
        // the next state as a null data pointer.
        record->m_iState = 1;
        return 0;
    case 1:
        if (!LoadComplete(record->m_fd))
            return 0;
        // State 2 has no case of its own, so a further step falls to the default and returns -1. A
        // positive result is thus reported once.
        record->m_iState = 2;
        // Success is judged by the pointer, not the size: an empty file that was given a buffer
        // counts as loaded.
        return record->m_resource.p_binary != nullptr ? 1 : -1;
    default:
        return -1;
    }
}

// A loaded package is registered in place with the script registry; one the
// registry refuses (malformed, or holding no script) fails its load and its
// bytes go.
int32_t ResourceManager::LoadScriptData(ResDataBase* record)
{
    // LoadBinaryData drives the state machine and returns 1 on a single step, so the package is
    // registered once.
    const int32_t result = LoadBinaryData(record);
    if (result <= 0 || s_scriptHooks.registerPackage == nullptr)
        return result;
    if (s_scriptHooks.registerPackage(record->m_resource.p_binary, record->m_iSize, record->m_pFileName))
        return result;
    DebugTTYPrint(tty::kSystem, "ResourceManager: script package \"%s\" refused\n", record->m_pFileName);
    NoteLoadRefusal(record->m_pFileName, "the script package is malformed");
    // Frees the bytes and clears the pointer. The state is already 2, so stepping the record again
    // returns -1.
    UnloadBinaryResource(record);
    record->m_iSize = 0;
    return -1;
}

// Reads the main file, then its graphics companion, then links the two, with one step waiting on
// each read.
int32_t ResourceManager::LoadViffData(ResDataBase* record)
{
    ViffData* viff = record->m_resource.p_viff;
    switch (record->m_iState) {
    case 0: {
        // Allocated on the heap and hung on the record because the back end writes into its fields
        // between steps, after this call has returned.
        viff = new ViffData;
        record->m_resource.p_viff = viff;
        // The match is case-sensitive and finds the extension anywhere in the name, not just at
        // its end.
        const bool zipped = std::strstr(record->m_pFileName, ".zif") != nullptr;
        record->m_fd = zipped ? LoadZippedFile(record->m_pFileName, &viff->m_pCpuData, &viff->m_iCpuSize, false,
                                               record->m_bLoadHigh)
                              : LoadBinaryFile(record->m_pFileName, &viff->m_pCpuData, &viff->m_iCpuSize, false,
                                               record->m_bLoadHigh);
        record->m_iState = 1;
        return 0;
    }
    case 1: {
        if (!LoadComplete(record->m_fd))
            return 0;
        // Without the main file there is nothing to link, so the companion is not tried. Clearing
        // p_viff makes a later UnloadViffResource return early.
        if (viff->m_pCpuData == nullptr) {
            delete viff;
            record->m_resource.p_viff = nullptr;
            record->m_iState = 2;
            return -1;
        }
        // The graphics companion: the name with its last character 'g'
        // (".zif" -> ".zig", ".vif" -> ".vig").
        char companion[512];
        const size_t length = std::strlen(record->m_pFileName);
        // A name of 511 characters just fits with its terminator; a longer one starts no companion
        // read and the next step goes on to the link. The zero test keeps length - 1 below from
        // wrapping.
        if (length == 0 || length >= sizeof(companion)) {
            record->m_iState = 2;
            return 0;
        }
        std::memcpy(companion, record->m_pFileName, length + 1);
        companion[length - 1] = 'g';
        const bool zipped = std::strstr(companion, ".zig") != nullptr;
        // The graphics flag is true here and false for the main file. It picks the heap, so the
        // FreeMemory calls for the two buffers must pass the same values.
        record->m_fd = zipped ? LoadZippedFile(companion, &viff->m_pGpuData, &viff->m_iGpuSize, true,
                                               record->m_bLoadHigh)
                              : LoadBinaryFile(companion, &viff->m_pGpuData, &viff->m_iGpuSize, true,
                                               record->m_bLoadHigh);
        record->m_iState = 2;
        return 0;
    }
    case 2: {
        if (!LoadComplete(record->m_fd))
            return 0;
        // Set before linking so that either outcome is final: another step reaches the default
        // case.
        record->m_iState = 3;
        // A missing companion is no error: the file links without graphics data.
        auto* handle = new KViffFileHandle{static_cast<ChunkHeader*>(viff->m_pCpuData),
                                           static_cast<int32_t>(viff->m_iCpuSize), viff->m_pGpuData,
                                           viff->m_iGpuSize};
        // The handle holds the size as an int32_t, so 0x80000000 bytes would turn negative. Such a
        // size is refused before LinkFile is called.
        if (viff->m_iCpuSize > 0x7FFFFFFFu || !g_kviff_loader.LinkFile(*handle, record->m_pFileName)) {
            delete handle;
            FreeMemory(viff->m_pCpuData, false);
            FreeMemory(viff->m_pGpuData, true);
            delete viff;
            record->m_resource.p_viff = nullptr;
            return -1;
        }
        // Set only after a successful link, which is how UnloadViffResource knows whether there is
        // anything to unlink.
        viff->m_pViff = handle;
        // The record's size covers both parts: 4096 main bytes and 8192 graphics bytes give 12288.
        record->m_iSize = viff->m_iCpuSize + viff->m_iGpuSize;
        return 1;
    }
    default:
        return -1;
    }
}

namespace {

using eFile = VornToolCompressedPackage::eFile;

// The files of a UI set in load order: graphics first, each part's three.
struct VornToolFileStep {
    // The slot of the set that receives the file, passed to the fileSlot hook.
    eFile file;
    const char* extension;
    // True when the name comes from LanguageFileName rather than from the plain base name and
    // extension.
    bool language;
};
// A row's index is the m_iState in which its read starts, so reordering the rows changes the load
// order.
constexpr VornToolFileStep kVornToolFiles[] = {
    {VornToolCompressedPackage::File_GPU, "gpu", false},
    {VornToolCompressedPackage::File_Dat, "dat", false},
    {VornToolCompressedPackage::File_Rel, "rel", false},
    {VornToolCompressedPackage::File_Language_GPU, "gpu", true},
    {VornToolCompressedPackage::File_Language_Dat, "dat", true},
    {VornToolCompressedPackage::File_Language_Rel, "rel", true},
};
// Six rows give 6: states 0 to 5 each start a read, state 6 links, and 7 means finished.
constexpr uint32_t kVornToolLinkStep = sizeof(kVornToolFiles) / sizeof(kVornToolFiles[0]);

// Used both when loading and when freeing, so that a buffer goes back with the same graphics flag
// it was read with. It takes a plain integer because the unload loop passes its counter.
bool IsGraphicsFile(uint32_t file)
{
    return file == VornToolCompressedPackage::File_GPU || file == VornToolCompressedPackage::File_Language_GPU;
}

} // namespace

bool ResourceManager::VornToolFileName(const char* name, const char* extension, bool language, char* out,
                                       uint32_t size) const
{
    if (language)
        return LanguageFileName(name, extension, out, size);
    // snprintf returns the length the whole name needs, without the terminator. "HUD.dat" needs 7,
    // so a size of 8 is accepted, while a size of 7 would cut the last character and gives false.
    const int n = std::snprintf(out, size, "%s.%s", name, extension);
    return n >= 0 && static_cast<uint32_t>(n) < size;
}

// A UI file set, one file per step: the common graphics, data and
// relocation files, then the language's; missing files are skipped, and the
// set links what it has, whole or not at all. Without the UI runtime's hooks
// the load fails.
int32_t ResourceManager::LoadVornToolData(ResDataBase* record)
{
    MemoryLibDebug::ScopedAnnotation annotation(record->m_pFileName);
    const VornToolSetHooks& hooks = GetVornToolSetHooks();
    if (record->m_iState == 0) {
        // The hooks are tested first, so makeSet is not called through an unset hook. The new set
        // is kept on the record for the steps that follow.
        if (!VornToolSetHooksSet() || (record->m_resource.p_tool = hooks.makeSet()) == nullptr) {
            DebugTTYPrint(tty::kSystem, "ResourceManager: no UI runtime to load \"%s\"\n", record->m_pFileName);
            record->m_iState = kStepFailed;
            return -1;
        }
    } else if (record->m_iState > kVornToolLinkStep) {
        // Catches both the finished state 7 and kStepFailed, before the old read handle is asked
        // about again.
        return -1;
    } else if (!LoadComplete(record->m_fd)) {
        // The previous file must complete before the next one starts: the record holds a single
        // handle, and the back end reads one file at a time.
        return 0;
    }
    ViffLoadSet* set = record->m_resource.p_tool;
    char name[512];
    char language[512];
    // Reached once the sixth file's read has completed. In state 0 control passes this block and
    // starts the first read in the same call that made the set.
    if (record->m_iState == kVornToolLinkStep) {
        record->m_iState = kVornToolLinkStep + 1;
        // The link is given the names of the two graphics files. If either does not fit its
        // buffer, both are passed as empty strings.
        const bool named = VornToolFileName(record->m_pFileName, "gpu", false, name, sizeof(name)) &&
                           VornToolFileName(record->m_pFileName, "gpu", true, language, sizeof(language));
        char why[192];
        if (hooks.linkSet(set, record->m_pFileName, named ? name : "", named ? language : "", why, sizeof why))
            return 1;
        // A file the set lacks was skipped, not refused: the link's reason
        // is the one to say.
        ClearLoadRefusal();
        NoteLoadRefusal(nullptr, "%s", why);
        // The unload routine calls unlinkSet before freeing, so that hook must accept a set whose
        // link has just failed.
        UnloadVornToolResource(record); // a failed load keeps nothing
        return -1;
    }
    // The checks above leave a state of 0 to 5 here, which keeps the index inside the table. The
    // reference stays on this row when the state is incremented next.
    const VornToolFileStep& step = kVornToolFiles[record->m_iState];
    ++record->m_iState;
    // The slot holds pointers to the set's own data and size fields, so the read delivers straight
    // into the set.
    const VornToolFileSlot slot = hooks.fileSlot(set, step.file);
    if (!VornToolFileName(record->m_pFileName, step.extension, step.language, name, sizeof(name))) {
        record->m_fd = -1; // too long a name: the file is missing
        return 0;
    }
    record->m_fd = LoadBinaryFile(name, slot.data, slot.size, IsGraphicsFile(step.file), record->m_bLoadHigh);
    return 0;
}

// Reads the language's package, registers an object over its bytes, then updates it once per step
// until it is ready and linked.
int32_t ResourceManager::LoadCompressedVornToolData(ResDataBase* record)
{
    MemoryLibDebug::ScopedAnnotation annotation(record->m_pFileName);
    char packageName[512];
    if (!LanguageFileName(record->m_pFileName, "stz", packageName, sizeof(packageName))) {
        record->m_iState = kStepFailed;
        return -1;
    }
    // The name and id are worked out afresh on each step and again at unload, so LanguageFileName
    // must keep giving the same name for this record, or the registered package is not found.
    const uint32_t id = Hash(packageName);
    // Clearing the pointer after the free matters because UnloadCompressedVornToolResource frees
    // whatever is not null.
    auto fail = [this, record]() {
        record->m_iState = kStepFailed;
        FreeMemory(record->m_resource.p_binary, false);
        record->m_resource.p_binary = nullptr;
        return -1;
    };
    switch (record->m_iState) {
    case 0:
        record->m_fd = LoadBinaryFile(packageName, &record->m_resource.p_binary, &record->m_iSize, false,
                                      record->m_bLoadHigh);
        record->m_iState = 1;
        return 0;
    case 1: {
        if (!LoadComplete(record->m_fd))
            return 0;
        if (record->m_resource.p_binary == nullptr)
            return fail();
        // The record keeps hold of the packed bytes while the package works from them. They are
        // freed once it is ready, or by fail().
        auto* package =
            new VornToolCompressedPackage(record->m_resource.p_binary, record->m_iSize, id, record->m_bLoadHigh);
        VornToolCompressedPackage::RegisterPackage(package);
        record->m_iState = 2;
        return 0;
    }
    case 2: {
        VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(id);
        if (package == nullptr)
            return fail();
        // Linking waits until the package is ready. The failure test comes after it, so one branch
        // handles both a package that failed while unpacking and one that failed in Link.
        if (package->IsReady() && !package->IsFailed())
            package->Link(record->m_pFileName);
        if (package->IsFailed()) {
            DebugTTYPrint(tty::kSystem, "ResourceManager: package \"%s\" is corrupt\n", packageName);
            // The reason is taken from the package, so it has to be noted before the delete below.
            NoteLoadRefusal(packageName, "corrupt package: %s", package->FailReason());
            // Removed from the registry before the delete, so that GetPackage cannot return a
            // dangling pointer.
            VornToolCompressedPackage::RemovePackage(package);
            delete package;
            return fail();
        }
        // One Update per step spreads the work over several calls. A package that becomes ready
        // here is linked on the next step.
        if (!package->IsReady()) {
            package->Update();
            return 0;
        }
        // The packed bytes are no longer needed after the link. The package itself stays
        // registered, and unloading finds it again by its id.
        FreeMemory(record->m_resource.p_binary, false);
        record->m_resource.p_binary = nullptr;
        record->m_iState = 3;
        return 1;
    }
    default:
        return fail();
    }
}

void ResourceManager::UnloadBinaryResource(ResDataBase* record)
{
    FreeMemory(record->m_resource.p_binary, false);
    record->m_resource.p_binary = nullptr;
}

void ResourceManager::UnloadShaderCacheResource(ResDataBase* record)
{
    DebugTTYPrint(tty::kSystem, "<==================== Unload Shader Cache Resource: %s\n", record->m_pFileName);
    UnloadBinaryResource(record);
}

// The registry lets go of the package (and ends its running scripts) before
// its memory goes.
void ResourceManager::UnloadScriptResource(ResDataBase* record)
{
    // The hook may have been cleared at shutdown, in which case just the memory is released.
    if (s_scriptHooks.unregisterPackage != nullptr)
        s_scriptHooks.unregisterPackage(record->m_resource.p_binary);
    UnloadBinaryResource(record);
}

void ResourceManager::UnloadTextResource(ResDataBase* record) { UnloadBinaryResource(record); }

// The link handle points into both buffers, so the file is unlinked before either is freed.
void ResourceManager::UnloadViffResource(ResDataBase* record)
{
    ViffData* viff = record->m_resource.p_viff;
    if (viff == nullptr)
        return;
    // Null when the record is unloaded before its link step has run.
    if (viff->m_pViff != nullptr)
        g_kviff_loader.UnlinkFile(*viff->m_pViff);
    FreeMemory(viff->m_pCpuData, false);
    if (viff->m_pGpuData != nullptr)
        FreeMemory(viff->m_pGpuData, true);
    // May be null for a file that was not linked, which delete accepts.
    delete viff->m_pViff;
    delete viff;
    record->m_resource.p_viff = nullptr;
}

void ResourceManager::UnloadVornToolResource(ResDataBase* record)
{
    ViffLoadSet* set = record->m_resource.p_tool;
    if (set == nullptr)
        return;
    const VornToolSetHooks& hooks = GetVornToolSetHooks();
    // Unlinked while the buffers still exist. The set is destroyed last because the slots in the
    // loop point to its fields.
    hooks.unlinkSet(set);
    for (uint32_t f = 0; f < VornToolCompressedPackage::File_Max; ++f) {
        const VornToolFileSlot slot = hooks.fileSlot(set, f);
        // A file that was missing or not yet read has left its slot null.
        if (*slot.data != nullptr)
            FreeMemory(*slot.data, IsGraphicsFile(f));
        *slot.data = nullptr;
        *slot.size = 0;
    }
    hooks.destroySet(set);
    record->m_resource.p_tool = nullptr;
}

void ResourceManager::UnloadCompressedVornToolResource(ResDataBase* record)
{
    char packageName[512];
    if (LanguageFileName(record->m_pFileName, "stz", packageName, sizeof(packageName))) {
        // Finds nothing if the load stopped before registering the package, and then just the
        // packed bytes may remain to be freed.
        if (VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(Hash(packageName))) {
            VornToolCompressedPackage::RemovePackage(package);
            delete package;
        }
    }
    // Not null when the unload comes before the load has finished, since a completed load has
    // already freed the bytes. The package built over them is deleted first.
    if (record->m_resource.p_binary != nullptr) {
        FreeMemory(record->m_resource.p_binary, false);
        record->m_resource.p_binary = nullptr;
    }
}
