// Fuzzes the HUD's readers of script texts: tutorial texts with their
// button tokens and racer display names with their index. Input: one byte
// choosing the pad scheme (-1 to 4) and the name's output size (1 to 64),
// then the text. Both results must stay inside their buffers and end with
// a NUL; a tutorial text never grows past 1,002 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scripthost/natives/hud/HudTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int32_t scheme = static_cast<int32_t>(data[0] % 6) - 1;
    const size_t nameSize = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    char tutorial[VM::kTutorialTextSize];
    VM::TranslateTutorialText(text.c_str(), scheme, tutorial);
    if (std::strlen(tutorial) > VM::kTutorialTextSize - 1)
        std::abort();

    // The display name as its set-up holds it: a field that need not end.
    std::vector<char> field(text.begin(), text.end());
    std::vector<char> name(nameSize, 'x');
    VM::HudRacerName(field.data(), field.size(), data[0], name.data(), name.size());
    if (std::memchr(name.data(), 0, name.size()) == nullptr)
        std::abort();
    return 0;
}
