#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"

struct VrnScriptPackageScript;

// The registry of compiled scripts by name hash, filled from script packages
// (VrnScriptPackage.h) that the resource manager has loaded. The package
// memory stays the resource manager's: a package is registered after its
// load and unregistered before its unload, and the records it lists are
// used in place meanwhile.
class KoScriptManager {
public:
    KoScriptManager() = default;
    ~KoScriptManager();
    KoScriptManager(const KoScriptManager&) = delete;
    KoScriptManager& operator=(const KoScriptManager&) = delete;

    // Checks the package of `size` bytes, its records and every compiled
    // script in it, fixes it up in place and enters each of its scripts
    // under its name hash; a name registered already keeps its first script.
    // Returns the number of script records processed: 0 for a null package,
    // and for a malformed one (a record or an image) or one registered
    // before, which is refused whole with a line naming `fileName` and the
    // reason, and left exactly as it was.
    int RegisterScriptFile(void* package, uint32_t size, const char* fileName);
    // Removes every registered script of the package.
    void UnregisterScriptFile(const void* package);
    // The registered script of that name hash, or null.
    VrnScriptPackageScript* GetScript(uint32_t hash) const;

    int32_t GetScriptCount() const { return m_iScriptCount; }
    // Why the last package RegisterScriptFile refused was refused and the
    // offset it names; null when the last one was not refused.
    const char* GetRefusal(uint32_t* at) const
    {
        *at = m_uRefusalAt;
        return m_szRefusal[0] != '\0' ? m_szRefusal : nullptr;
    }

    // Calls visit(script) for every registered script, in ascending order of
    // name hash.
    template <typename Visit>
    void ForEachScript(Visit&& visit) const
    {
        for (ScriptNode* n = m_ScriptDataTree.First(); n != nullptr; n = m_ScriptDataTree.Next(n))
            visit(*n->m_pScript);
    }

private:
    struct ScriptNode {
        VornAVLTree_TreeHook<ScriptNode> m_hook;
        VrnScriptPackageScript* m_pScript = nullptr;
    };
    struct ScriptNodeHook {
        static VornAVLTree_TreeHook<ScriptNode>& Hook(ScriptNode* n) { return n->m_hook; }
        static uint32_t Key(const ScriptNode* n);
    };

    VornAVLTree<uint32_t, ScriptNode, ScriptNodeHook> m_ScriptDataTree;
    int32_t m_iScriptCount = 0;
    char m_szRefusal[160] = {};
    uint32_t m_uRefusalAt = 0;
};
