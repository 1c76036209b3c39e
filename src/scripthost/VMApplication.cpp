#include "scripthost/VMApplication.h"

#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// Shader caches are built ahead of time only on another console.
void Application_BuildShaderCacheOther(ScriptVM*, Args*) {}

constexpr NativeBinding kApplicationNatives[] = {
    {"Application_BuildShaderCacheOther", Application_BuildShaderCacheOther},
};

} // namespace

} // namespace VM

void InstallApplicationNatives() { InstallNativeFunctions(VM::kApplicationNatives); }
