#include "scripthost/core/KoScriptManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

constexpr uint32_t kHeaderSize = sizeof(VrnScriptPackageHeader);
constexpr uint32_t kRecordSize = sizeof(VrnScriptPackageScript);
constexpr uint32_t kImageHeaderSize = sizeof(VrnScriptVM_ScriptBinaryHeader);

// Stored field offsets.
constexpr uint32_t kScriptsField = 8;
constexpr uint32_t kCountField = 12;
constexpr uint32_t kPackageNameField = 32;
constexpr uint32_t kMarkField = 36;
constexpr uint32_t kHashField = 16;
constexpr uint32_t kNameField = 20;
constexpr uint32_t kPackageField = 24;
constexpr uint32_t kScriptField = 28;
constexpr uint32_t kImageRelocatedField = offsetof(VrnScriptVM_ScriptBinaryHeader, relocated);

uint32_t HostWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Where the stored offset in the field at `field` leads, counted from the
// package's first byte (may lie outside it).
int64_t Target(const uint8_t* package, uint32_t field)
{
    return int64_t{field} + static_cast<int32_t>(LoadBE32(package + field));
}

struct Layout {
    uint32_t records = 0;
    uint32_t count = 0;
    std::vector<uint32_t> scripts; // distinct image starts, ascending
    const char* error = nullptr;
    uint32_t at = 0;      // the field at fault
    char imageError[160]; // the refusal of an image, naming its script

    bool Fail(const char* reason, uint32_t field)
    {
        error = reason;
        at = field;
        return false;
    }
    // Room of the image at `start`: up to the next image or the package end,
    // so no image's fix-up can reach another's bytes.
    uint32_t Room(uint32_t start, uint32_t size) const
    {
        const auto next = std::upper_bound(scripts.begin(), scripts.end(), start);
        return (next != scripts.end() ? *next : size) - start;
    }
};

// Reads the stored package only; every offset is checked before the fix-up
// writes anything. Names lie between the records and the first image, where
// no fix-up swaps a byte of them.
bool Check(const uint8_t* p, uint32_t size, Layout& l)
{
    if (reinterpret_cast<uintptr_t>(p) % 4 != 0 || size < kHeaderSize || !host_arena::Contains(p) ||
        !host_arena::Contains(p + size - 1))
        return l.Fail("not a loaded package of at least 40 bytes", 0);
    if (HostWord(p + kMarkField) == ToArenaAddress(p))
        return l.Fail("registered already", kMarkField);
    const int32_t count = static_cast<int32_t>(LoadBE32(p + kCountField));
    const int64_t records = Target(p, kScriptsField);
    if (count < 0)
        return l.Fail("negative script count", kCountField);
    if (records < kHeaderSize || records > size || records % 4 != 0)
        return l.Fail("script records outside the package", kScriptsField);
    l.records = static_cast<uint32_t>(records);
    if (static_cast<uint32_t>(count) > (size - l.records) / kRecordSize)
        return l.Fail("script records run past the end", kCountField);
    l.count = static_cast<uint32_t>(count);
    const uint32_t recordsEnd = l.records + l.count * kRecordSize;

    for (uint32_t i = 0; i < l.count; ++i) {
        const uint32_t r = l.records + i * kRecordSize;
        if (Target(p, r + kPackageField) != 0)
            return l.Fail("script record of another package", r + kPackageField);
        const int64_t s = Target(p, r + kScriptField);
        if (s < recordsEnd || s > size || size - s < kImageHeaderSize || s % 4 != 0)
            return l.Fail("compiled script outside the package", r + kScriptField);
        // A stored package is registered once, so none of its images can be
        // relocated already: any mark is forged.
        if (LoadBE32(p + s + kImageRelocatedField) != 0)
            return l.Fail("compiled script carries a relocation mark", r + kScriptField);
        l.scripts.push_back(static_cast<uint32_t>(s));
    }
    std::sort(l.scripts.begin(), l.scripts.end());
    l.scripts.erase(std::unique(l.scripts.begin(), l.scripts.end()), l.scripts.end());

    const uint32_t namesEnd = l.scripts.empty() ? size : l.scripts.front();
    auto isName = [&](uint32_t field) {
        const int64_t name = Target(p, field);
        return name >= recordsEnd && name < namesEnd &&
               std::memchr(p + name, 0, namesEnd - static_cast<uint32_t>(name)) != nullptr;
    };
    if (!isName(kPackageNameField))
        return l.Fail("package name outside the names", kPackageNameField);
    for (uint32_t i = 0; i < l.count; ++i)
        if (!isName(l.records + i * kRecordSize + kNameField))
            return l.Fail("script name outside the names", l.records + i * kRecordSize + kNameField);

    // Every image passes before the first byte of the package changes, so a
    // package is registered whole or left exactly as it was.
    std::vector<bool> checked(l.scripts.size(), false);
    for (uint32_t i = 0; i < l.count; ++i) {
        const uint32_t r = l.records + i * kRecordSize;
        const auto s = static_cast<uint32_t>(Target(p, r + kScriptField));
        const size_t index = std::lower_bound(l.scripts.begin(), l.scripts.end(), s) - l.scripts.begin();
        if (checked[index])
            continue;
        checked[index] = true;
        char reason[128];
        if (!VrnScriptVM::CheckScript(reinterpret_cast<const VrnScriptVM_ScriptBinaryHeader*>(p + s), l.Room(s, size),
                                      reason, sizeof(reason))) {
            std::snprintf(l.imageError, sizeof(l.imageError), "script %s: %s",
                          reinterpret_cast<const char*>(p + Target(p, r + kNameField)), reason);
            return l.Fail(l.imageError, r + kScriptField);
        }
    }
    return true;
}

template <typename T>
ArenaPtr<T> At(uint8_t* p, int64_t offset)
{
    return ArenaPtr<T>(reinterpret_cast<T*>(p + offset));
}

} // namespace

uint32_t KoScriptManager::ScriptNodeHook::Key(const ScriptNode* n)
{
    return n->m_pScript->hash;
}

KoScriptManager::~KoScriptManager()
{
    while (ScriptNode* n = m_ScriptDataTree.First()) {
        m_ScriptDataTree.Remove(n);
        delete n;
    }
}

int KoScriptManager::RegisterScriptFile(void* package, uint32_t size, const char* fileName)
{
    m_szRefusal[0] = '\0';
    if (package == nullptr)
        return 0;
    auto* p = static_cast<uint8_t*>(package);
    Layout layout;
    if (!Check(p, size, layout)) {
        DebugTTYPrint(tty::kScript, "script package %s refused: %s (offset %u)\n", fileName, layout.error, layout.at);
        std::snprintf(m_szRefusal, sizeof m_szRefusal, "%s", layout.error);
        m_uRefusalAt = layout.at;
        return 0;
    }

    auto* header = reinterpret_cast<VrnScriptPackageHeader*>(p);
    const int64_t packageName = Target(p, kPackageNameField);
    header->pScripts = At<VrnScriptPackageScript>(p, layout.records);
    header->numScripts = static_cast<int32_t>(layout.count);
    header->pPackageName = At<const char>(p, packageName);
    header->totalHeaderSize = ToArenaAddress(p);

    int32_t inserted = 0;
    for (uint32_t i = 0; i < layout.count; ++i) {
        const uint32_t r = layout.records + i * kRecordSize;
        const int64_t name = Target(p, r + kNameField);
        const int64_t image = Target(p, r + kScriptField);
        auto* record = reinterpret_cast<VrnScriptPackageScript*>(p + r);
        std::memset(record->hook, 0, sizeof(record->hook));
        record->hash = LoadBE32(p + r + kHashField);
        record->pName = At<const char>(p, name);
        record->pScript = At<VrnScriptVM_ScriptBinaryHeader>(p, image);
        record->pPackageHeader = header;
        // Every image is prepared, also one whose name is taken already; the
        // check above passed each of them.
        const uint32_t room = layout.Room(static_cast<uint32_t>(image), size);
        const bool relocated = VrnScriptVM::RelocateScript(record->pScript, room);
        KART_ASSERT(relocated);
        if (m_ScriptDataTree.Find(record->hash) != nullptr)
            continue;
        auto* node = new ScriptNode;
        node->m_pScript = record;
        m_ScriptDataTree.Insert(node);
        ++inserted;
    }
    m_iScriptCount += inserted;
    return static_cast<int>(layout.count);
}

void KoScriptManager::UnregisterScriptFile(const void* package)
{
    if (package == nullptr)
        return;
    // The in-order successor is taken before a removal; removing and
    // rebalancing keep the order of the rest.
    for (ScriptNode* n = m_ScriptDataTree.First(); n != nullptr;) {
        ScriptNode* next = m_ScriptDataTree.Next(n);
        VrnScriptPackageScript* record = n->m_pScript;
        if (record->pPackageHeader.get() == package) {
            if (record->pScript->refCount != 0)
                DebugTTYPrint(tty::kScript, "script %s unregistered while %u machines still run it\n",
                              record->pName.get(), record->pScript->refCount);
            m_ScriptDataTree.Remove(n);
            delete n;
            --m_iScriptCount;
        }
        n = next;
    }
}

VrnScriptPackageScript* KoScriptManager::GetScript(uint32_t hash) const
{
    ScriptNode* n = m_ScriptDataTree.Find(hash);
    return n != nullptr ? n->m_pScript : nullptr;
}
