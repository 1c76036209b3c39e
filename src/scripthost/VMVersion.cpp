/*
 * Hands constant texts describing the build to scripts, through one function template instantiated
 * per text, so a further text needs a constant and a table row but no new function.
 */
#include "scripthost/VMVersion.h"

#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

const char* const Version::szNumber = "v0.00.1";
const char* const Version::szComment1 = "";
const char* const Version::szComment2 = "";
const char* const Version::szBuildType = "RELEASE";
// The compiler fills in date and time when it compiles this file, so a build that reuses its
// object file keeps the earlier values.
const char* const Version::szDate = __DATE__;
const char* const Version::szTime = __TIME__;
const char* const Version::szTitle = "Kart";
const char* const Version::szPhase = "Preproduction";

namespace VM {

namespace {

// Each a new counted copy of its text.
template <const char* const* text>
void Text(ScriptVM*, Args* args)
{
    // The template argument is the constant's address, since a string literal cannot be one.
    args->result = VrnScriptVM::CreateRefString(*text);
}

// Independent of szBuildType: changing that text leaves this 0.
void Version_FinalBuild(ScriptVM*, Args* args) { args->result = 0; }

constexpr NativeBinding kVersionNatives[] = {
    {"Version_Number", Text<&Version::szNumber>},
    {"Version_Comment1", Text<&Version::szComment1>},
    {"Version_Comment2", Text<&Version::szComment2>},
    {"Version_BuildType", Text<&Version::szBuildType>},
    {"Version_Date", Text<&Version::szDate>},
    {"Version_Time", Text<&Version::szTime>},
    {"Version_Title", Text<&Version::szTitle>},
    {"Version_Phase", Text<&Version::szPhase>},
    {"Version_FinalBuild", Version_FinalBuild},
};

} // namespace

} // namespace VM

void InstallVersionNatives() { InstallNativeFunctions(VM::kVersionNatives); }
