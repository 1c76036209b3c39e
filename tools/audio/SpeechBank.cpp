/*
 * Speaks a script's lines into one bank image, lists where each begins in a text index, and later
 * puts those numbers into a description's markers. The two halves meet only through the index:
 * ReadBankIndex takes back what WriteBankIndex wrote, so the format must change in both together,
 * and a bank is made before the descriptions that name it. In a description the racer's name goes
 * in first, then the each blocks are written out, and markers are looked up last, because a
 * marker's name may be built from "{id}".
 */
#include "SpeechBank.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <utility>

#include "DSPEncoder.h"
#include "ScriptText.h"

namespace {

constexpr size_t kAlignment = 32;

// The dot is here for bank file names such as "voices.bnk". A name with other characters, say a
// capital or a hyphen, can stand in an index but no marker reaches it.
bool IsMarkerCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

} // namespace

SpeechBank MakeSpeechBank(const SpeechScript& script)
{
    SpeechBank bank;
    for (const SpeechLine& line : script.lines) {
        const std::vector<uint8_t> sample =
            EncodeDSPADPCM(Speak(line.voice, line.text, script.rate, line.level), script.rate, false);
        // Taken before the sample is appended, so it is the sample's first byte, already on a
        // boundary thanks to the padding after the previous one.
        bank.offsets[line.name] = static_cast<uint32_t>(bank.image.size());
        bank.image.insert(bank.image.end(), sample.begin(), sample.end());
        // Rounds up with zero bytes: an image of 100 bytes grows to 128, one of 128 stays. The
        // last sample is padded too, so the size in the index is a multiple of 32.
        bank.image.resize((bank.image.size() + kAlignment - 1) / kAlignment * kAlignment, 0);
    }
    return bank;
}

std::string WriteBankIndex(const std::string& bankName, const SpeechBank& bank)
{
    std::string text = bankName + " " + std::to_string(bank.image.size()) + "\n";
    for (const auto& [name, offset] : bank.offsets)
        text += name + " " + std::to_string(offset) + "\n";
    return text;
}

bool ReadBankIndex(const std::string& text, std::map<std::string, uint32_t>* values, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        std::string name;
        // Read as a double so that a minus sign or too large a number is seen and refused; reading
        // straight into an unsigned type would wrap -1 to 4294967295.
        double value = 0.0;
        if (!(in >> name))
            continue;
        std::string rest;
        if (!(in >> value) || value < 0.0 || value > 4294967295.0 || (in >> rest))
            return script_text::Fail(error, number, "an index line is a name and a number");
        // The map is shared by all the indexes of one run, so a name repeated in a second index
        // fails as well. Values added before a failure stay in the map.
        if (!values->emplace(name, static_cast<uint32_t>(value)).second)
            return script_text::Fail(error, number, "a second value for " + name);
    }
    return true;
}

std::string DescribeRacer(const std::string& xml, const std::string& racer)
{
    std::string upper = racer;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string copy = xml;
    // The search goes on after the text just put in, so a racer name that itself held the mark
    // could not make the loop endless.
    for (const auto& [mark, value] : {std::pair{std::string("{id}"), racer}, std::pair{std::string("{ID}"), upper}})
        for (size_t m = copy.find(mark); m != std::string::npos; m = copy.find(mark, m + value.size()))
            copy.replace(m, mark.size(), value);
    return copy;
}

bool KeepRacerLines(const std::string& racer, SpeechScript* script)
{
    // An empty racer would match the lines said for no racer, so MakeBankFile calls this only when
    // a racer is given.
    std::erase_if(script->lines, [&](const SpeechLine& line) { return line.racer != racer; });
    return !script->lines.empty();
}

namespace {

// The description with each <each> block written out once for each name.
bool ExpandEachBlocks(const std::string& xml, std::string* out, std::string* error)
{
    static const std::string kOpen = "<each id=\"";
    static const std::string kClose = "</each>";
    std::string expanded;
    size_t from = 0;
    for (size_t at = xml.find(kOpen); at != std::string::npos; at = xml.find(kOpen, from)) {
        const size_t idsEnd = xml.find("\">", at + kOpen.size());
        // A missing end of the id list counts as a missing close, so one test below covers both.
        const size_t bodyEnd = idsEnd == std::string::npos ? idsEnd : xml.find(kClose, idsEnd);
        if (bodyEnd == std::string::npos) {
            *error = "an <each id=\"...\"> without its </each>";
            return false;
        }
        const std::string body = xml.substr(idsEnd + 2, bodyEnd - idsEnd - 2);
        // The body runs to the first close, so a nested block shows up as a second opening inside
        // it.
        if (body.find(kOpen) != std::string::npos) {
            *error = "an <each> inside another";
            return false;
        }
        expanded.append(xml, from, at - from);
        // Ids are split at white space; an empty list drops the block from the result.
        std::istringstream ids(xml.substr(at + kOpen.size(), idsEnd - at - kOpen.size()));
        for (std::string id; ids >> id;)
            expanded += DescribeRacer(body, id);
        from = bodyEnd + kClose.size();
    }
    expanded.append(xml, from, std::string::npos);
    *out = expanded;
    return true;
}

} // namespace

bool ResolveDescription(const std::string& text, const std::map<std::string, uint32_t>& values, std::string* out,
                        std::string* error)
{
    std::string xml;
    if (!ExpandEachBlocks(text, &xml, error))
        return false;
    std::string resolved;
    size_t from = 0;
    for (size_t at = xml.find("\"@"); at != std::string::npos; at = xml.find("\"@", from)) {
        size_t end = at + 2;
        while (end < xml.size() && IsMarkerCharacter(xml[end]))
            ++end;
        // Only a quoted value that is wholly "@" and marker characters is a marker. Anything else,
        // such as "@Foo" or "@a b", is copied as it stands, and the end of the text is tested
        // before the character there is read.
        if (end == at + 2 || end == xml.size() || xml[end] != '"') {
            resolved.append(xml, from, end - from);
            from = end;
            continue;
        }
        const std::string name = xml.substr(at + 2, end - at - 2);
        const auto value = values.find(name);
        if (value == values.end()) {
            *error = "no bank gives @" + name;
            return false;
        }
        // Copies up to and including the opening quote and leaves the closing one for the next
        // copy: with voices.bnk at 4096, size="@voices.bnk" becomes size="4096".
        resolved.append(xml, from, at + 1 - from);
        resolved += std::to_string(value->second);
        from = end;
    }
    resolved.append(xml, from, std::string::npos);
    *out = resolved;
    return true;
}

int MakeBankFile(const std::string& scriptPath, const std::string& out, const std::string& indexPath,
                 const std::string& racer)
{
    SpeechScript script;
    if (!ReadSpeechScript(scriptPath, &script))
        return 1;
    if (!racer.empty() && !KeepRacerLines(racer, &script)) {
        std::fprintf(stderr, "kartaudio: %s: no line is said of racer %s\n", scriptPath.c_str(), racer.c_str());
        return 1;
    }
    const SpeechBank bank = MakeSpeechBank(script);
    const size_t slash = out.find_last_of('/');
    // The index names the bank without its directory: "out/voices.bnk" is listed as "voices.bnk",
    // which is what markers must say.
    const std::string index = WriteBankIndex(slash == std::string::npos ? out : out.substr(slash + 1), bank);
    // The index is written only once the bank has been, so a failed bank write leaves no new index
    // beside it.
    return script_text::WriteFile(out, bank.image.data(), bank.image.size()) &&
                   script_text::WriteFile(indexPath, index.data(), index.size())
               ? 0
               : 1;
}

int ResolveDescriptionFile(const std::string& in, const std::string& out, const std::vector<std::string>& indexes,
                           const std::string& racer)
{
    std::map<std::string, uint32_t> values;
    std::string text;
    std::string error;
    for (const std::string& index : indexes) {
        if (!script_text::ReadFile(index, &text))
            return 1;
        if (!ReadBankIndex(text, &values, &error)) {
            std::fprintf(stderr, "kartaudio: %s: %s\n", index.c_str(), error.c_str());
            return 1;
        }
    }
    std::string xml;
    if (!script_text::ReadFile(in, &text))
        return 1;
    // Has to come before the markers are resolved: braces are not marker characters, so
    // "@com_lead_{id}" would be passed over as plain text.
    if (!racer.empty())
        text = DescribeRacer(text, racer);
    if (!ResolveDescription(text, values, &xml, &error)) {
        std::fprintf(stderr, "kartaudio: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    return script_text::WriteFile(out, xml.data(), xml.size()) ? 0 : 1;
}
