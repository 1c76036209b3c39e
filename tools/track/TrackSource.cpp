/*
 * Turns a text description into directives and keeps track of which parts of it have been read.
 * Parse must run first and fills the list; Take and TakeOne then hand out pointers into that list,
 * and the readers on each directive convert single arguments and keys. All of these leave marks in
 * mutable fields, although they are const. CheckAllRead compares the marks with what was given, so
 * it belongs after the last reader has run.
 */
#include "TrackSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

bool ParseFloat(const std::string& text, float* out)
{
    if (text.empty())
        return false;
    // strtof stops at the first character it can't use, so "1.5x" leaves end on the 'x' and is
    // refused. errno is cleared first because strtof sets it on a range error but never resets it.
    // Words such as "inf" and "nan" do parse, which is why the finite test is needed.
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParseInteger(const std::string& text, long long lo, long long hi, long long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16, "10" is 10 and "010" is octal 8.
    // Reading into a signed 64-bit value lets "-1" fail the test against a lower limit of 0
    // instead of wrapping to a large unsigned number.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

bool TrackDirective::Fail(const std::string& message, std::string* error) const
{
    *error = "line " + std::to_string(m_line) + ": " + message;
    return false;
}

std::vector<std::string> TrackDirective::KeyNames() const
{
    std::vector<std::string> names;
    for (const Key& k : m_keys)
        names.push_back(k.name);
    return names;
}

const TrackDirective::Key* TrackDirective::FindKey(const char* key) const
{
    // Finding a key counts as reading it, even if its value then fails to convert; CheckAllRead
    // relies on this mark.
    for (const Key& k : m_keys)
        if (k.name == key) {
            k.used = true;
            return &k;
        }
    return nullptr;
}

bool TrackDirective::ArgFloat(size_t i, float* out, std::string* error) const
{
    // This is a high-water mark, not a set: asking for argument 2 also counts 0 and 1 as read. It
    // rises even when the argument is missing. Messages count from 1, so index 0 is reported as
    // argument 1.
    m_argsRead = std::max(m_argsRead, i + 1);
    if (i >= m_args.size() || !ParseFloat(m_args[i], out))
        return Fail(m_keyword + " needs a number as argument " + std::to_string(i + 1), error);
    return true;
}

bool TrackDirective::ArgText(size_t i, std::string* out, std::string* error) const
{
    m_argsRead = std::max(m_argsRead, i + 1);
    if (i >= m_args.size())
        return Fail(m_keyword + " needs argument " + std::to_string(i + 1), error);
    *out = m_args[i];
    return true;
}

bool TrackDirective::ArgUInt(size_t i, uint32_t* out, std::string* error) const
{
    m_argsRead = std::max(m_argsRead, i + 1);
    long long v = 0;
    if (i >= m_args.size() || !ParseInteger(m_args[i], 0, 0xFFFFFFFFll, &v))
        return Fail(m_keyword + " needs an unsigned number as argument " + std::to_string(i + 1), error);
    *out = static_cast<uint32_t>(v);
    return true;
}

bool TrackDirective::Float(const char* key, float* out, std::string* error) const
{
    const Key* k = FindKey(key);
    // An absent key is a success that leaves *out alone, so the caller puts its default there
    // beforehand.
    if (k != nullptr && !ParseFloat(k->value, out))
        return Fail(std::string(key) + "= needs a number", error);
    return true;
}

bool TrackDirective::Int(const char* key, int32_t* out, std::string* error) const
{
    const Key* k = FindKey(key);
    long long v = 0;
    if (k == nullptr)
        return true;
    if (!ParseInteger(k->value, INT32_MIN, INT32_MAX, &v))
        return Fail(std::string(key) + "= needs a whole number", error);
    *out = static_cast<int32_t>(v);
    return true;
}

bool TrackDirective::UInt(const char* key, uint32_t* out, std::string* error) const
{
    const Key* k = FindKey(key);
    long long v = 0;
    if (k == nullptr)
        return true;
    if (!ParseInteger(k->value, 0, 0xFFFFFFFFll, &v))
        return Fail(std::string(key) + "= needs an unsigned number", error);
    *out = static_cast<uint32_t>(v);
    return true;
}

bool TrackDirective::Text(const char* key, std::string* out, std::string* error) const
{
    (void)error;
    if (const Key* k = FindKey(key))
        *out = k->value;
    return true;
}

bool TrackDirective::Floats(const char* key, float* out, size_t count, std::string* error) const
{
    const Key* k = FindKey(key);
    if (k == nullptr)
        return true;
    // The numbers are gathered here first, so a list with a bad item or the wrong length leaves
    // out untouched. "1,,2" fails on its empty middle item.
    std::vector<float> values;
    std::stringstream list(k->value);
    std::string item;
    while (std::getline(list, item, ',')) {
        float v = 0.0f;
        if (!ParseFloat(item, &v))
            return Fail(std::string(key) + "= needs " + std::to_string(count) + " numbers", error);
        values.push_back(v);
    }
    if (values.size() != count)
        return Fail(std::string(key) + "= needs " + std::to_string(count) + " numbers", error);
    for (size_t i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

bool TrackSource::Parse(const std::string& text, std::string* error)
{
    // Clearing the list ends the life of the directives that earlier Take calls pointed to.
    m_directives.clear();
    std::stringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A '#' inside a word ("group=#7c980417", a name given by its hash)
        // starts no comment.
        size_t comment = line.find('#');
        // Moves on to the next '#' until one stands at the line's start or after a space or tab.
        while (comment != std::string::npos && comment > 0 && line[comment - 1] != ' ' && line[comment - 1] != '\t')
            comment = line.find('#', comment + 1);
        if (comment != std::string::npos)
            line.erase(comment);
        std::stringstream words(line);
        std::string word;
        // Blank and comment-only lines give no directive but still advance the number, so messages
        // match the source's lines.
        if (!(words >> word))
            continue;
        TrackDirective directive(number, word);
        while (words >> word) {
            // The first '=' splits the word, so "a=b=c" is key a with value "b=c". An empty value,
            // as in "a=", is stored; the number readers refuse it later.
            const size_t eq = word.find('=');
            if (eq == std::string::npos) {
                if (!directive.m_keys.empty())
                    return directive.Fail("argument " + word + " after a key=value", error);
                directive.m_args.push_back(word);
            } else if (eq == 0) {
                return directive.Fail("a key=value without a key", error);
            } else {
                const std::string name = word.substr(0, eq);
                if (directive.FindKey(name.c_str()) != nullptr)
                    return directive.Fail("key " + name + " given twice", error);
                directive.m_keys.push_back({name, word.substr(eq + 1)});
            }
        }
        for (const TrackDirective::Key& k : directive.m_keys)
            k.used = false;
        m_directives.push_back(std::move(directive));
    }
    return true;
}

std::vector<const TrackDirective*> TrackSource::Take(const char* keyword) const
{
    std::vector<const TrackDirective*> found;
    for (const TrackDirective& d : m_directives)
        if (d.m_keyword == keyword) {
            d.m_used = true;
            // The pointers go into m_directives and hold only until the next Parse or the end of
            // this source.
            found.push_back(&d);
        }
    return found;
}

bool TrackSource::TakeOne(const char* keyword, const TrackDirective** out, std::string* error) const
{
    const std::vector<const TrackDirective*> found = Take(keyword);
    // The message names the second occurrence's line. Both directives are already marked as read
    // by then.
    if (found.size() > 1)
        return found[1]->Fail(std::string(keyword) + " given twice", error);
    *out = found.empty() ? nullptr : found[0];
    return true;
}

bool TrackSource::CheckAllRead(std::string* error) const
{
    for (const TrackDirective& d : m_directives) {
        if (!d.m_used)
            return d.Fail("unknown directive " + d.m_keyword, error);
        // Arguments beyond the highest index asked for were seen by no reader. With three given
        // and a mark of 2, the third is the surplus one.
        if (d.m_args.size() > d.m_argsRead)
            return d.Fail("too many arguments for " + d.m_keyword, error);
        for (const TrackDirective::Key& k : d.m_keys)
            if (!k.used)
                return d.Fail("unknown key " + k.name + "= for " + d.m_keyword, error);
    }
    return true;
}
