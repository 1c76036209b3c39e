// The SceneManager natives of the screens' texts: what a text object shows,
// its font, whether a text fits, the file sets' string tables and the
// fix-up of names the font cannot draw.
#include <cstdint>

#include "script/VrnScriptVM.h"
#include "scripthost/frontend/ScriptStringGen.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/VMSceneManager.h"
#include "ui/objects/CTextObject.h"
#include "ui/system/FontManager.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffUtf.h"

namespace VM {

namespace {

// The fix-up's buffer: longer names are cut to its 255 characters.
constexpr uint32_t kNameCharacters = 256;

uint32_t TextObjectHash(const Args* args) { return Arg<uint32_t>(args, 0); }

ScriptStringGen* ArgLiveGenerator(const Args* args, int i) { return ScriptStringGen::Find(ArgOpaque(args, i)); }

// A generator that is no longer live changes nothing.
template <bool (SceneManager::*change)(uint32_t, CStringGenerator*)>
void ChangeToGenerator(ScriptVM*, Args* args)
{
    if (ScriptStringGen* generator = ArgLiveGenerator(args, 1))
        (g_scene_manager.*change)(TextObjectHash(args), generator);
}

void SceneManager_ChangeTextStringHash(ScriptVM*, Args* args)
{
    g_scene_manager.ChangeTextObjectString(TextObjectHash(args), Arg<uint32_t>(args, 1));
}

void SceneManager_ChangeTextStringHashDiffScene(ScriptVM*, Args* args)
{
    g_scene_manager.ChangeTextObjectString(TextObjectHash(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2));
}

// Each character the text object's font has no glyph for becomes "?".
// Without such an object or font the text comes back as it is.
void SceneManager_WiiFudgeFixupNoneLegalNames(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 1);
    if (text == nullptr)
        return;
    const CTextObject* object = g_object_manager.GetTextObject(TextObjectHash(args));
    const Viff::Font::TableEntry* font =
        object != nullptr ? g_font_manager.FindFont(object->ptextobjectdata->font_hash) : nullptr;
    char16_t wide[kNameCharacters];
    utf8_to_utf16(wide, kNameCharacters, text);
    for (uint32_t i = 0; font != nullptr && i < kNameCharacters && wide[i] != 0; ++i) {
        const character_info* glyph = g_font_manager.GetCharacter(font, static_cast<uint16_t>(wide[i]));
        if (glyph == nullptr || glyph->char_code == 0xFFFF)
            wide[i] = u'?';
    }
    char narrow[kNameCharacters * 3];
    utf16_to_utf8(narrow, sizeof narrow, wide);
    args->result = VrnScriptVM::CreateRefString(narrow);
}

// The null value when the scene has no such string.
void SceneManager_GetString(ScriptVM*, Args* args)
{
    if (const char* text = g_scene_manager.GetTextString(Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1)))
        args->result = text;
}

void SceneManager_GetStringCopy(ScriptVM*, Args* args)
{
    if (const char* text = g_scene_manager.GetTextString(Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1)))
        args->result = VrnScriptVM::CreateRefString(text);
}

// A copy: the generator may be killed while the script still holds its text.
void SceneManager_GetStringFromStringGen(ScriptVM*, Args* args)
{
    if (const ScriptStringGen* generator = ArgLiveGenerator(args, 0))
        args->result = VrnScriptVM::CreateRefString(generator->GetString());
}

void SceneManager_DoesTextFit(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 1);
    args->result = static_cast<int>(text != nullptr &&
                                    g_scene_manager.DoesTextObjectFit(TextObjectHash(args),
                                                                      reinterpret_cast<const unsigned char*>(text),
                                                                      Arg<uint32_t>(args, 2)));
}

void SceneManager_SetNewFont(ScriptVM*, Args* args)
{
    g_scene_manager.SetNewFont(TextObjectHash(args), Arg<uint32_t>(args, 1));
}

constexpr NativeBinding kSceneManagerTextNatives[] = {
    {"SceneManager_ChangeTextString", ChangeToGenerator<&SceneManager::ChangeTextObjectString>},
    {"SceneManager_ChangeTextString_Copy", ChangeToGenerator<&SceneManager::ChangeTextObjectString_Copy>},
    {"SceneManager_ChangeTextStringHash", SceneManager_ChangeTextStringHash},
    {"SceneManager_ChangeTextStringHashDiffScene", SceneManager_ChangeTextStringHashDiffScene},
    {"SceneManager_WiiFudgeFixupNoneLegalNames", SceneManager_WiiFudgeFixupNoneLegalNames},
    {"SceneManager_GetStringFromProject", SceneManager_GetString},
    {"SceneManager_GetString", SceneManager_GetString},
    {"SceneManager_GetStringCopy", SceneManager_GetStringCopy},
    {"SceneManager_GetStringFromStringGen", SceneManager_GetStringFromStringGen},
    {"SceneManager_DoesTextFit", SceneManager_DoesTextFit},
    {"SceneManager_SetNewFont", SceneManager_SetNewFont},
};

} // namespace

} // namespace VM

void InstallSceneManagerTextNatives() { InstallNativeFunctions(VM::kSceneManagerTextNatives); }
