// Preprocessing and tokens of resource scripts.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/rc/compiler/rc_compiler_internal.h"
#include "platform/rc/compiler/rc_lexer_internal.h"

namespace rc::compiler {

namespace fs = std::filesystem;

namespace {

// The script itself is depth 0, so sixteen nested levels of included files are accepted and the
// seventeenth is refused. Headers that include each other without guards end here with an error
// instead of recursing until the stack runs out.
constexpr int MAX_INCLUDE_DEPTH = 16;
// Counts macros being replaced inside one another, not tokens. Emit expands names at depths 0 to
// 64, so a chain of 65 different macros works and a 66th raises the error.
constexpr int MAX_EXPANSION_DEPTH = 64;
// 16 << 20 is 16777216 bytes. Picture files meet the same limit as scripts, since both are read by
// ReadSourceFile.
constexpr std::uintmax_t MAX_SOURCE_SIZE = 16u << 20;
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Where char is signed, a UTF-8 byte such as 0xC3 would be negative and outside the range isalpha
// accepts, hence the cast. The casts before isalnum, isdigit and isxdigit have the same reason.
bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The headers whose constants the compiler knows itself. A script that includes one of them
// gets every system constant at once, whichever of them a real system would spread it over.
bool IsSystemHeader(const std::string& name)
{
    // The argument is lowered before the lookup, so an entry added here with a capital letter
    // would never match.
    static const std::set<std::string> headers = {"windows.h",  "winres.h",   "winresrc.h", "winuser.h",
                                                  "winuser.rh", "commctrl.h", "dlgs.h"};
    return headers.count(Lower(name)) != 0;
}

// Returns the line of the first byte that does not belong to a well-formed UTF-8 sequence,
// or 0 when the text is valid.
int FirstInvalidUtf8Line(std::string_view text)
{
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            line++;
        }
        if (c < 0x80) {
            i++;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 only values past
        // U+10FFFF, so they reach the error, as a stray continuation byte does. For example 0xC3
        // 0xA9 gives 3 from the lead, then 3 * 64 + 0x29 = 233, which is U+00E9.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return line;
        }
        // i + extra is the index of the last continuation byte, so a sequence cut off by the end
        // of the text is caught before the loop reads past it.
        if (i + extra >= text.size()) {
            return line;
        }
        for (size_t k = 1; k <= extra; k++) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) {
                return line;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return line;
        }
        i += extra + 1;
    }
    return 0;
}

// Splits text into tokens, skipping white space and both kinds of comment. The caller learns
// whether a line ended before each token, which is what marks preprocessor directives.
class Scanner {
public:
    // The scanner keeps a view, so the caller must keep the text alive while scanning. The
    // starting line is a parameter because the text of a directive is scanned by a second Scanner
    // that must report the line it had in the file.
    Scanner(std::string_view text, const std::string& file, int line) : text_(text), file_(file), line_(line)
    {}

    int line() const { return line_; }
    size_t pos() const { return pos_; }
    std::string_view rest() const { return text_.substr(pos_); }

    // Reports the line reached so far. Comments and strings that are not closed throw with the
    // line they started on instead.
    [[noreturn]] void Fail(const std::string& message) const { throw CompileError(file_, line_, message); }

    // Skips blanks and comments; true when a line break was crossed or the text starts here.
    bool SkipSpace()
    {
        // The start of the text counts as a line start, so a '#' as the very first character is
        // still a directive.
        bool newline = pos_ == 0;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                newline = true;
                line_++;
                pos_++;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                pos_++;
            } else if (c == '\\' && Peek(1) == '\n') {
                // A continued line advances the line count but leaves newline unset, so a '#' that
                // follows it is not taken for a directive.
                pos_ += 2;
                line_++;
            } else if (c == '\\' && Peek(1) == '\r' && Peek(2) == '\n') {
                pos_ += 3;
                line_++;
            } else if (c == '/' && Peek(1) == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    pos_++;
                }
            } else if (c == '/' && Peek(1) == '*') {
                // A comment that is never closed swallows the rest of the text, so the error names
                // the line where it opened, not the last one.
                int startLine = line_;
                pos_ += 2;
                while (pos_ < text_.size() && !(text_[pos_] == '*' && Peek(1) == '/')) {
                    if (text_[pos_] == '\n') {
                        line_++;
                    }
                    pos_++;
                }
                if (pos_ >= text_.size()) {
                    throw CompileError(file_, startLine, "unterminated comment");
                }
                pos_ += 2;
            } else {
                break;
            }
        }
        return newline;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Current() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void Advance(size_t n) { pos_ += n; }

    // Reads the rest of a directive line, joining backslash continuations.
    std::string ReadLine()
    {
        std::string out;
        // Stops in front of the '\n' and leaves it unread. The next SkipSpace or SkipToDirective
        // then counts it and sees that a new line starts.
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            if (text_[pos_] == '\\' && Peek(1) == '\n') {
                pos_ += 2;
                line_++;
                continue;
            }
            out += text_[pos_++];
        }
        return out;
    }

    // Skips to the start of the next line that begins with '#', for groups that are
    // conditionally left out.
    bool SkipToDirective()
    {
        while (pos_ < text_.size()) {
            size_t start = pos_;
            while (pos_ < text_.size() &&
                   (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r')) {
                pos_++;
            }
            if (pos_ < text_.size() && text_[pos_] == '#') {
                return true;
            }
            // The rest of a line that is no directive is passed over without being split into
            // tokens, so text in a left-out group need not be valid script.
            pos_ = start;
            while (pos_ < text_.size() && text_[pos_] != '\n') {
                pos_++;
            }
            if (pos_ < text_.size()) {
                pos_++;
                line_++;
            }
        }
        return false;
    }

    // Expects SkipSpace to have run first, because a blank is not the start of any token and would
    // be reported as an unexpected character.
    Token Next()
    {
        Token t;
        t.file = file_;
        t.line = line_;
        char c = Current();
        // A NUL byte inside the text also makes Current return '\0'. Only the position tells it
        // from the end, and such a byte goes on to the error at the bottom.
        if (c == '\0' && AtEnd()) {
            t.kind = TokenKind::End;
            return t;
        }
        // L"Open" and "Open" give the same UTF-8 token, so the prefix is dropped. This test must
        // come before the identifier test, which would take the L as a name.
        if ((c == 'L' || c == 'l') && Peek(1) == '"') {
            pos_++;
            c = '"';
        }
        if (c == '"') {
            t.kind = TokenKind::String;
            t.text = ReadString();
            return t;
        }
        if (IsIdentStart(c)) {
            size_t start = pos_;
            while (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
                pos_++;
            }
            t.kind = TokenKind::Identifier;
            t.text = std::string(text_.substr(start, pos_ - start));
            return t;
        }
        // A sign is not part of a number: -5 becomes a '-' token and the number 5, and the parser
        // negates it.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            t.kind = TokenKind::Number;
            t.value = ReadNumber(t.text);
            return t;
        }
        // Each of these makes a token of one character. '#' is not among them, so a '#' in the
        // middle of a line is an error and not a directive.
        static const std::string_view punct = ",|&+-*/~(){}^!<>";
        if (punct.find(c) != std::string_view::npos) {
            t.kind = TokenKind::Punct;
            t.text = std::string(1, c);
            pos_++;
            return t;
        }
        // A byte from 0x80 up is just a piece of a UTF-8 character and is shown in hexadecimal: an
        // é outside a string is reported as '\xC3'.
        Fail(std::string("unexpected character '") +
             (static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("\\x") + Hex(c)) + "'");
    }

private:
    // Gives '\0' past the end, so callers can look ahead without a bounds test of their own.
    char Peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    static std::string Hex(char c)
    {
        static const char* digits = "0123456789ABCDEF";
        unsigned char u = static_cast<unsigned char>(c);
        return {digits[u >> 4], digits[u & 15]};
    }

    // Returns the value and stores the literal as written, prefix and suffix included, for use in
    // messages. 0x1F is built as 1, then 1 * 16 + 15 = 31.
    int64_t ReadNumber(std::string& spelling)
    {
        size_t start = pos_;
        int64_t value = 0;
        bool overflow = false;
        if (Current() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            pos_ += 2;
            size_t digitsStart = pos_;
            while (std::isxdigit(static_cast<unsigned char>(Current()))) {
                char d = Current();
                int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
                value = value * 16 + v;
                // Once set the flag stays set. The error waits until the whole literal has been
                // read, so that the message can show all of it. The largest accepted value is
                // 0xFFFFFFFF.
                overflow |= value > 0xFFFFFFFFll;
                pos_++;
            }
            // Without this test a bare 0x would pass as zero.
            if (pos_ == digitsStart) {
                Fail("hexadecimal number without digits");
            }
        } else {
            while (std::isdigit(static_cast<unsigned char>(Current()))) {
                value = value * 10 + (Current() - '0');
                overflow |= value > 0xFFFFFFFFll;
                pos_++;
            }
        }
        // Suffixes are accepted in any mixture and do not change the value: 10, 10L and 10UL are
        // all ten.
        while (Current() == 'L' || Current() == 'l' || Current() == 'U' || Current() == 'u') {
            pos_++;
        }
        spelling = std::string(text_.substr(start, pos_ - start));
        // Without this test 12ab would split into the number 12 and the name ab. It is reported as
        // malformed number '12a' instead.
        if (IsIdentChar(Current())) {
            Fail("malformed number '" + spelling + std::string(1, Current()) + "'");
        }
        if (overflow) {
            Fail("number '" + spelling + "' does not fit in 32 bits");
        }
        return value;
    }

    // Starts on the opening quote and ends just behind the closing one, returning the decoded
    // text. A string cannot cross a line break, so line_ does not change here.
    std::string ReadString()
    {
        int startLine = line_;
        pos_++;  // the opening quote
        std::string out;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                throw CompileError(file_, startLine, "unterminated string");
            }
            char c = text_[pos_];
            if (c == '"') {
                if (Peek(1) == '"') {  // a doubled quote stands for one quote
                    out += '"';
                    pos_ += 2;
                    continue;
                }
                pos_++;
                return out;
            }
            if (c != '\\') {
                out += c;
                pos_++;
                continue;
            }
            // At the end of the text Peek gives '\0' and pos_ moves past the end. The default case
            // below throws before the text is read again.
            char e = Peek(1);
            pos_ += 2;
            switch (e) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case '\'':
                out += '\'';
                break;
            case 'x':
            case 'X': {
                int v = 0;
                int n = 0;
                // Takes two digits at most, so "\x412" is 'A' (4 * 16 + 1 = 65) followed by the
                // character '2'.
                while (n < 2 && std::isxdigit(static_cast<unsigned char>(Current()))) {
                    char d = Current();
                    v = v * 16 +
                        (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
                    pos_++;
                    n++;
                }
                if (n == 0) {
                    Fail("\\x escape without hexadecimal digits");
                }
                // The value is appended as a single byte, and one from 0x80 up would break the
                // UTF-8 of the string.
                if (v == 0 || v >= 0x80) {
                    Fail("\\x escape must give an ASCII character other than NUL");
                }
                out += static_cast<char>(v);
                break;
            }
            default:
                if (e == '\n' || e == '\0') {
                    throw CompileError(file_, startLine, "unterminated string");
                }
                Fail(std::string("unknown escape sequence '\\") + e + "' in string");
            }
        }
    }

    std::string_view text_;
    std::string file_;
    int line_;
    size_t pos_ = 0;
};

class Preprocessor {
public:
    // The result is moved out, so an object serves for one run. The End token added last is what
    // the parser's Peek and Next stop on.
    Preprocessed Run(std::string_view text, const std::string& name, const fs::path& baseDir)
    {
        ProcessText(text, name, baseDir, 0);
        Token end;
        end.kind = TokenKind::End;
        end.file = name;
        end.line = lastLine_;
        result_.tokens.push_back(end);
        return std::move(result_);
    }

private:
    struct Condition {
        bool active;        // this group's lines are compiled
        bool parentActive;  // the enclosing group's lines are compiled
        // Lets Directive refuse a second #else in the same group.
        bool seenElse;
        int line;
    };

    void ProcessText(std::string_view text, const std::string& name, const fs::path& dir, int depth)
    {
        // The mark has to go before scanning, because its bytes are outside any string and would
        // be reported as unexpected characters.
        if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
            text.remove_prefix(UTF8_BOM.size());
        }
        // Checked once for the whole text, so the scanner can copy string bytes without looking at
        // their encoding.
        if (int bad = FirstInvalidUtf8Line(text)) {
            throw CompileError(name, bad, "text is not valid UTF-8");
        }
        Scanner s(text, name, 1);
        // The list is local to this text, so an #ifdef must be closed in the same file that opened
        // it.
        std::vector<Condition> conditions;
        auto active = [&] {
            return conditions.empty() || conditions.back().active;
        };
        for (;;) {
            bool lineStart;
            if (!active()) {
                if (!s.SkipToDirective()) {
                    break;
                }
                lineStart = true;
            } else {
                lineStart = s.SkipSpace();
            }
            if (s.AtEnd()) {
                break;
            }
            if (lineStart && s.Current() == '#') {
                s.Advance(1);
                // Taken before ReadLine, which moves the line count past any continuation lines.
                // Errors then name the line of the '#'.
                int line = s.line();
                std::string directive = s.ReadLine();
                Directive(directive, name, line, dir, depth, conditions);
                continue;
            }
            Token t = s.Next();
            lastLine_ = t.line;
            Emit(t, 0);
        }
        if (!conditions.empty()) {
            throw CompileError(name, conditions.back().line, "#if without #endif");
        }
    }

    void Directive(const std::string& line, const std::string& file, int lineNo, const fs::path& dir,
                   int depth, std::vector<Condition>& conditions)
    {
        Scanner s(line, file, lineNo);
        s.SkipSpace();
        if (s.AtEnd()) {
            return;  // a lone '#' does nothing
        }
        Token word = s.Next();
        if (word.kind != TokenKind::Identifier) {
            s.Fail("malformed preprocessor directive");
        }
        bool active = conditions.empty() || conditions.back().active;
        const std::string& d = word.text;
        // The conditionals are handled ahead of the test for a left-out group, so that an #ifdef
        // and #endif pair nested inside such a group stays matched.
        if (d == "ifdef" || d == "ifndef") {
            std::string macro = ExpectName(s, d);
            ExpectLineEnd(s, d);
            bool defined = macros_.count(macro) != 0;
            // Inside a left-out group active is false, so the nested group is left out whether or
            // not the macro is defined.
            conditions.push_back({active && (d == "ifdef" ? defined : !defined), active, false, lineNo});
            return;
        }
        if (d == "else") {
            ExpectLineEnd(s, d);
            if (conditions.empty() || conditions.back().seenElse) {
                s.Fail("#else without #if");
            }
            Condition& c = conditions.back();
            // The two halves are opposites as long as the parent is active. Without the
            // parentActive term, the #else of a pair nested in a left-out group would be switched
            // on.
            c.active = c.parentActive && !c.active;
            c.seenElse = true;
            return;
        }
        if (d == "endif") {
            ExpectLineEnd(s, d);
            if (conditions.empty()) {
                s.Fail("#endif without #if");
            }
            conditions.pop_back();
            return;
        }
        // What follows changes macros, reads files or raises errors, and a left-out group must do
        // none of these.
        if (!active) {
            return;
        }
        if (d == "define") {
            Define(s);
        } else if (d == "undef") {
            std::string macro = ExpectName(s, d);
            ExpectLineEnd(s, d);
            // Removing a name that is not defined does nothing, as in C.
            macros_.erase(macro);
        } else if (d == "include") {
            Include(s, file, lineNo, dir, depth);
        } else if (d == "pragma") {
            Pragma(s, file);
        } else if (d == "if" || d == "elif") {
            s.Fail("#" + d + " is not supported; use #ifdef or #ifndef");
        } else if (d == "error") {
            s.Fail("#error" + s.ReadLine());
        } else {
            s.Fail("unknown preprocessor directive #" + d);
        }
    }

    static std::string ExpectName(Scanner& s, const std::string& directive)
    {
        s.SkipSpace();
        Token t = s.Next();
        if (t.kind != TokenKind::Identifier) {
            s.Fail("#" + directive + " needs a macro name");
        }
        return t.text;
    }

    static void ExpectLineEnd(Scanner& s, const std::string& directive)
    {
        s.SkipSpace();
        if (!s.AtEnd()) {
            s.Fail("unexpected text after #" + directive);
        }
    }

    void Define(Scanner& s)
    {
        std::string macro = ExpectName(s, "define");
        // Tested before white space is skipped, because the space decides: #define A(x) is
        // refused, while #define A (1) is a plain macro whose body starts with a parenthesis.
        if (s.Current() == '(') {
            s.Fail("function-like macro '" + macro + "' is not supported");
        }
        // The body is kept unexpanded. Names in it are looked up when the macro is used, so it may
        // mention a macro that is defined later. An empty body makes the name vanish where it is
        // used.
        std::vector<Token> body;
        for (;;) {
            s.SkipSpace();
            if (s.AtEnd()) {
                break;
            }
            body.push_back(s.Next());
        }
        // A second #define of the same name replaces the first without a message.
        macros_[macro] = std::move(body);
    }

    void Include(Scanner& s, const std::string& file, int lineNo, const fs::path& dir, int depth)
    {
        s.SkipSpace();
        char open = s.Current();
        if (open != '"' && open != '<') {
            s.Fail("#include needs \"file\" or <file>");
        }
        char close = open == '"' ? '"' : '>';
        std::string_view rest = s.rest().substr(1);
        size_t end = rest.find(close);
        if (end == std::string_view::npos || end == 0) {
            s.Fail("malformed #include");
        }
        std::string target(rest.substr(0, end));
        // For "a.h" the closing quote is found at index 3 of the text behind the opening one, and
        // 3 + 2 = 5 covers the name and both quotes.
        s.Advance(end + 2);
        ExpectLineEnd(s, "include");
        if (depth + 1 > MAX_INCLUDE_DEPTH) {
            s.Fail("#include nested too deeply");
        }
        // A quoted name is looked for on disk first, so a script's own winres.h is read in place
        // of the built-in constants. A name in angle brackets is matched against the built-in
        // headers alone.
        if (open == '"') {
            fs::path candidate = dir / target;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                IncludeFile(candidate, file, lineNo, depth);
                return;
            }
        }
        if (IsSystemHeader(target)) {
            DefineSystemConstants();
            return;
        }
        s.Fail("cannot open include file '" + target + "'");
    }

    void IncludeFile(const fs::path& path, const std::string& from, int lineNo, int depth)
    {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(path, ec);
        if (ec) {
            key = path;
        }
        if (onceFiles_.count(key.string()) != 0) {
            return;
        }
        std::string text = ReadSourceFile(path, from, lineNo);
        result_.inputs.push_back(path);
        std::string name = path.lexically_normal().string();
        includeStack_.push_back(key.string());
        ProcessText(text, name, path.parent_path(), depth + 1);
        includeStack_.pop_back();
    }

    void Pragma(Scanner& s, const std::string& file)
    {
        s.SkipSpace();
        Token what = s.Next();
        if (what.kind != TokenKind::Identifier) {
            return;
        }
        if (what.text == "once") {
            ExpectLineEnd(s, "pragma once");
            if (!includeStack_.empty()) {
                onceFiles_.insert(includeStack_.back());
            }
            return;
        }
        if (what.text != "code_page") {
            return;  // other pragmas concern other tools
        }
        s.SkipSpace();
        Token open = s.Next();
        s.SkipSpace();
        Token page = s.Next();
        s.SkipSpace();
        Token close = s.Next();
        // A name such as DEFAULT passes this syntax check on purpose of the next test, which then
        // reports the unsupported page instead of a malformed line.
        if (open.text != "(" || close.text != ")" ||
            (page.kind != TokenKind::Number && page.kind != TokenKind::Identifier)) {
            s.Fail("malformed #pragma code_page");
        }
        ExpectLineEnd(s, "pragma code_page");
        // The layer's ANSI code page is UTF-8, so every text must already be UTF-8.
        if (page.kind != TokenKind::Number || page.value != 65001) {
            throw CompileError(file, page.line, "only code page 65001 (UTF-8) is supported");
        }
    }

    void DefineSystemConstants()
    {
        for (const SystemConstant& c : SystemConstants()) {
            // A name the script defined before the include keeps its own body. A #define after the
            // include replaces the built-in one.
            if (macros_.count(c.name) != 0) {
                continue;
            }
            std::vector<Token> body;
            Token t;
            // The scanner makes no negative numbers, so a constant of -1 is stored as it would be
            // written, as '-' followed by 1.
            if (c.value < 0) {
                Token minus;
                minus.kind = TokenKind::Punct;
                minus.text = "-";
                body.push_back(minus);
            }
            t.kind = TokenKind::Number;
            t.value = c.value < 0 ? -c.value : c.value;
            t.text = std::to_string(t.value);
            body.push_back(t);
            macros_[c.name] = std::move(body);
        }
    }

    // Appends a token, replacing a macro name by its body. A macro that mentions itself,
    // directly or not, stops expanding there, as in C.
    void Emit(const Token& t, int depth)
    {
        if (t.kind == TokenKind::Identifier) {
            auto it = macros_.find(t.text);
            // With A defined as B + 1 and B as A, a use of A yields A + 1: the inner A is found in
            // expanding_ and passes through as a plain identifier.
            if (it != macros_.end() &&
                std::find(expanding_.begin(), expanding_.end(), t.text) == expanding_.end()) {
                if (depth > MAX_EXPANSION_DEPTH) {
                    throw CompileError(t.file, t.line, "macro expansion nested too deeply");
                }
                expanding_.push_back(t.text);
                std::vector<Token> body = it->second;
                for (Token b : body) {
                    // The tokens take the place where the macro was used instead of where it was
                    // defined, so a parser error points at the statement at fault.
                    b.file = t.file;
                    b.line = t.line;
                    Emit(b, depth + 1);
                }
                expanding_.pop_back();
                return;
            }
        }
        result_.tokens.push_back(t);
    }

    std::map<std::string, std::vector<Token>> macros_;
    std::set<std::string> onceFiles_;
    std::vector<std::string> includeStack_;
    std::vector<std::string> expanding_;
    Preprocessed result_;
    int lastLine_ = 1;
};

}  // namespace

CompileError::CompileError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
      file_(file),
      line_(line),
      message_(message)
{}

std::string ReadSourceFile(const fs::path& path, const std::string& from, int lineNo)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // Must be tested before the size. On failure file_size returns the largest possible value,
    // which would be reported as a file that is too large.
    if (ec) {
        throw CompileError(from, lineNo, "cannot open '" + path.string() + "'");
    }
    if (size > MAX_SOURCE_SIZE) {
        throw CompileError(from, lineNo, "'" + path.string() + "' is too large");
    }
    // Pictures are read here too, and text mode on Windows would alter their bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw CompileError(from, lineNo, "cannot open '" + path.string() + "'");
    }
    std::ostringstream buffer;
    // For an empty file this sets the fail bit of buffer, but str() still returns an empty string,
    // so an empty file is not an error here.
    buffer << in.rdbuf();
    return buffer.str();
}

Preprocessed Preprocess(std::string_view text, const std::string& name, const fs::path& baseDir)
{
    return Preprocessor().Run(text, name, baseDir);
}

}  // namespace rc::compiler
