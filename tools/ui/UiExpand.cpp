/*
 * Flattens text with nested loops into plain lines by walking the source lines with one index.
 * `Block` calls itself for each `for` it meets and replays the body by setting that index back, so
 * the loop names bound at any moment form a stack in `m_vars`. Variables are replaced before
 * braces are expanded, which lets a variable supply the bound of a range. The first failure stores
 * one message and `false` travels up through the callers, leaving the output with the lines made
 * so far.
 */
#include "UiExpand.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// Bounds that keep a mistyped range from filling the disk.
constexpr size_t kMaxLines = 100000;
// The ends may differ by less than this: {1..1000} passes with a difference of 999 and {0..1000}
// is refused. A comma list is not held to it.
constexpr long kMaxBraceItems = 1000;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool IsName(const std::string& word)
{
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) != 0)
        return false;
    for (const char c : word)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool WholeNumber(const std::string& text, long* value)
{
    // strtol on an empty text converts nothing and stops at the terminator, which the test below
    // would take for success; {..5} has to fail.
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

class Expander {
public:
    Expander(std::vector<UiSourceLine> lines, std::vector<UiSourceLine>* out, std::string* error)
        : m_lines(std::move(lines)), m_out(out), m_error(error)
    {
    }

    bool Run()
    {
        size_t i = 0;
        return Block(i, false, true, 0);
    }

private:
    // The lines from `i` to the `end` that closes the block (when `nested`)
    // or to the text's end; written out when `emit`. `i` ends past them.
    bool Block(size_t& i, bool nested, bool emit, int openLine)
    {
        while (i < m_lines.size()) {
            const UiSourceLine& line = m_lines[i];
            // The keyword is read before any replacement, so a variable cannot supply `for` or
            // `end`.
            std::istringstream words(line.text);
            std::string keyword;
            words >> keyword;
            if (keyword == "end") {
                ++i;
                return nested || Fail(line.number, "end without for");
            }
            if (keyword != "for") {
                if (emit && !keyword.empty() && !EmitLine(line))
                    return false;
                ++i;
                continue;
            }
            std::vector<std::string> names;
            // Stops at `in` or when the words run out; only the second leaves the stream failed,
            // which is how the next test notices a missing `in`.
            for (std::string word; words >> word && word != "in";)
                names.push_back(word);
            bool named = !names.empty() && words;
            for (const std::string& name : names)
                named = named && IsName(name);
            if (!named)
                return Fail(line.number, "for takes NAME... in WORD...");
            std::vector<std::string> values;
            // A skipped block leaves its words alone, because they may use names of an outer loop
            // that has no turn and so never bound them. With no values its body is skipped as
            // well.
            if (emit) {
                std::string rest;
                std::getline(words, rest);
                std::string substituted;
                if (!Substitute(rest, line.number, &substituted))
                    return false;
                std::istringstream list(substituted);
                for (std::string word; list >> word;)
                    if (!ExpandWord(word == "\"\"" ? std::string() : word, line.number, &values))
                        return false;
            }
            // Two names with three words leave a remainder of 1 and fail. No words at all is
            // allowed and gives a loop without turns.
            if (values.size() % names.size() != 0)
                return Fail(line.number, "for takes " + std::to_string(names.size()) + " words a turn");
            const size_t body = ++i;
            // Without a turn the body is still walked once, silently, to find its `end` and to
            // check the loops nested in it.
            if (values.empty() && !Block(i, true, false, line.number))
                return false;
            for (size_t turn = 0; turn < values.size(); turn += names.size()) {
                i = body;
                // With names a b and words 1 2 3 4, the first turn binds a=1 b=2 and the second
                // a=3 b=4.
                for (size_t n = 0; n < names.size(); ++n)
                    m_vars.emplace_back(names[n], values[turn + n]);
                const bool ok = Block(i, true, emit, line.number);
                // Unbinds this turn's names before the result is looked at. The nested call has
                // already removed its own, so these are the last ones.
                m_vars.resize(m_vars.size() - names.size());
                if (!ok)
                    return false;
            }
        }
        return !nested || Fail(openLine, "for without end");
    }

    // The line with its variables replaced and its braces expanded in the
    // words before the first quote (a quoted text is kept as written).
    bool EmitLine(const UiSourceLine& line)
    {
        std::string text;
        if (!Substitute(line.text, line.number, &text))
            return false;
        const size_t quote = text.find('"');
        std::istringstream words(text.substr(0, quote));
        std::string expanded;
        for (std::string word; words >> word;) {
            std::vector<std::string> items;
            if (!ExpandWord(word, line.number, &items))
                return false;
            for (const std::string& item : items)
                expanded += (expanded.empty() ? "" : " ") + item;
        }
        // From the first quote to the line's end nothing is split or expanded, so spaces and
        // braces in a quoted text survive.
        if (quote != std::string::npos)
            expanded += " " + text.substr(quote);
        if (m_out->size() >= kMaxLines)
            return Fail(line.number, "the repetitions make more than " + std::to_string(kMaxLines) + " lines");
        m_out->push_back({line.number, expanded});
        return true;
    }

    bool Substitute(const std::string& text, int line, std::string* out)
    {
        out->clear();
        for (size_t i = 0; i < text.size(); ++i) {
            // $NAME, or ${NAME} before more name characters.
            const bool braced = i + 1 < text.size() && text[i + 1] == '{';
            const size_t start = i + (braced ? 2 : 1);
            // A `$` with no name character after it is ordinary text, so `$ 5` or `${}` passes
            // unchanged.
            if (text[i] != '$' || start >= text.size() || !IsNameChar(text[start])) {
                out->push_back(text[i]);
                continue;
            }
            size_t end = start;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            const std::string name = text.substr(start, end - start);
            if (braced) {
                if (end >= text.size() || text[end] != '}')
                    return Fail(line, "${" + name + " without }");
                ++end;
            }
            const std::string* value = nullptr;
            // Searched from the back, so an inner loop's name hides the same name of an outer one.
            for (auto v = m_vars.rbegin(); v != m_vars.rend() && value == nullptr; ++v)
                if (v->first == name)
                    value = &v->second;
            if (value == nullptr)
                return Fail(line, "unknown $" + name);
            *out += *value;
            // The loop's own ++i then lands on the first character after the name or its closing
            // brace. The inserted value is not scanned again.
            i = end - 1;
        }
        return true;
    }

    // `word` with its first brace list or range expanded, and the rest of
    // the word after it expanded in turn.
    bool ExpandWord(const std::string& word, int line, std::vector<std::string>* out)
    {
        // a{1..2}{x,y} gives a1x a1y a2x a2y: the first brace varies slowest. A brace pair with
        // neither `..` nor a comma is plain text, and the search goes on behind its opening brace.
        for (size_t open = word.find('{'); open != std::string::npos; open = word.find('{', open + 1)) {
            const size_t close = word.find('}', open);
            if (close == std::string::npos)
                break;
            const std::string inside = word.substr(open + 1, close - open - 1);
            std::vector<std::string> items;
            if (const size_t dots = inside.find(".."); dots != std::string::npos) {
                long first = 0;
                long last = 0;
                if (!WholeNumber(inside.substr(0, dots), &first) || !WholeNumber(inside.substr(dots + 2), &last) ||
                    std::labs(last - first) >= kMaxBraceItems)
                    return Fail(line, "bad range {" + inside + "}");
                // Counts up or down, so {3..1} gives 3 2 1. The end test follows the append to
                // include `last`, and {5..5} gives one item. Leading zeros are lost: {01..03}
                // gives 1 2 3.
                for (long n = first;; n += first <= last ? 1 : -1) {
                    items.push_back(std::to_string(n));
                    if (n == last)
                        break;
                }
            } else if (inside.find(',') != std::string::npos) {
                std::istringstream list(inside);
                for (std::string item; std::getline(list, item, ',');)
                    items.push_back(item);
                // getline yields no item after a final comma, so {a,} would lose its empty second
                // item.
                if (inside.back() == ',')
                    items.emplace_back();
            } else {
                continue;
            }
            std::vector<std::string> tails;
            if (!ExpandWord(word.substr(close + 1), line, &tails))
                return false;
            for (const std::string& item : items)
                for (const std::string& tail : tails)
                    out->push_back(word.substr(0, open) + item + tail);
            return true;
        }
        out->push_back(word);
        return true;
    }

    bool Fail(int line, const std::string& reason)
    {
        *m_error = "line " + std::to_string(line) + ": " + reason;
        return false;
    }

    // Never changed after construction: `Block` holds references into it while it calls itself.
    std::vector<UiSourceLine> m_lines;
    std::vector<UiSourceLine>* m_out;
    std::string* m_error;
    std::vector<std::pair<std::string, std::string>> m_vars; // innermost last
};

} // namespace

bool ExpandUiSource(const std::string& text, std::vector<UiSourceLine>* out, std::string* error)
{
    std::vector<UiSourceLine> lines;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so that messages match the text as written.
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        lines.push_back({number, line});
    }
    out->clear();
    return Expander(std::move(lines), out, error).Run();
}
