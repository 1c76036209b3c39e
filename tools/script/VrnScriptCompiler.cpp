/*
 * Turns script source into the text that the script assembler reads, emitting code while it
 * parses, with no syntax tree in between. VrnScriptCompile tokenizes the source and hands the
 * tokens to a Compiler, whose Run scans ahead for declarations and then compiles top-level
 * statements up to the end token. Expression methods leave their value on the VM's stack and
 * return what is known of its type, which is used to refuse bad operators and arguments early.
 * Emitted lines go through m_out, which points at the main body, the function code or a loop
 * condition held aside, and are dropped while m_dead is set. The first error stops the run, passed
 * up as false or kInvalid.
 */
#include "VrnScriptCompiler.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "VrnScriptLexer.h"
#include "VrnScriptNativeCount.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/NativeFunctionRows.h"

namespace {

// ---------------------------------------------------------------- types

// What the compiler knows of a value's type: a built-in type when the
// expression fixes it, otherwise kUnknown.
enum class Type { kInvalid, kUnknown, kNull, kFloat, kInt, kUInt, kFuncPtr, kString, kArray, kMap };

// The words are chosen to fit into error messages such as "'-' has no meaning for a map"; a type
// that is not known reads as "a value".
const char* TypeName(Type t)
{
    switch (t) {
    case Type::kNull: return "null";
    case Type::kFloat: return "a float";
    case Type::kInt: return "an int";
    case Type::kUInt: return "a uint";
    case Type::kFuncPtr: return "a function";
    case Type::kString: return "a string";
    case Type::kArray: return "an array";
    case Type::kMap: return "a map";
    default: return "a value";
    }
}

// Column of the VM's operator tables; -1 when the type is not known or has
// a handler of its own.
int OperandColumn(Type t)
{
    switch (t) {
    case Type::kNull: return SCVT_NULL;
    case Type::kFloat: return SCVT_FLOAT;
    case Type::kInt: return SCVT_INT;
    case Type::kUInt: return SCVT_UINT;
    case Type::kFuncPtr: return SCVT_FUNCPTR;
    case Type::kString: return SCVT_STRING;
    default: return -1;
    }
}

bool IsNumber(Type t) { return t == Type::kFloat || t == Type::kInt || t == Type::kUInt; }

// The type an operator gives for operands of known types; kUnknown where
// the result depends on more than the types.
Type ResultType(VrnScriptMathOperatorID op, Type left, Type right)
{
    switch (op) {
    case OPID_UN_MINUS: return left;
    case OPID_CT_F: return Type::kFloat;
    case OPID_CT_I: return Type::kInt;
    case OPID_CT_UI: return Type::kUInt;
    case OPID_CT_S: return Type::kString;
    // Hashing a string gives a uint; a value of another type keeps the type it had.
    case OPID_CT_H: return left == Type::kString ? Type::kUInt : left;
    case OPID_LOG_NOT:
    case OPID_BIN_NOT:
    case OPID_LT:
    case OPID_LTEQ:
    case OPID_GT:
    case OPID_GTEQ:
    case OPID_EQ:
    case OPID_NEQ:
    case OPID_BIN_AND:
    case OPID_BIN_XOR:
    case OPID_BIN_OR:
    case OPID_LOG_AND:
    case OPID_LOG_OR: return Type::kInt;
    case OPID_MUL:
    case OPID_DIV:
    case OPID_PLUS:
    case OPID_MINUS:
        // One string operand is enough to make the sum a string, so "a" + 1 is a string here. This
        // must come before the number test, which would answer kUnknown for the same operands.
        if (op == OPID_PLUS && (left == Type::kString || right == Type::kString))
            return Type::kString;
        if (!IsNumber(left) || !IsNumber(right))
            return Type::kUnknown;
        // Float wins over both integer types, and uint wins over int: int * float is a float, int
        // + uint is a uint and int - int stays an int.
        if (left == Type::kFloat || right == Type::kFloat)
            return Type::kFloat;
        return left == Type::kUInt || right == Type::kUInt ? Type::kUInt : Type::kInt;
    // Shifts and modulo end here. An unknown type turns the later compile-time checks off for that
    // value, so a missing case costs an early error but cannot refuse a valid script.
    default: return Type::kUnknown;
    }
}

// True when the VM's tables leave the operator empty for these types.
bool OperatorMissing(VrnScriptMathOperatorID op, Type left, Type right)
{
    // A column of -1 counts as "not missing", so an operand of unknown type, an array or a map
    // passes and the VM decides at run time.
    const int l = OperandColumn(left);
    // Operators below OPID_SINGLEOP_END take one operand and have their own table; `right` is
    // ignored for them, and callers pass kUnknown.
    if (op < OPID_SINGLEOP_END)
        return l >= 0 && VrnScriptVM::m_sOperatorTable_SO[op][l] == nullptr;
    const int r = OperandColumn(right);
    // The binary table starts again at 0, hence the subtraction, and is indexed by the right
    // operand before the left. Swapping the two would test the wrong handler for mixed types.
    return l >= 0 && r >= 0 && VrnScriptVM::m_sOperatorTable[op - OPID_SINGLEOP_END][r][l] == nullptr;
}

// Binary operators by precedence level, loosest first.
struct BinaryOperator {
    const char* text;
    // A higher level binds tighter. Operators sharing a level, such as + and -, group from left to
    // right.
    int level;
    VrnScriptMathOperatorID id;
};
constexpr BinaryOperator kBinary[] = {
    {"||", 0, OPID_LOG_OR},     {"&&", 1, OPID_LOG_AND},    {"|", 2, OPID_BIN_OR},   {"^", 3, OPID_BIN_XOR},
    {"&", 4, OPID_BIN_AND},     {"==", 5, OPID_EQ},         {"!=", 5, OPID_NEQ},     {"<", 6, OPID_LT},
    {"<=", 6, OPID_LTEQ},       {">", 6, OPID_GT},          {">=", 6, OPID_GTEQ},    {"<<", 7, OPID_SHIFT_LEFT},
    {">>", 7, OPID_SHIFT_RIGHT}, {"+", 8, OPID_PLUS},       {"-", 8, OPID_MINUS},    {"*", 9, OPID_MUL},
    {"/", 9, OPID_DIV},         {"%", 9, OPID_MOD},
};
// One more than the highest level in kBinary. BinaryLevel climbs a level at a time and hands over
// to Unary when it reaches this number, so adding a level to the table means raising it too.
constexpr int kUnaryLevel = 10;

// Built-in functions that are single instructions.
// Built-in functions of one argument that are single instructions: the
// casts are operators (checked against the tables), the others opcodes.
struct Builtin {
    const char* name;
    // NamedCall tells the two kinds of row apart by whether `opcode` is null, not by this field.
    VrnScriptMathOperatorID cast; // OPID_NUM_OPERATORS for an opcode
    const char* opcode;
    // Read for opcode rows only; a cast takes its type from ResultType, which can look at the
    // argument.
    Type type;
};
constexpr Builtin kBuiltins[] = {
    {"float", OPID_CT_F, nullptr, Type::kFloat},
    {"int", OPID_CT_I, nullptr, Type::kInt},
    {"uint", OPID_CT_UI, nullptr, Type::kUInt},
    {"string", OPID_CT_S, nullptr, Type::kString},
    {"hash", OPID_CT_H, nullptr, Type::kUnknown},
    {"size", OPID_NUM_OPERATORS, "GETSIZE", Type::kInt},
    {"type", OPID_NUM_OPERATORS, "GETTYPE", Type::kInt},
    {"keys", OPID_NUM_OPERATORS, "GETKEYS", Type::kUnknown},
};

// Writes a string literal for the assembler in printable ASCII alone. A quote or backslash gets a
// backslash before it, and other bytes outside 0x20 to 0x7E become two hex digits, so a newline is
// written as \x0a.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative; the cast makes
        // the range test and the hex digits see 195.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---------------------------------------------------------------- compiler

class Compiler {
public:
    // Takes over the token list. An object is good for one Run, since the position, the counters
    // and the collected text are not reset, and it must not be copied, because m_out would still
    // point into the first object.
    Compiler(std::vector<Token> tokens, std::string fileName)
        : m_t(std::move(tokens)), m_file(std::move(fileName))
    {
    }

    // Compiles everything and builds the assembly text. `assembly` is written on success only and
    // `error` on failure only.
    bool Run(std::string* assembly, std::string* error)
    {
        // The names must be known first: the code below looks up variables, functions and
        // parameter counts that may be declared further down.
        if (!Declarations()) {
            *error = m_error;
            return false;
        }
        m_out = &m_body;
        while (Peek().kind != Token::kEnd) {
            if (!TopLevel()) {
                *error = m_error;
                return false;
            }
        }
        // Dropped when a top-level return has already ended the body, as that return emitted its
        // own END.
        Emit("END");
        // The script's name is the file name without directories and cut at its first dot:
        // "a/b/door.x.y" gives "door". With no slash, find_last_of gives npos, and adding 1 wraps
        // it to 0, so the whole name is kept.
        std::string stem = m_file.substr(m_file.find_last_of('/') + 1);
        stem = stem.substr(0, stem.find('.'));
        *assembly = ".name " + Quote(stem) + "\n.file " + Quote(m_file) + "\n";
        if (!m_vars.empty())
            *assembly += ".vars " + std::to_string(m_vars.size()) + "\n";
        // The set yields the names sorted and once each, so the order and repetition of `global`
        // lines in the source do not change the output.
        for (const std::string& g : m_globals)
            *assembly += ".global " + g + "\n";
        *assembly += m_body + m_functionCode;
        return true;
    }

private:
    struct Scope {
        std::map<std::string, std::string> locals; // source name -> assembly name
        // Counts declarations, not names. Declaring x twice in one scope replaces the map entry
        // but leaves two values on the stack, and both have to be popped.
        int slots = 0;
    };
    struct Loop {
        std::string next;  // where continue goes
        std::string done;  // where break goes
        // Taken before the body's own scope is pushed. A break or continue pops the slots of
        // scopes from this index up and leaves the loop's own locals, such as a counter, in place.
        size_t scopes = 0; // scopes that existed outside the body
    };
    struct Function {
        std::vector<std::string> params;
        // Filled by the scan in Declarations, because the copies must be emitted at the start of
        // the function, before its body has been parsed.
        std::set<std::string> assigned; // parameters the body assigns
    };

    // ------------------------------------------------------------ helpers

    const Token& Peek(size_t ahead = 0) const
    {
        // Looking past the end gives the last token, so lookahead near the end of the source needs
        // no check by the caller.
        const size_t i = m_pos + ahead;
        return i < m_t.size() ? m_t[i] : m_t.back();
    }
    bool Is(const char* punct, size_t ahead = 0) const
    {
        return Peek(ahead).kind == Token::kPunct && Peek(ahead).text == punct;
    }
    bool IsWord(const char* word, size_t ahead = 0) const
    {
        // Words of the language arrive as plain identifiers and are told apart by their text
        // alone.
        return Peek(ahead).kind == Token::kIdent && Peek(ahead).text == word;
    }
    bool Accept(const char* punct)
    {
        if (!Is(punct))
            return false;
        ++m_pos;
        return true;
    }

    bool ErrorAt(const Token& t, const std::string& message)
    {
        // Keeps the first message: a caller that fails because of an earlier failure cannot
        // overwrite the cause. The result is false in both cases, so a caller can return the call
        // directly.
        if (m_error.empty())
            m_error = m_file + ":" + std::to_string(t.line) + ":" + std::to_string(t.column) + ": " + message;
        return false;
    }
    bool Error(const std::string& message) { return ErrorAt(Peek(), message); }

    // Consumes the token only when it matches; on failure the position stays put, and the error
    // points at the token found instead.
    bool Expect(const char* punct)
    {
        if (Accept(punct))
            return true;
        const Token& t = Peek();
        return Error(std::string("'") + punct + "' expected" +
                     (t.kind == Token::kEnd ? std::string(" at the end") : ", not '" + t.text + "'"));
    }
    bool Name(std::string* out)
    {
        // A word of the language passes here too; a caller that must refuse one asks IsKeyword.
        if (Peek().kind != Token::kIdent)
            return Error("a name expected");
        *out = m_t[m_pos++].text;
        return true;
    }

    // Code after a return, break or continue in its block is checked but
    // not kept.
    void Emit(const std::string& line)
    {
        if (!m_dead)
            *m_out += "    " + line + "\n";
    }
    void Label(const std::string& label)
    {
        if (!m_dead)
            *m_out += label + ":\n";
    }
    // The counter runs through the whole script, function code included, so a label is unique in
    // the finished text: L.1, L.2 and so on.
    std::string NewLabel() { return "L." + std::to_string(++m_labels); }
    std::string Location(const Token& t) const { return "0:" + std::to_string(t.line > 32767 ? 32767 : t.line); }

    bool IsKeyword(const std::string& w) const
    {
        static const std::set<std::string> keywords = {"var",   "global", "function", "if",    "else",  "while",
                                                       "for",   "in",     "return",   "break", "continue",
                                                       "yield", "wait",   "true",     "false", "null"};
        return keywords.count(w) != 0;
    }

    // ------------------------------------------------------------ declarations

    // The functions (with their parameters and the parameters their body
    // assigns), the script variables and the VM-wide globals, found before
    // any code is made so that every name can be used before its
    // declaration.
    bool Declarations()
    {
        // Counts braces so that only words outside them are taken as declarations; a `var` inside
        // braces is a local and is handled by VarStatement.
        int depth = 0;
        for (size_t i = 0; i < m_t.size(); ++i) {
            const Token& t = m_t[i];
            if (t.kind == Token::kPunct && (t.text == "{" || t.text == "}"))
                depth += t.text == "{" ? 1 : -1;
            if (depth != 0 || t.kind != Token::kIdent)
                continue;
            if (t.text == "function" && m_t[i + 1].kind == Token::kIdent) {
                const std::string name = m_t[i + 1].text;
                if (m_functions.count(name) != 0)
                    return ErrorAt(m_t[i + 1], "function " + name + " defined twice");
                Function& f = m_functions[name];
                // The tokens from i are `function`, the name, "(" and then the parameters, with a
                // comma between each two. For `function f(a, b)` with i = 0, a is token 3 and b is
                // token 5, and the loop stops at token 6, which is no comma. Mistakes in the list
                // are not reported here; FunctionDefinition parses it again and does so.
                size_t j = i + 3;
                for (; j + 1 < m_t.size() && m_t[j].kind == Token::kIdent; j += 2) {
                    f.params.push_back(m_t[j].text);
                    if (m_t[j + 1].text != ",")
                        break;
                }
                AssignedNames(i, &f.assigned);
            } else if (t.text == "var" && m_t[i + 1].kind == Token::kIdent) {
                // The slot is the number of variables seen so far, so the first is 0, the second
                // 1. emplace leaves an existing name alone and reports it, which is how a repeat
                // is caught.
                if (!m_vars.emplace(m_t[i + 1].text, static_cast<int>(m_vars.size())).second)
                    return ErrorAt(m_t[i + 1], "script variable " + m_t[i + 1].text + " declared twice");
            } else if (t.text == "global") {
                for (size_t j = i + 1; j + 1 < m_t.size() && m_t[j].kind == Token::kIdent; j += 2) {
                    // Naming the same global again is no error: the set simply keeps one entry.
                    m_globals.insert(m_t[j].text);
                    if (m_t[j + 1].text != ",")
                        break;
                }
            }
        }
        return true;
    }

    // Names that the function starting at token `at` assigns: NAME = ... or
    // NAME[...]... = ...
    void AssignedNames(size_t at, std::set<std::string>* out) const
    {
        size_t i = at;
        // Skips the name and the parameter list, so the scan covers the body only.
        while (i < m_t.size() && m_t[i].text != "{")
            ++i;
        int depth = 0;
        for (; i < m_t.size() && m_t[i].kind != Token::kEnd; ++i) {
            const Token& t = m_t[i];
            if (t.kind == Token::kPunct && (t.text == "{" || t.text == "}")) {
                depth += t.text == "{" ? 1 : -1;
                if (depth == 0)
                    return;
            }
            if (t.kind != Token::kIdent)
                continue;
            // Looks past any [...] groups after the name for an "=". In `a[b[0]] = 1` this finds
            // a; b is followed by "]" after its group and is not counted. A comparison does not
            // match, as "==" has a different text.
            const size_t end = SkipIndexes(i + 1);
            if (m_t[end].kind == Token::kPunct && m_t[end].text == "=")
                out->insert(t.text);
        }
    }

    // The token after the [...] group starting at i (i itself when no group
    // starts there), and after a run of such groups.
    size_t SkipIndex(size_t i) const
    {
        if (m_t[i].kind != Token::kPunct || m_t[i].text != "[")
            return i;
        int depth = 0;
        for (; m_t[i].kind != Token::kEnd; ++i) {
            // Brackets count only as punctuation, so a "]" inside a string literal does not close
            // the group.
            if (m_t[i].kind != Token::kPunct)
                continue;
            if (m_t[i].text == "[")
                ++depth;
            else if (m_t[i].text == "]" && --depth == 0)
                return i + 1;
        }
        // An unclosed group ends at the end token. That token opens no group, so SkipIndexes stops
        // there as well.
        return i;
    }
    size_t SkipIndexes(size_t i) const
    {
        // Ends when SkipIndex no longer moves: for [i][j] it passes both groups and returns the
        // token after the second.
        for (size_t next = SkipIndex(i); next != i; next = SkipIndex(i))
            i = next;
        return i;
    }

    // ------------------------------------------------------------ top level

    bool TopLevel()
    {
        if (IsWord("function"))
            return FunctionDefinition();
        if (IsWord("global")) {
            // The names are already in m_globals from the scan; this only checks the syntax and
            // moves past it, and emits nothing.
            ++m_pos;
            std::string name;
            do {
                if (!Name(&name))
                    return false;
            } while (Accept(","));
            return Expect(";");
        }
        if (IsWord("var") && m_scopes.empty()) {
            ++m_pos;
            std::string name;
            if (!Name(&name))
                return false;
            if (Accept("=")) {
                if (m_vars.count(name) == 0)
                    return Error("script variable " + name + " must stand at the top of the file");
                if (!Expression())
                    return false;
                // The value is stored by code in the main body, so initialisers run in source
                // order along with the other top-level statements. A variable without "=" produces
                // no code here.
                Emit(SetGlobal(m_vars.at(name)));
            }
            return Expect(";");
        }
        bool ends = false;
        if (!Statement(&ends))
            return false;
        m_dead = m_dead || ends; // the body has ended: what follows is never run
        return true;
    }

    static std::string SetGlobal(int s) { return "SET_GLOBAL " + std::to_string(s); }

    // Compiles one function into m_functionCode, which Run appends after the main body. The error
    // paths leave the saved state unrestored, which does no harm because Run stops at the first
    // failure.
    bool FunctionDefinition()
    {
        ++m_pos;
        std::string name;
        if (!Name(&name))
            return false;
        if (m_inFunction)
            return Error("functions cannot be defined inside functions");
        auto declared = m_functions.find(name);
        if (declared == m_functions.end())
            return Error("function " + name + " must stand at the top of the file");
        // The pointer stays good: the map is not changed after Declarations, and std::map does not
        // move its elements.
        m_function = &declared->second;
        std::string* saved = m_out;
        m_out = &m_functionCode;
        // A function written below a top-level return can still be called from code above it, so
        // its own code must be kept. The flag is cleared for the function and put back afterwards.
        const bool dead = m_dead;
        m_dead = false;
        m_inFunction = true;
        *m_out += ".function " + name;
        if (!Expect("("))
            return false;
        for (size_t i = 0; i < m_function->params.size(); ++i) {
            const std::string& p = m_function->params[i];
            if (IsKeyword(p))
                return Error(p + " is a word of the language");
            for (size_t j = 0; j < i; ++j)
                if (m_function->params[j] == p)
                    return Error("parameter " + p + " named twice");
            *m_out += " " + p;
            // The names come from the scan, but the tokens still have to be consumed and their
            // commas checked. `f(a,)` fails at the ")" test below, since the scan found one
            // parameter and the comma is left over.
            std::string ignored;
            if (!Name(&ignored) || (i + 1 < m_function->params.size() && !Expect(",")))
                return false;
        }
        *m_out += "\n";
        if (!Expect(")"))
            return false;
        if (!Is("{"))
            return Error("'{' expected");
        // A parameter the body assigns is copied into a local first.
        m_scopes.push_back({});
        for (const std::string& p : m_function->params) {
            if (m_function->assigned.count(p) == 0)
                continue;
            // Lookup tries locals before parameters, so from here on reads and writes of the name
            // both use the copy. For `function f(a) { a = a + 1; }` the code begins with
            // PUSH_PARAM_CO a and .local a.1, and the parameter itself is not written.
            Emit("PUSH_PARAM_CO " + p);
            DeclareLocal(p);
        }
        bool ends = false;
        if (!Block(&ends))
            return false;
        // No POP_N is needed for these copies, because the ways out of a function all end in
        // RETURN_SCRIPT_FUNCTION.
        m_scopes.pop_back();
        // A body that can run off its end returns null. When the body is known to end by itself,
        // these two lines would be unreachable.
        if (!ends) {
            Emit("PUSH_NULL");
            Emit("RETURN_SCRIPT_FUNCTION");
        }
        m_inFunction = false;
        m_function = nullptr;
        m_out = saved;
        m_dead = dead;
        return true;
    }

    // ------------------------------------------------------------ locals

    void DeclareLocal(const std::string& name)
    {
        // The compiler's own locals have names no source can write.
        const std::string slot = (name[0] == ' ' ? name.substr(1) : name) + "." + std::to_string(++m_localNames);
        if (!m_dead)
            *m_out += "    .local " + slot + "\n";
        m_scopes.back().locals[name] = slot;
        // Counted in unreached code as well, so the bookkeeping stays consistent; the pops based
        // on it are dropped there along with everything else.
        ++m_scopes.back().slots;
    }

    // Searches from the innermost scope outwards, so an inner local hides an outer one. An empty
    // result means that there is no such local.
    std::string FindLocal(const std::string& name) const
    {
        for (auto s = m_scopes.rbegin(); s != m_scopes.rend(); ++s)
            if (auto it = s->locals.find(name); it != s->locals.end())
                return it->second;
        return {};
    }

    bool IsParam(const std::string& name) const
    {
        if (m_function == nullptr)
            return false;
        for (const std::string& p : m_function->params)
            if (p == name)
                return true;
        return false;
    }

    void PopSlots(int n)
    {
        // One POP_N takes at most 256 slots here: 600 become 256, 256 and 88, and 0 emits nothing.
        for (; n > 0; n -= 256)
            Emit("POP_N " + std::to_string(n > 256 ? 256 : n));
    }

    int SlotsSince(size_t scopes) const
    {
        int n = 0;
        for (size_t i = scopes; i < m_scopes.size(); ++i)
            n += m_scopes[i].slots;
        return n;
    }

    // ------------------------------------------------------------ statements

    bool Block(bool* ends)
    {
        if (!Expect("{"))
            return false;
        m_scopes.push_back({});
        *ends = false;
        // Statements after a return, break or continue in this block are still parsed, so their
        // errors are reported, but Emit drops their code.
        const bool dead = m_dead;
        while (!Is("}")) {
            if (Peek().kind == Token::kEnd)
                return Error("'}' expected at the end");
            bool statementEnds = false;
            if (!Statement(&statementEnds))
                return false;
            if (statementEnds) {
                *ends = true;
                m_dead = true;
            }
        }
        ++m_pos;
        // Emits nothing when the block has ended, as m_dead is still set: a break or continue has
        // done its own pops, and a return needs none.
        PopSlots(m_scopes.back().slots);
        m_scopes.pop_back();
        // Put back even when the block ended, because the caller may still have a label to place,
        // such as the else branch of an if. The caller learns from `ends` whether what follows can
        // be reached.
        m_dead = dead;
        return true;
    }

    // Statements and expressions nest by recursion: a bound keeps hostile
    // input from exhausting the stack.
    static constexpr int kMaxNesting = 100;
    // Counts one level for as long as the object lives, so each return path gives the level back.
    // Statement and Unary share the counter, and recursion in the parser passes through one of
    // them: a bracketed expression inside another costs a level, for example.
    class Nesting {
    public:
        explicit Nesting(Compiler* c) : m_c(c) { ++c->m_nesting; }
        ~Nesting() { --m_c->m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool TooDeep() const { return m_c->m_nesting > kMaxNesting; }

    private:
        Compiler* m_c;
    };

    // Compiles one statement. `ends` is set when control cannot run past it. Apart from
    // declarations, a statement leaves the stack at the height it found, because locals are slots
    // on that same stack.
    bool Statement(bool* ends)
    {
        const Token& t = Peek();
        *ends = false;
        const Nesting nesting(this);
        if (nesting.TooDeep())
            return Error("statements nested too deep");
        // A brace at the start of a statement opens a block, so a map literal cannot begin one.
        if (Is("{"))
            return Block(ends);
        if (Accept(";"))
            return true;
        if (t.kind == Token::kIdent) {
            if (t.text == "var")
                return VarStatement();
            if (t.text == "if")
                return IfStatement(ends);
            if (t.text == "while")
                return WhileStatement();
            if (t.text == "for")
                return ForStatement();
            if (t.text == "return") {
                ++m_pos;
                *ends = true;
                // At the top level a return stops the script and takes no value: `return 5;` fails
                // there because ";" is expected.
                if (!m_inFunction) {
                    Emit("END");
                    return Expect(";");
                }
                if (Is(";"))
                    Emit("PUSH_NULL");
                else if (!Expression())
                    return false;
                Emit("RETURN_SCRIPT_FUNCTION");
                return Expect(";");
            }
            if (t.text == "break" || t.text == "continue") {
                ++m_pos;
                if (m_loops.empty())
                    return ErrorAt(t, t.text + " outside a loop");
                const Loop& loop = m_loops.back();
                // The jump leaves the body's scopes early, so their locals are popped here. The
                // scopes stay on m_scopes, since the parser is still inside them.
                PopSlots(SlotsSince(loop.scopes));
                Emit("GOTO " + (t.text == "break" ? loop.done : loop.next));
                *ends = true;
                return Expect(";");
            }
            if (t.text == "yield" || t.text == "wait") {
                ++m_pos;
                // `yield` is the same instruction as `wait 0`.
                if (t.text == "yield")
                    Emit("PUSH_INT_C 0");
                else if (!Expression())
                    return false;
                Emit("YIELD_DBG " + Location(t));
                return Expect(";");
            }
            if (t.text == "function" || t.text == "global")
                return ErrorAt(t, t.text + " belongs at the top of the file");
            // An assignment is recognised by looking ahead for "=" after the name and its [...]
            // groups. Otherwise the statement is an expression, as in `a[0](x);`.
            const size_t end = SkipIndexes(m_pos + 1);
            if (m_t[end].kind == Token::kPunct && m_t[end].text == "=")
                return Assignment(end);
        }
        if (!Expression())
            return false;
        // An expression leaves one value; dropping it keeps the slots of later locals right.
        Emit("POP_ONE");
        return Expect(";");
    }

    bool VarStatement()
    {
        ++m_pos;
        std::string name;
        const Token& at = Peek();
        if (!Name(&name))
            return false;
        if (IsKeyword(name))
            return ErrorAt(at, name + " is a word of the language");
        if (Accept("=")) {
            if (!Expression())
                return false;
        } else {
            Emit("PUSH_NULL");
        }
        // Declared after the value is compiled, so `var x = x;` in an inner block reads the outer
        // x.
        DeclareLocal(name);
        return Expect(";");
    }

    bool Condition()
    {
        return Expect("(") && Expression() && Expect(")");
    }

    // Without an else the statement never counts as ending, since the condition may be false. With
    // one, both branches must end.
    bool IfStatement(bool* ends)
    {
        ++m_pos;
        const std::string otherwise = NewLabel();
        if (!Condition())
            return false;
        Emit("GOTO_IF_FALSE " + otherwise);
        bool thenEnds = false;
        if (!Body(&thenEnds))
            return false;
        if (!IsWord("else")) {
            Label(otherwise);
            return true;
        }
        ++m_pos;
        const std::string done = NewLabel();
        // Jumps over the else branch. It comes before the label so that only the path through the
        // first branch takes it.
        Emit("GOTO " + done);
        Label(otherwise);
        bool elseEnds = false;
        if (!Body(&elseEnds))
            return false;
        Label(done);
        *ends = thenEnds && elseEnds;
        return true;
    }

    // A statement that is the body of an if or a loop: its locals end with it.
    bool Body(bool* ends)
    {
        m_scopes.push_back({});
        const bool ok = Statement(ends);
        if (ok)
            PopSlots(m_scopes.back().slots);
        m_scopes.pop_back();
        return ok;
    }

    // Makes the two labels the targets of continue and break while the body is compiled. How the
    // body ends is not passed on: a loop may run zero times or be left by a break, so the code
    // after it is kept.
    bool LoopBody(const std::string& next, const std::string& done)
    {
        m_loops.push_back({next, done, m_scopes.size()});
        bool ends = false;
        const bool ok = Body(&ends);
        m_loops.pop_back();
        return ok;
    }

    // Loops test their condition at the bottom, so that a pass through the
    // body takes one jump: the condition's code is made first, kept aside
    // and placed after the body.
    bool WhileStatement()
    {
        ++m_pos;
        const std::string top = NewLabel();
        const std::string test = NewLabel();
        const std::string done = NewLabel();
        std::string condition;
        std::string* saved = m_out;
        // The condition stands before the body in the source but after it in the output.
        // Redirecting m_out lets it be parsed in place and its text added later.
        m_out = &condition;
        const bool ok = Condition();
        m_out = saved;
        if (!ok)
            return false;
        // The first pass goes straight to the test, so a false condition skips the body. The
        // output is GOTO L.2, L.1:, the body, L.2:, the condition, GOTO_IF_TRUE L.1 and L.3:. A
        // continue goes to the test, a break to L.3.
        Emit("GOTO " + test);
        Label(top);
        if (!LoopBody(test, done))
            return false;
        Label(test);
        if (!m_dead)
            *m_out += condition;
        Emit("GOTO_IF_TRUE " + top);
        Label(done);
        return true;
    }

    // for (i in FIRST .. END) counts i from FIRST while below END; for (v in
    // C) and for (k, v in C) walk a collection's keys in order.
    bool ForStatement()
    {
        ++m_pos;
        std::string first;
        std::string second;
        if (!Expect("(") || !Name(&first))
            return false;
        if (Accept(",") && !Name(&second))
            return false;
        if (!IsWord("in"))
            return Error("'in' expected");
        ++m_pos;
        // Holds the loop's own locals, outside the body's scope, so they survive each pass and are
        // popped once, after the `done` label.
        m_scopes.push_back({});
        const std::string top = NewLabel();
        const std::string next = NewLabel();
        const std::string test = NewLabel();
        const std::string done = NewLabel();
        const Token& from = Peek();
        const Type start = ExpressionType();
        if (start == Type::kInvalid)
            return false;
        if (Accept("..")) {
            if (!second.empty())
                return ErrorAt(from, "a range gives one value");
            // The start value just pushed becomes the counter. It must be declared before the
            // limit is pushed, as slots are named in the order of the pushes.
            DeclareLocal(first);
            const std::string counter = FindLocal(first);
            const Type limitType = ExpressionType();
            if (limitType == Type::kInvalid)
                return false;
            // The limit is worked out once and kept in a hidden local. `for (i in 0 .. 3)` runs
            // with 0, 1 and 2, and a range whose start is not below its end runs zero times.
            DeclareLocal(" limit");
            if (OperatorMissing(OPID_LT, start, limitType))
                return ErrorAt(from, std::string("'<' has no meaning for ") + TypeName(start) + " and " +
                                         TypeName(limitType));
            Emit("GOTO " + test);
            Label(top);
            if (!Expect(")") || !LoopBody(next, done))
                return false;
            // A continue lands here and not at the test, so the counter still advances. The
            // counter is the loop variable itself, so an assignment to it in the body changes the
            // count.
            Label(next);
            Emit("PUSH_LOCAL_CO " + counter);
            Emit("PUSH_INT_C 1");
            Emit("OPID_PLUS");
            Emit("SET_LOCAL_CO " + counter);
            Label(test);
            Emit("PUSH_LOCAL_CO " + counter);
            Emit("PUSH_LOCAL_CO " + FindLocal(" limit"));
            Emit("OPID_LT");
        } else {
            // Five slots are set up in order: the collection, its keys, an index, the key and the
            // value. The names with a leading space cannot clash with the script's own, and nested
            // loops find their own set because lookup starts at the innermost scope.
            DeclareLocal(" collection");
            const std::string collection = FindLocal(" collection");
            Emit("PUSH_LOCAL_CO " + collection);
            Emit("GETKEYS");
            DeclareLocal(" keys");
            Emit("PUSH_INT_C 0");
            DeclareLocal(" index");
            const std::string keys = FindLocal(" keys");
            const std::string index = FindLocal(" index");
            // With one name the script gets the value and the key stays hidden; with two, the
            // first is the key and the second the value.
            const std::string key = second.empty() ? " key" : first;
            Emit("PUSH_NULL");
            DeclareLocal(key);
            Emit("PUSH_NULL");
            DeclareLocal(second.empty() ? first : second);
            const std::string value = FindLocal(second.empty() ? first : second);
            const std::string keySlot = FindLocal(key);
            Emit("GOTO " + test);
            Label(top);
            // Each pass first reads keys[index] into the key slot, then collection[key] into the
            // value slot. This happens before the body, so the body sees both already set.
            Emit("PUSH_LOCAL_CO " + keys);
            Emit("PUSH_LOCAL_CO " + index);
            Emit("INDEX_COMPLEX");
            Emit("SET_LOCAL_CO " + keySlot);
            Emit("PUSH_LOCAL_CO " + collection);
            Emit("PUSH_LOCAL_CO " + keySlot);
            Emit("INDEX_COMPLEX");
            Emit("SET_LOCAL_CO " + value);
            if (!Expect(")") || !LoopBody(next, done))
                return false;
            Label(next);
            Emit("PUSH_LOCAL_CO " + index);
            Emit("PUSH_INT_C 1");
            Emit("OPID_PLUS");
            Emit("SET_LOCAL_CO " + index);
            Label(test);
            // Loops while index < size(keys). With no keys the test fails at once and the two
            // nulls pushed above are never replaced.
            Emit("PUSH_LOCAL_CO " + index);
            Emit("PUSH_LOCAL_CO " + keys);
            Emit("GETSIZE");
            Emit("OPID_LT");
        }
        Emit("GOTO_IF_TRUE " + top);
        Label(done);
        PopSlots(m_scopes.back().slots);
        m_scopes.pop_back();
        return true;
    }

    // NAME = VALUE; or NAME[K1]...[Kk] = VALUE; the value is worked out
    // first, then the keys from the last to the first.
    bool Assignment(size_t equals)
    {
        const Token& target = Peek();
        const std::string& name = target.text;
        // Each pair holds the first token of a key and the position of its closing "]". In
        // `a[i][j] = v`, counting a as token 0, the pairs are {2, 3} and {5, 6}.
        std::vector<std::pair<size_t, size_t>> keys; // token ranges inside the brackets
        for (size_t i = m_pos + 1; i < equals; i = SkipIndex(i))
            keys.push_back({i + 1, SkipIndex(i) - 1});
        if (keys.size() > 255)
            return ErrorAt(target, "too many keys");
        m_pos = equals + 1;
        if (!Expression())
            return false;
        // The position jumps back to compile the keys, so the place after the value is remembered.
        // For `a[i][j] = v` the pushes are v, j, i, followed by SET_LOCAL_INDEXED with the count
        // 2.
        const size_t after = m_pos;
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            m_pos = k->first;
            if (!Expression())
                return false;
            // A key's expression must use up all the tokens between its brackets; `a[i k] = 1`
            // stops at k and is refused here.
            if (m_pos != k->second)
                return Error("']' expected");
        }
        m_pos = after;
        const std::string count = keys.empty() ? "" : std::to_string(keys.size()) + " ";
        // The lookup order matches that of Identifier (locals, script variables, globals), so a
        // name means the same on both sides of "=".
        const std::string local = FindLocal(name);
        if (!local.empty()) {
            Emit(keys.empty() ? "SET_LOCAL_CO " + local : "SET_LOCAL_INDEXED " + count + local);
        } else if (m_vars.count(name) != 0) {
            const std::string s = std::to_string(m_vars.at(name));
            Emit(keys.empty() ? SetGlobal(m_vars.at(name)) : "SET_GLOBAL_INDEXED " + count + s);
        } else if (m_globals.count(name) != 0) {
            Emit(keys.empty() ? "SET_REALGLOBAL " + name : "SET_REALGLOBAL_INDEXED " + count + name);
        } else {
            return ErrorAt(target, IsParam(name) ? "parameter " + name + " cannot be assigned here"
                                                 : "unknown variable " + name);
        }
        return Expect(";");
    }

    // ------------------------------------------------------------ expressions

    bool Expression() { return ExpressionType() != Type::kInvalid; }

    // The expression's code, and its type; kInvalid after an error.
    Type ExpressionType() { return BinaryLevel(0); }

    // Compiles the operators of one level and, through the recursion, the tighter ones. In `a + b
    // * c` the right side of + is read at level 9, so OPID_MUL is emitted before OPID_PLUS. In `a
    // - b - c` the loop takes the second minus with a - b as its left operand.
    Type BinaryLevel(int level)
    {
        if (level == kUnaryLevel)
            return Unary();
        Type left = BinaryLevel(level + 1);
        for (;;) {
            if (left == Type::kInvalid)
                return left;
            const BinaryOperator* op = nullptr;
            for (const BinaryOperator& b : kBinary)
                if (b.level == level && Is(b.text))
                    op = &b;
            if (op == nullptr)
                return left;
            const Token& at = Peek();
            ++m_pos;
            // These two need a jump between their operands, so they must be caught before the
            // right operand is compiled.
            if (op->id == OPID_LOG_AND || op->id == OPID_LOG_OR) {
                left = ShortCircuit(op->id, level);
                continue;
            }
            const Type right = BinaryLevel(level + 1);
            if (right == Type::kInvalid)
                return right;
            if (OperatorMissing(op->id, left, right))
                return Invalid(at, std::string("'") + op->text + "' has no meaning for " + TypeName(left) + " and " +
                                       TypeName(right));
            Emit(std::string(OperatorName(op->id)));
            left = ResultType(op->id, left, right);
        }
    }

    // `&&` and `||` on the left operand now on the stack: the right operand
    // is worked out only when the left one does not decide, and the result
    // is int 1 or 0 by the VM's truth of the operands, whatever their types.
    Type ShortCircuit(VrnScriptMathOperatorID op, int level)
    {
        // For `a && b` a false a or a false b jumps to `decided`, which pushes 0; passing both
        // tests pushes 1 and jumps over that. For `||` the jump condition and the two constants
        // are swapped. Exactly one result is pushed on each path.
        const bool isAnd = op == OPID_LOG_AND;
        const std::string decided = NewLabel();
        const std::string done = NewLabel();
        const std::string jump = isAnd ? "GOTO_IF_FALSE " : "GOTO_IF_TRUE ";
        Emit(jump + decided);
        if (BinaryLevel(level + 1) == Type::kInvalid)
            return Type::kInvalid;
        Emit(jump + decided);
        Emit(isAnd ? "PUSH_INT_C 1" : "PUSH_INT_C 0");
        Emit("GOTO " + done);
        Label(decided);
        Emit(isAnd ? "PUSH_INT_C 0" : "PUSH_INT_C 1");
        Label(done);
        return Type::kInt;
    }

    static const char* OperatorName(VrnScriptMathOperatorID id)
    {
        // The operators' instructions lie in the VM's command table in the order of their ids,
        // starting at BC_OPID_START, so the name comes from the same table that the VM uses.
        return VrnScriptDisassemble::commands[uint32_t{BC_OPID_START} + id].name;
    }

    Type Invalid(const Token& at, const std::string& message)
    {
        ErrorAt(at, message);
        return Type::kInvalid;
    }

    Type Unary()
    {
        const Token& at = Peek();
        const Nesting nesting(this);
        // Tested before recursing; runs of signs such as `- - x` and nested brackets both come
        // through here.
        if (nesting.TooDeep())
            return Invalid(at, "expression nested too deep");
        VrnScriptMathOperatorID op = OPID_NUM_OPERATORS;
        if (Is("-")) {
            // The sign is folded into an int or float literal. This is what lets -2147483648
            // compile, since 2147483648 alone is too large for an int. A uint literal is left out
            // and gets the operator.
            const Token& next = Peek(1);
            if (next.kind == Token::kInt || next.kind == Token::kFloat) {
                ++m_pos;
                return Literal(true);
            }
            op = OPID_UN_MINUS;
        } else if (Is("!")) {
            op = OPID_LOG_NOT;
        } else if (Is("~")) {
            op = OPID_BIN_NOT;
        }
        if (op == OPID_NUM_OPERATORS)
            return Postfix();
        ++m_pos;
        const Type operand = Unary();
        if (operand == Type::kInvalid)
            return operand;
        if (OperatorMissing(op, operand, Type::kUnknown))
            return Invalid(at, std::string("'") + at.text + "' has no meaning for " + TypeName(operand));
        Emit(OperatorName(op));
        return ResultType(op, operand, Type::kUnknown);
    }

    Type Postfix()
    {
        // Indexes and calls are applied from left to right to the value before them, so
        // `f(x)[i](y)` calls f, indexes its result and calls the element found.
        Type type = Primary();
        while (type != Type::kInvalid) {
            const Token& at = Peek();
            if (Accept("[")) {
                if (!Expression() || !Expect("]"))
                    return Type::kInvalid;
                Emit("INDEX_COMPLEX");
                type = Type::kUnknown;
            } else if (Is("(")) {
                type = ValueCall(at);
            } else {
                break;
            }
        }
        return type;
    }

    // Arguments in brackets, each pushed; their types in `types`.
    bool Arguments(std::vector<Type>* types, std::vector<Token>* at)
    {
        if (!Expect("("))
            return false;
        // A comma before the closing bracket is accepted, so `f(a, b,)` passes two arguments. The
        // token that starts each argument is copied into `at` for error messages.
        while (!Is(")")) {
            at->push_back(Peek());
            const Type t = ExpressionType();
            if (t == Type::kInvalid)
                return false;
            types->push_back(t);
            if (!Is(")") && !Expect(","))
                return false;
        }
        ++m_pos;
        if (types->size() > 255)
            return Error("too many arguments");
        return true;
    }

    // A call through the function value on top of the stack: the result
    // replaces the value.
    Type ValueCall(const Token& at)
    {
        // Goes below the arguments, as in a call of a script function by name; a native call has
        // no such null.
        Emit("PUSH_NULL");
        std::vector<Type> types;
        std::vector<Token> where;
        if (!Arguments(&types, &where))
            return Type::kInvalid;
        Emit("CALL_FUNCTION_PTR_DBG " + std::to_string(types.size()) + " " + Location(at));
        Emit("SET_LOCAL_CO 2");
        return Type::kUnknown;
    }

    Type Literal(bool negative)
    {
        const Token& t = m_t[m_pos++];
        if (t.kind == Token::kFloat) {
            const float f = std::strtof(t.text.c_str(), nullptr);
            char text[32];
            // Nine significant digits are enough to read back the same 32-bit float: 0.1 is
            // written as 0.100000001.
            std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(negative ? -f : f));
            Emit(std::string("PUSH_FLOAT ") + text);
            return Type::kFloat;
        }
        // strtoull sets errno on overflow but does not clear it on success, so an old value would
        // make a good number fail.
        errno = 0;
        const unsigned long long magnitude = std::strtoull(t.text.c_str(), nullptr, 0);
        if (t.kind == Token::kUInt) {
            if (errno != 0 || magnitude > 0xFFFFFFFFull)
                return Invalid(t, "number too large");
            // Picks the shortest form that holds the value: 255 takes PUSH_UINT_C, 256 takes
            // PUSH_UINT_S and 65536 takes PUSH_UINT.
            Emit((magnitude <= 0xFF ? "PUSH_UINT_C " : magnitude <= 0xFFFF ? "PUSH_UINT_S " : "PUSH_UINT ") +
                 std::to_string(magnitude));
            return Type::kUInt;
        }
        // A negative int may be one larger in magnitude than a positive one, so 2147483648 is
        // accepted only with the minus sign.
        if (errno != 0 || magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return Invalid(t, "number too large for an int (write it as a uint, with u after it)");
        // Negated in 64 bits, where 2147483648 still fits; -129 then takes the PUSH_INT_S form and
        // -128 the PUSH_INT_C one.
        const long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        Emit((v >= -128 && v <= 127 ? "PUSH_INT_C " : v >= -32768 && v <= 32767 ? "PUSH_INT_S " : "PUSH_INT ") +
             std::to_string(v));
        return Type::kInt;
    }

    Type Primary()
    {
        const Token& t = Peek();
        switch (t.kind) {
        case Token::kInt:
        case Token::kUInt:
        case Token::kFloat: return Literal(false);
        case Token::kString:
            ++m_pos;
            Emit("PUSH_STRING " + Quote(t.text));
            return Type::kString;
        case Token::kHash:
            ++m_pos;
            // The text is passed on with a # in front of it, so the hash is not worked out in the
            // compiler.
            Emit("PUSH_UINT #" + Quote(t.text));
            return Type::kUInt;
        case Token::kIdent: return Identifier();
        case Token::kEnd: return Invalid(t, "an expression expected at the end");
        default: break;
        }
        if (Accept("(")) {
            const Type type = ExpressionType();
            return type == Type::kInvalid || !Expect(")") ? Type::kInvalid : type;
        }
        if (Accept("["))
            return Collection("]", "array", Type::kArray);
        if (Accept("{"))
            return Collection("}", "map", Type::kMap);
        return Invalid(t, "an expression expected, not '" + t.text + "'");
    }

    // [A, B, ...] or {K: V, ...}: a new collection of the values.
    Type Collection(const char* close, const char* handlerType, Type type)
    {
        int values = 0;
        while (!Is(close)) {
            if (!Expression())
                return Type::kInvalid;
            // Keys and values of a map both count: {1: 2, 3: 4} ends with the count 4, [1, 2] with
            // 2 and an empty collection with 0.
            ++values;
            if (type == Type::kMap) {
                if (!Expect(":") || !Expression())
                    return Type::kInvalid;
                ++values;
            }
            if (!Is(close) && !Expect(","))
                return Type::kInvalid;
        }
        ++m_pos;
        Emit(std::string("PUSH_NEW_OBJECT ") + handlerType + " 0 " + std::to_string(values));
        return type;
    }

    Type Identifier()
    {
        const Token& t = m_t[m_pos++];
        const std::string& name = t.text;
        if (name == "true" || name == "false") {
            Emit(name == "true" ? "PUSH_INT_C 1" : "PUSH_INT_C 0");
            return Type::kInt;
        }
        if (name == "null") {
            Emit("PUSH_NULL");
            return Type::kNull;
        }
        if (IsKeyword(name))
            return Invalid(t, name + " cannot start an expression");
        const bool call = Is("(");
        // A variable hides a function of the same name: with a local f, `f(1)` pushes the local,
        // and Postfix then makes the call through its value.
        if (const std::string local = FindLocal(name); !local.empty()) {
            Emit("PUSH_LOCAL_CO " + local);
        } else if (IsParam(name)) {
            Emit("PUSH_PARAM_CO " + name);
        } else if (m_vars.count(name) != 0) {
            const int s = m_vars.at(name);
            // Slots up to 255 use the _CO form, and slot 256 is the first to need PUSH_GLOBAL.
            Emit((s <= 0xFF ? "PUSH_GLOBAL_CO " : "PUSH_GLOBAL ") + std::to_string(s));
        } else if (m_globals.count(name) != 0) {
            Emit("PUSH_REALGLOBAL " + name);
        } else if (call) {
            return NamedCall(t);
        } else if (m_functions.count(name) != 0) {
            Emit("PUSH_FUNCPTR " + name);
            return Type::kFuncPtr;
        } else {
            return Invalid(t, "unknown name " + name);
        }
        return Type::kUnknown; // a variable: a call through it follows as a postfix
    }

    // Tries the built-in functions first, then `remove`, then the script's functions and last the
    // natives. A script function therefore takes precedence over a native of the same name, while
    // a built-in name wins over both.
    Type NamedCall(const Token& t)
    {
        const std::string& name = t.text;
        for (const Builtin& b : kBuiltins) {
            if (name != b.name)
                continue;
            std::vector<Type> types;
            std::vector<Token> where;
            if (!Arguments(&types, &where))
                return Type::kInvalid;
            if (types.size() != 1)
                return Invalid(t, name + " takes one argument");
            if (b.opcode != nullptr) {
                Emit(b.opcode);
                return b.type;
            }
            if (OperatorMissing(b.cast, types[0], Type::kUnknown))
                return Invalid(t, name + " has no meaning for " + TypeName(types[0]));
            Emit(OperatorName(b.cast));
            return ResultType(b.cast, types[0], Type::kUnknown);
        }
        if (name == "remove") {
            std::vector<Type> types;
            std::vector<Token> where;
            if (!Arguments(&types, &where))
                return Type::kInvalid;
            if (types.size() != 2)
                return Invalid(t, "remove takes a collection and a key");
            Emit("REMOVEELEMENT");
            // Gives the call a value, as the surrounding expression or the POP_ONE of a statement
            // expects one.
            Emit("PUSH_NULL");
            return Type::kNull;
        }
        if (auto f = m_functions.find(name); f != m_functions.end()) {
            Emit("PUSH_NULL");
            std::vector<Type> types;
            std::vector<Token> where;
            if (!Arguments(&types, &where))
                return Type::kInvalid;
            // The count can be checked because the name fixes the function, even one defined
            // further down. A call through a function value has no such check.
            if (types.size() != f->second.params.size())
                return Invalid(t, name + " takes " + std::to_string(f->second.params.size()) + " arguments, not " +
                                      std::to_string(types.size()));
            Emit("CALL_SCRIPT_FUNCTION_DBG " + std::to_string(types.size()) + " " + name + " " + Location(t));
            return Type::kUnknown;
        }
        if (const NativeFunctionRow* row = FindNativeFunctionRow(name))
            return NativeCall(t, *row);
        return Invalid(t, "unknown function " + name);
    }

    // A native by its name: the count must be one it takes, and an
    // argument whose type is known must be of the kind the native reads.
    Type NativeCall(const Token& t, const NativeFunctionRow& row)
    {
        std::vector<Type> types;
        std::vector<Token> where;
        if (!Arguments(&types, &where))
            return Type::kInvalid;
        const uint32_t n = static_cast<uint32_t>(types.size());
        // An empty string means that the count is accepted; otherwise the text is the message to
        // report.
        if (const std::string error = NativeCountError(row, n); !error.empty())
            return Invalid(t, error);
        for (uint32_t i = 0; i < n; ++i) {
            const char kind = NativeArgKind(row, i);
            const Type a = types[i];
            const char* wanted = nullptr;
            // No conversion is made for the script: where a native reads a float, 1 is refused and
            // 1.0 is accepted. Arguments of unknown type, such as variables, pass.
            if (kind == 'f' && (a == Type::kInt || a == Type::kUInt))
                wanted = "a float";
            else if ((kind == 'i' || kind == 'u') && a == Type::kFloat)
                wanted = "an integer";
            else if (kind == 's' && IsNumber(a))
                wanted = "a string";
            if (wanted != nullptr)
                return Invalid(where[i], "argument " + std::to_string(i + 1) + " of " + t.text + " must be " +
                                             wanted + ", not " + TypeName(a));
        }
        Emit("CALL_NATIVE_DBG " + t.text + " " + std::to_string(n) + " " + Location(t));
        return Type::kUnknown;
    }

    // Not changed after construction, which is why methods can hold references to tokens while
    // m_pos moves on.
    std::vector<Token> m_t;
    size_t m_pos = 0;
    std::string m_file;
    std::string m_error;
    std::string m_body;
    std::string m_functionCode;
    std::string* m_out = &m_body;
    // Set while the code being parsed cannot be reached; Emit, Label and DeclareLocal then write
    // nothing.
    bool m_dead = false;
    bool m_inFunction = false;
    // Null outside a function, in which case IsParam finds no parameters.
    Function* m_function = nullptr;
    std::map<std::string, Function> m_functions;
    std::map<std::string, int> m_vars; // script variables by slot
    std::set<std::string> m_globals;
    // Empty between top-level statements. TopLevel relies on this to take a `var` there as a
    // script variable, and a function body therefore sees only its own locals.
    std::vector<Scope> m_scopes;
    std::vector<Loop> m_loops;
    int m_labels = 0;
    int m_localNames = 0;
    int m_nesting = 0;
};

} // namespace

VrnScriptCompilation VrnScriptCompile(const std::string& source, const std::string& fileName)
{
    VrnScriptCompilation result;
    std::vector<Token> tokens;
    Token bad;
    std::string error;
    if (!VrnScriptTokenize(source, &tokens, &bad, &error)) {
        // The same "file:line:column: message" form as ErrorAt, so a caller sees no difference
        // between errors from the tokenizer and from the compiler.
        result.error = fileName + ":" + std::to_string(bad.line) + ":" + std::to_string(bad.column) + ": " + error;
        return result;
    }
    result.ok = Compiler(std::move(tokens), fileName).Run(&result.assembly, &result.error);
    if (!result.ok)
        result.assembly.clear();
    return result;
}
