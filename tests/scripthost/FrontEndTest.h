#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptHostTest.h"
#include "TestDisc.h"
#include "VrnScriptCompiler.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/loading/ResourceManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/ScriptHostNatives.h"
#include "scripthost/natives/VMTool3D.h"

// Script values for calls and messages.
inline VrnScriptVM::VMValue Int(int v)
{
    VrnScriptVM::VMValue value;
    value = v;
    return value;
}

inline VrnScriptVM::VMValue Text(const char* text)
{
    VrnScriptVM::VMValue value;
    value = VrnScriptVM::CreateRefString(text);
    return value;
}

inline VrnScriptVM::VMValue ArrayOf(const std::vector<VrnScriptVM::VMValue>& elements)
{
    VrnScriptVM::VMValue array;
    EXPECT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(elements.size())));
    for (size_t i = 0; i < elements.size(); ++i)
        VrnScriptVMArrayTypeHandler::Set(array, static_cast<int>(i), elements[i]);
    return array;
}

// The front-end script manager on a test disc: packages of scripts written
// in the script language go to "Scripts/", the resource manager loads them
// and the manager runs them with the script host's natives installed.
class FrontEndTest : public ::testing::Test {
protected:
    using Sources = std::vector<std::pair<std::string, std::string>>;

    FrontEndTest()
    {
        InstallScriptHostNatives();
        GameTime::SetLogicFrameRate(50);
        ResourceManager::Create();
    }
    ~FrontEndTest() override
    {
        KoFEScriptManager::Shutdown();
        // As the program's shutdown does: what the scripts set up in 3D (the
        // front end's render switch among it) does not outlive them.
        CleanUpVMTool3D();
        ResourceManager::Destroy();
    }

    // Compiles each {script name, source} into the package "Scripts/<file>".
    void WritePackage(const std::string& file, const Sources& scripts)
    {
        std::vector<std::pair<std::string, std::string>> assembled;
        for (const auto& [name, source] : scripts) {
            const VrnScriptCompilation c = VrnScriptCompile(source, name + ".vsc");
            EXPECT_TRUE(c.ok) << name << ": " << c.error;
            assembled.push_back({name, c.assembly});
        }
        m_disc.Write("Scripts/" + file, PackageOf(file.c_str(), assembled));
    }
    // The manager starts on the mounted disc and loads "Scripts/Test.sbn".
    void Load(const Sources& scripts)
    {
        WritePackage("Test.sbn", scripts);
        m_disc.Mount();
        KoFEScriptManager::Init();
        KoFEScriptManager::LoadScriptFile("Scripts/Test.sbn", true);
    }
    static KoScriptMachine* Start(const char* name, bool background = false)
    {
        return KoFEScriptManager::StartScript(name, KoFEScriptManager::kDefaultPriority, background);
    }
    static bool Running(const char* name) { return !KoFEScriptManager::IsScriptFinished(Hash(name)); }
    static void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            KoFEScriptManager::UpdateScripts();
    }
    // A script global's value as text ("null" when it does not exist).
    static std::string Global(const char* name)
    {
        VrnScriptVM::VMValue v;
        VrnScriptVM::GetGlobalVariable(name, &v);
        return v.AsString();
    }

    TestDisc m_disc;
};
