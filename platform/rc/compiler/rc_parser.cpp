// Statements of resource scripts: menus, accelerator tables, dialogs and picture files.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>

#include "platform/rc/compiler/rc_compiler_internal.h"
#include "platform/rc/compiler/rc_lexer_internal.h"

namespace rc::compiler {

namespace fs = std::filesystem;

namespace {

// Values the tables carry, with the documented numbers.
constexpr uint32_t MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_MENUBARBREAK = 0x0020,
                   MF_MENUBREAK = 0x0040, MF_HELP = 0x4000;
constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000,
                   WS_TABSTOP = 0x00010000, DS_SETFONT = 0x0040;
constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_GROUPBOX = 0x7, SS_LEFT = 0x0,
                   SS_CENTER = 0x1, SS_RIGHT = 0x2, CBS_SIMPLE = 0x1, ES_LEFT = 0x0;

// Menus nest no deeper than this; the tables keep the depth in one byte.
constexpr int MAX_MENU_DEPTH = 16;

// Ignores the case of a only, so b must be given in upper case. The lengths are compared first, so
// a word that merely starts with b does not match.
bool SameWord(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; i++) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// How a control statement is written and what it makes.
struct ControlKind {
    // Must be upper case, because it is passed to SameWord as the word to match.
    const char* keyword;
    const char* className;
    // When false, the control id follows the keyword directly, with no text and comma before it.
    bool hasText;
    uint32_t defaultStyle;  // beyond WS_CHILD | WS_VISIBLE
};

// The default style is combined with WS_CHILD | WS_VISIBLE in Control. For EDITTEXT the result is
// 0x50000000 | 0x00800000 | 0x00010000 = 0x50810000.
const ControlKind CONTROL_KINDS[] = {
    {"LTEXT", "STATIC", true, SS_LEFT | WS_GROUP},
    {"RTEXT", "STATIC", true, SS_RIGHT | WS_GROUP},
    {"CTEXT", "STATIC", true, SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", "BUTTON", true, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", "BUTTON", true, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"GROUPBOX", "BUTTON", true, BS_GROUPBOX},
    {"COMBOBOX", "COMBOBOX", false, CBS_SIMPLE | WS_TABSTOP},
    {"EDITTEXT", "EDIT", false, ES_LEFT | WS_BORDER | WS_TABSTOP},
};

// Window classes a CONTROL statement may name without quotes.
const char* const PREDEFINED_CLASSES[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// SkipMemoryOptions reads past these words, and nothing about them is stored.
const char* const MEMORY_OPTIONS[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// A recursive descent parser over the finished token list. Run calls Statement until the End
// token. Statement reads the id and type and passes on to the method for that type, which adds its
// definition to script_. Macros are already replaced, so an identifier met here is a keyword or an
// undefined name. The first fault throws, so no partial script is returned.
class Parser {
public:
    Parser(std::vector<Token> tokens, fs::path baseDir)
        : tokens_(std::move(tokens)), baseDir_(std::move(baseDir))
    {}

    Script Run()
    {
        while (Peek().kind != TokenKind::End) {
            Statement();
        }
        return std::move(script_);
    }

private:
    // The index is clamped to the last token, so looking ahead from the end gives End again. This
    // needs a list that is not empty, which Preprocess ensures by appending End.
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    // Does not step over the End token. The reference stays valid because tokens_ is not changed
    // after construction, and callers depend on that when they keep a token for a later error
    // message.
    const Token& Next()
    {
        const Token& t = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) {
            pos_++;
        }
        return t;
    }

    [[noreturn]] static void Fail(const Token& at, const std::string& message)
    {
        throw CompileError(at.file, at.line, message);
    }

    static std::string Describe(const Token& t)
    {
        switch (t.kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::String:
            return "string \"" + t.text + "\"";
        case TokenKind::Number:
            return "number " + t.text;
        default:
            return "'" + t.text + "'";
        }
    }

    // The test of the kind keeps the quoted text "END" from being taken for the keyword.
    bool IsWord(const Token& t, const char* word) const
    {
        return t.kind == TokenKind::Identifier && SameWord(t.text, word);
    }
    bool IsPunct(const Token& t, const char* p) const { return t.kind == TokenKind::Punct && t.text == p; }

    void ExpectComma()
    {
        if (!IsPunct(Peek(), ",")) {
            Fail(Peek(), "expected ',' before " + Describe(Peek()));
        }
        Next();
    }

    bool SkipComma()
    {
        if (IsPunct(Peek(), ",")) {
            Next();
            return true;
        }
        return false;
    }

    std::string ExpectString(const char* what)
    {
        if (Peek().kind != TokenKind::String) {
            Fail(Peek(), std::string("expected ") + what + " in quotes, found " + Describe(Peek()));
        }
        return Next().text;
    }

    void ExpectBegin()
    {
        if (!IsWord(Peek(), "BEGIN") && !IsPunct(Peek(), "{")) {
            Fail(Peek(), "expected BEGIN or '{', found " + Describe(Peek()));
        }
        Next();
    }

    // Consumes the END or '}' it finds, so it belongs in a loop condition and must be called once
    // per entry. Running out of tokens is reported here as a missing END.
    bool AtEnd()
    {
        if (Peek().kind == TokenKind::End) {
            Fail(Peek(), "missing END");
        }
        if (IsWord(Peek(), "END") || IsPunct(Peek(), "}")) {
            Next();
            return true;
        }
        return false;
    }

    // Numeric expressions, with the operators of C that scripts use.
    int64_t Expr() { return Or(); }

    // Or, Xor, And, Sum, Product and Unary each call the next tighter level, which gives the
    // precedence of C: 1 | 2 + 4 * 2 is 1 | 10 = 11. The loops make operators group to the left,
    // so 10 - 3 - 2 is 5.
    int64_t Or()
    {
        int64_t v = Xor();
        while (IsPunct(Peek(), "|")) {
            Next();
            v |= Xor();
        }
        return v;
    }

    int64_t Xor()
    {
        int64_t v = And();
        while (IsPunct(Peek(), "^")) {
            Next();
            v ^= And();
        }
        return v;
    }

    int64_t And()
    {
        int64_t v = Sum();
        while (IsPunct(Peek(), "&")) {
            Next();
            v &= Sum();
        }
        return v;
    }

    int64_t Sum()
    {
        int64_t v = Product();
        while (IsPunct(Peek(), "+") || IsPunct(Peek(), "-")) {
            bool plus = Next().text == "+";
            int64_t r = Product();
            v = plus ? v + r : v - r;
            // Wrapped after every step, so 0x7FFFFFFF + 1 gives -2147483648, as 32-bit arithmetic
            // would.
            v = Wrap(v);
        }
        return v;
    }

    int64_t Product()
    {
        int64_t v = Unary();
        while (IsPunct(Peek(), "*") || IsPunct(Peek(), "/")) {
            const Token& op = Next();
            int64_t r = Unary();
            if (op.text == "/") {
                // op was kept so that the error points at the '/' and not at the token behind the
                // divisor.
                if (r == 0) {
                    Fail(op, "division by zero");
                }
                v /= r;
            } else {
                v = Wrap(v * r);
            }
        }
        return v;
    }

    // Calls itself for the operand, so signs may be stacked. This happens when a macro is negated:
    // with X defined as -1, the tokens of -X are - - 1 and give 1.
    int64_t Unary()
    {
        const Token& t = Peek();
        if (IsPunct(t, "-")) {
            Next();
            return Wrap(-Unary());
        }
        if (IsPunct(t, "+")) {
            Next();
            return Unary();
        }
        if (IsPunct(t, "~")) {
            Next();
            return Wrap(~Unary());
        }
        if (IsPunct(t, "(")) {
            Next();
            int64_t v = Expr();
            if (!IsPunct(Peek(), ")")) {
                Fail(Peek(), "expected ')' before " + Describe(Peek()));
            }
            Next();
            return v;
        }
        if (t.kind == TokenKind::Number) {
            Next();
            // A literal is not wrapped: 0xFFFFFFFF is 4294967295 here, while ~0 is -1. Converted
            // to uint32_t for a style, both give the same bits.
            return t.value;
        }
        if (t.kind == TokenKind::Identifier) {
            if (IsWord(t, "NOT")) {
                Fail(t, "NOT is allowed only in style expressions");
            }
            // Macros were replaced before parsing, so a name that reaches an expression was not
            // defined.
            Fail(t, "unknown identifier '" + t.text + "'");
        }
        Fail(t, "expected a number, found " + Describe(t));
    }

    // Keeps arithmetic within 32 bits, as the resource format does.
    static int64_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

    // A style: terms joined by '|', applied left to right to `start`. A term written
    // NOT x clears the bits of x, so a statement's default styles can be taken away.
    uint32_t Style(uint32_t start)
    {
        // Each term is read with Xor, not Expr, which would consume the '|' itself and then fail
        // on a NOT behind it. From a start of 0x50000000, NOT WS_VISIBLE | WS_BORDER gives
        // 0x40000000 and then 0x40800000.
        uint32_t v = start;
        for (;;) {
            if (IsWord(Peek(), "NOT")) {
                Next();
                v &= ~static_cast<uint32_t>(Xor());
            } else {
                v |= static_cast<uint32_t>(Xor());
            }
            if (!IsPunct(Peek(), "|")) {
                return v;
            }
            Next();
        }
    }

    int64_t Ranged(int64_t lo, int64_t hi, const char* what)
    {
        // Taken before the expression is read, so a range error points at its first token. Both
        // limits are included in the range.
        const Token& at = Peek();
        int64_t v = Expr();
        if (v < lo || v > hi) {
            Fail(at, std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) +
                         ".." + std::to_string(hi));
        }
        return v;
    }

    // The range is checked before the cast, so 0x10000 is refused and not cut down to 0.
    uint16_t CommandId() { return static_cast<uint16_t>(Ranged(0, 0xFFFF, "command id")); }
    int Coordinate() { return static_cast<int>(Ranged(-32768, 32767, "coordinate")); }

    void SkipMemoryOptions()
    {
        // Stops at the first other token, which is where the body, the coordinates or the file
        // name begins.
        while (Peek().kind == TokenKind::Identifier &&
               std::any_of(std::begin(MEMORY_OPTIONS), std::end(MEMORY_OPTIONS),
                           [&](const char* w) { return SameWord(Peek().text, w); })) {
            Next();
        }
    }

    // LANGUAGE, CHARACTERISTICS and VERSION carry nothing the tables keep.
    bool CommonOptionalStatement()
    {
        if (IsWord(Peek(), "LANGUAGE")) {
            Next();
            Expr();
            ExpectComma();
            Expr();
            return true;
        }
        if (IsWord(Peek(), "CHARACTERISTICS") || IsWord(Peek(), "VERSION")) {
            Next();
            Expr();
            return true;
        }
        return false;
    }

    void Statement()
    {
        // These statements have no resource id in front, so they must be tried before the id is
        // read.
        if (CommonOptionalStatement()) {
            return;
        }
        const Token& at = Peek();
        // Two names in a row mean that the first is an undefined id or a textual resource name.
        // Without this test the expression reader would report it with a less helpful message.
        if (at.kind == TokenKind::Identifier && Peek(1).kind == TokenKind::Identifier) {
            Fail(at, "unknown identifier '" + at.text + "'; resource names must be numbers or defined ids");
        }
        uint16_t id = static_cast<uint16_t>(Ranged(1, 0xFFFF, "resource id"));
        const Token& type = Next();
        if (type.kind != TokenKind::Identifier) {
            Fail(type, "expected a resource type, found " + Describe(type));
        }
        SkipMemoryOptions();
        if (SameWord(type.text, "MENU")) {
            Menu(type, id);
        } else if (SameWord(type.text, "ACCELERATORS")) {
            Accelerators(type, id);
        } else if (SameWord(type.text, "DIALOG") || SameWord(type.text, "DIALOGEX")) {
            // Both forms share one reader, and the flag admits the extra fields of DIALOGEX.
            Dialog(type, id, SameWord(type.text, "DIALOGEX"));
        } else if (SameWord(type.text, "BITMAP")) {
            Picture(type, id, BlobType::Bitmap);
        } else if (SameWord(type.text, "ICON")) {
            Picture(type, id, BlobType::Icon);
        } else if (SameWord(type.text, "CURSOR")) {
            Picture(type, id, BlobType::Cursor);
        } else {
            Fail(type, "unsupported resource type '" + type.text + "'");
        }
    }

    // The key is the type together with the id, so menu 100 and dialog 100 can both exist while a
    // second menu 100 is refused. Callers claim before reading the body, so the error points at
    // the type word of the second statement.
    void Claim(const Token& at, const char* type, uint16_t id)
    {
        if (!claimed_.insert({Upper(type), id}).second) {
            Fail(at, std::string("duplicate ") + type + " resource " + std::to_string(id));
        }
    }

    void Menu(const Token& at, uint16_t id)
    {
        Claim(at, "MENU", id);
        // The condition does the work, since a call that returns true has consumed one statement.
        while (CommonOptionalStatement()) {
        }
        MenuDef menu;
        menu.id = id;
        ExpectBegin();
        MenuBody(menu, 0);
        script_.menus.push_back(std::move(menu));
    }

    // Collects option words and numeric flags until a token that neither follows a comma nor is an
    // option word. ", CHECKED, GRAYED" gives 0x0008 | 0x0001 = 0x0009, and an empty list gives 0.
    uint32_t MenuOptions()
    {
        static const std::pair<const char*, uint32_t> words[] = {
            {"CHECKED", MF_CHECKED},           {"GRAYED", MF_GRAYED},
            {"INACTIVE", MF_DISABLED},         {"HELP", MF_HELP},
            {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK},
        };
        uint32_t flags = 0;
        for (;;) {
            bool comma = SkipComma();
            const Token& t = Peek();
            if (t.kind == TokenKind::Identifier) {
                auto it = std::find_if(std::begin(words), std::end(words),
                                       [&](const auto& w) { return SameWord(t.text, w.first); });
                if (it != std::end(words)) {
                    Next();
                    flags |= it->second;
                    continue;
                }
                // Behind a comma an unknown word is a mistake. Without a comma it is the start of
                // what follows, such as MENUITEM or BEGIN, and stays unread for the caller.
                if (comma) {
                    Fail(t, "unknown menu option '" + t.text + "'");
                }
                return flags;
            }
            if (!comma) {
                return flags;
            }
            // Reached by a flag written as a number or expression, including a macro that stands
            // for one.
            flags |= static_cast<uint32_t>(Expr());
        }
    }

    // Flattens the menu tree into one list in script order, with the depth of each entry. A popup
    // "File" holding "Open" gives File at depth 0 and then Open at depth 1, and an entry after the
    // popup's END is at depth 0 again.
    void MenuBody(MenuDef& menu, int depth)
    {
        while (!AtEnd()) {
            const Token& t = Next();
            MenuItemDef item;
            item.depth = depth;
            if (SameWord(t.text, "MENUITEM") && t.kind == TokenKind::Identifier) {
                if (IsWord(Peek(), "SEPARATOR")) {
                    Next();
                    // A separator takes neither text, id nor options, so those fields keep their
                    // defaults.
                    item.separator = true;
                } else {
                    item.text = ExpectString("menu text");
                    ExpectComma();
                    item.id = CommandId();
                    item.flags = MenuOptions();
                }
                menu.items.push_back(std::move(item));
            } else if (SameWord(t.text, "POPUP") && t.kind == TokenKind::Identifier) {
                // Entries use depths 0 to 15. A popup at depth 15 is refused because its children
                // would be at depth 16.
                if (depth + 1 >= MAX_MENU_DEPTH) {
                    Fail(t, "menus nested too deeply");
                }
                item.popup = true;
                item.text = ExpectString("popup text");
                item.flags = MenuOptions();
                // The popup has to be stored before its body is read, since its children are
                // recognised by following it in the list.
                menu.items.push_back(std::move(item));
                ExpectBegin();
                MenuBody(menu, depth + 1);
            } else {
                Fail(t, "expected MENUITEM, POPUP or END, found " + Describe(t));
            }
        }
    }

    void Accelerators(const Token& at, uint16_t id)
    {
        Claim(at, "ACCELERATORS", id);
        while (CommonOptionalStatement()) {
        }
        AcceleratorTableDef table;
        table.id = id;
        ExpectBegin();
        while (!AtEnd()) {
            table.entries.push_back(Accelerator());
        }
        script_.accelerators.push_back(std::move(table));
    }

    AcceleratorDef Accelerator()
    {
        const Token& event = Peek();
        AcceleratorDef a;
        bool quoted = event.kind == TokenKind::String;
        bool control = false;
        if (quoted) {
            Next();
            const std::string& s = event.text;
            if (s.size() == 2 && s[0] == '^' && std::isalpha(static_cast<unsigned char>(s[1]))) {
                control = true;
                // "^C" and "^c" both give 'C' - 'A' + 1 = 3, the code of the control character.
                a.key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(s[1])) - 'A' + 1);
            } else if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x20 &&
                       static_cast<unsigned char>(s[0]) < 0x7F) {
                a.key = static_cast<uint8_t>(s[0]);
            } else {
                Fail(event,
                     "accelerator key \"" + s + "\" must be one printable ASCII character or ^ and a letter");
            }
        } else {
            // A key without quotes is a number, such as a virtual key code that a macro stands
            // for.
            a.key = static_cast<uint16_t>(Ranged(0, 0xFFFF, "accelerator key"));
        }
        ExpectComma();
        a.cmd = CommandId();
        // Not stored in the entry: a key with neither word ends up the same as one marked ASCII,
        // with FVIRTKEY clear. The variable is there to catch both words on one key.
        bool ascii = false;
        static const char* const options[] = {"VIRTKEY", "ASCII", "NOINVERT", "SHIFT", "CONTROL", "ALT"};
        for (;;) {
            bool comma = SkipComma();
            bool option = std::any_of(std::begin(options), std::end(options),
                                      [&](const char* w) { return IsWord(Peek(), w); });
            // The list ends where neither a comma nor an option word follows. A comma with
            // anything else behind it goes on to the unknown option error.
            if (!comma && !option) {
                break;
            }
            const Token& t = Next();
            if (IsWord(t, "VIRTKEY")) {
                a.fVirt |= FVIRTKEY;
            } else if (IsWord(t, "ASCII")) {
                ascii = true;
            } else if (IsWord(t, "NOINVERT")) {
                a.fVirt |= FNOINVERT;
            } else if (IsWord(t, "SHIFT")) {
                a.fVirt |= FSHIFT;
            } else if (IsWord(t, "CONTROL")) {
                a.fVirt |= FCONTROL;
            } else if (IsWord(t, "ALT")) {
                a.fVirt |= FALT;
            } else {
                Fail(t, "unknown accelerator option " + Describe(t));
            }
        }
        // Options may come in any order, so the checks that combine them have to wait until the
        // whole list is read.
        bool virtkey = (a.fVirt & FVIRTKEY) != 0;
        if (virtkey && ascii) {
            Fail(event, "an accelerator is either ASCII or VIRTKEY");
        }
        if (!virtkey && (a.fVirt & (FSHIFT | FCONTROL | FALT)) != 0) {
            Fail(event, "SHIFT, CONTROL and ALT need VIRTKEY");
        }
        if (virtkey && control) {
            Fail(event, "a ^ control character cannot be a VIRTKEY");
        }
        // The virtual key of a letter is its upper-case character; a lower-case letter would
        // silently name another key (\"a\" is VK_NUMPAD1).
        if (virtkey && quoted && !std::isupper(a.key) && !std::isdigit(a.key)) {
            Fail(event, "a VIRTKEY in quotes must be an upper-case letter or a digit");
        }
        return a;
    }

    void Dialog(const Token& at, uint16_t id, bool extended)
    {
        // DIALOG and DIALOGEX claim the same type name, so they cannot share an id.
        Claim(at, "DIALOG", id);
        DialogDef d;
        d.id = id;
        d.x = Coordinate();
        ExpectComma();
        d.y = Coordinate();
        ExpectComma();
        d.cx = Coordinate();
        ExpectComma();
        d.cy = Coordinate();
        // With a plain DIALOG the comma is left unread, and ExpectBegin then refuses it.
        if (extended && SkipComma()) {
            Expr();  // the help id
        }
        // The header statements may come in any order, so these flags record what was seen and the
        // style is completed after the loop.
        bool styled = false;
        bool font = false;
        for (;;) {
            if (CommonOptionalStatement()) {
                continue;
            }
            const Token& t = Peek();
            if (IsWord(t, "STYLE")) {
                Next();
                // Starts from zero, so a STYLE statement replaces the default style as a whole,
                // and a second STYLE replaces the first.
                d.style = Style(0);
                styled = true;
            } else if (IsWord(t, "EXSTYLE")) {
                Next();
                d.exStyle = Style(0);
            } else if (IsWord(t, "CAPTION")) {
                Next();
                d.caption = ExpectString("caption");
            } else if (IsWord(t, "FONT")) {
                Next();
                d.pointSize = static_cast<int>(Ranged(1, 0x7FFF, "point size"));
                ExpectComma();
                d.fontName = ExpectString("font name");
                if (d.fontName.empty()) {
                    Fail(t, "empty font name");
                }
                if (extended) {
                    // Any of the three may be left off from the end. k is tested before SkipComma,
                    // so a fourth comma is not consumed and ExpectBegin reports it later.
                    for (int k = 0; k < 3 && SkipComma(); k++) {
                        Expr();  // weight, italic and character set
                    }
                }
                font = true;
            } else if (IsWord(t, "MENU") || IsWord(t, "CLASS")) {
                // Recognised so that the message can name the statement. It would otherwise end
                // the loop and be reported as a missing BEGIN.
                Fail(t, "dialog " + Upper(t.text) + " statements are not supported");
            } else {
                break;
            }
        }
        if (!styled) {
            // The value is 0x80880000, which becomes 0x80880040 below when the dialog names a
            // font.
            d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        }
        // The font lives in the template only with DS_SETFONT; the template has a font when
        // the script names one.
        if (font) {
            d.style |= DS_SETFONT;
        } else {
            d.style &= ~DS_SETFONT;
        }
        ExpectBegin();
        while (!AtEnd()) {
            d.items.push_back(Control(extended));
        }
        script_.dialogs.push_back(std::move(d));
    }

    int ControlId()
    {
        int id = static_cast<int>(Ranged(-1, 0xFFFF, "control id"));
        // In 16 bits -1 and 0xFFFF are the same id, so both spellings are stored as -1.
        return id == 0xFFFF ? -1 : id;
    }

    void Geometry(DialogItemDef& item)
    {
        item.x = Coordinate();
        ExpectComma();
        item.y = Coordinate();
        ExpectComma();
        item.cx = Coordinate();
        ExpectComma();
        item.cy = Coordinate();
    }

    // The fields have a fixed order: style, extended style, help id. They can be left off from the
    // end, because a missing comma makes the later tests fail too. CONTROL passes withStyle as
    // false, as its style stands before the coordinates.
    void TrailingStyles(DialogItemDef& item, bool extended, bool withStyle)
    {
        if (withStyle && SkipComma()) {
            // Continues from the style already in the item. A PUSHBUTTON starts with 0x50010000,
            // and NOT WS_TABSTOP leaves 0x50000000.
            item.style = Style(item.style);
        }
        if (SkipComma()) {
            item.exStyle = Style(0);
        }
        if (extended && SkipComma()) {
            Expr();  // the help id
        }
    }

    // Reads one of two shapes. CONTROL spells out the class and style itself, while the shorthand
    // keywords take the class and default style from CONTROL_KINDS and may add to them at the end.
    DialogItemDef Control(bool extended)
    {
        const Token& t = Next();
        DialogItemDef item;
        if (IsWord(t, "CONTROL")) {
            item.text = ExpectString("control text");
            ExpectComma();
            item.id = ControlId();
            ExpectComma();
            const Token& cls = Next();
            if (cls.kind == TokenKind::String) {
                // A quoted class name is kept as written unless it matches a predefined class,
                // whose upper-case spelling replaces it: "Button" is stored as BUTTON.
                item.className = cls.text;
                for (const char* p : PREDEFINED_CLASSES) {
                    if (SameWord(cls.text, p)) {
                        item.className = p;
                    }
                }
            } else if (cls.kind == TokenKind::Identifier &&
                       std::any_of(std::begin(PREDEFINED_CLASSES), std::end(PREDEFINED_CLASSES),
                                   [&](const char* p) { return SameWord(cls.text, p); })) {
                item.className = Upper(cls.text);
            } else {
                Fail(cls, "expected a window class, found " + Describe(cls));
            }
            // Only the quoted form can get here with an empty name, by writing "".
            if (item.className.empty()) {
                Fail(cls, "empty window class");
            }
            ExpectComma();
            item.style = Style(WS_CHILD | WS_VISIBLE);
            ExpectComma();
            Geometry(item);
            TrailingStyles(item, extended, false);
            return item;
        }
        const ControlKind* kind = nullptr;
        // kind keeps the address of k, so k must be a reference into the table. A copy would be
        // gone by the time kind is used below.
        for (const ControlKind& k : CONTROL_KINDS) {
            if (IsWord(t, k.keyword)) {
                kind = &k;
            }
        }
        if (kind == nullptr) {
            Fail(t, t.kind == TokenKind::Identifier ? "unknown control statement '" + t.text + "'"
                                                    : "expected a control statement, found " + Describe(t));
        }
        item.className = kind->className;
        if (kind->hasText) {
            item.text = ExpectString("control text");
            ExpectComma();
        }
        item.id = ControlId();
        ExpectComma();
        Geometry(item);
        // Must be set before TrailingStyles, which applies the script's own terms on top of it.
        item.style = WS_CHILD | WS_VISIBLE | kind->defaultStyle;
        TrailingStyles(item, extended, true);
        return item;
    }

    void Picture(const Token& at, uint16_t id, BlobType type)
    {
        // Indexed by the numeric value of BlobType, so the order must follow the enumerators.
        static const char* const names[] = {"BITMAP", "ICON", "CURSOR"};
        Claim(at, names[static_cast<int>(type)], id);
        const Token& file = Peek();
        std::string name = ExpectString("file name");
        BlobDef blob;
        blob.type = type;
        blob.id = id;
        // This is the folder of the main script even when the statement stands in an included
        // file. An absolute name replaces the folder altogether.
        blob.path = baseDir_ / name;
        // Passing on the place of the file name makes an unreadable picture an error at the
        // statement that names it.
        std::string bytes = ReadSourceFile(blob.path, file.file, file.line);
        blob.data.assign(bytes.begin(), bytes.end());
        if (const char* fault = PictureFault(type, blob.data)) {
            Fail(file, "'" + name + "' " + fault);
        }
        script_.blobs.push_back(std::move(blob));
    }

    // Reads the low byte first, so 0x28 0x00 is 40. The index is not checked here, so callers must
    // have tested the size. The unsigned result lets Read32 shift the upper half into the top bit
    // without signed overflow.
    static uint32_t Read16(const std::vector<unsigned char>& d, size_t at)
    {
        return d[at] | (d[at + 1] << 8);
    }
    static uint32_t Read32(const std::vector<unsigned char>& d, size_t at)
    {
        return Read16(d, at) | (Read16(d, at + 2) << 16);
    }

    // The loaders trust these headers only after their own checks; this catches a wrong or
    // damaged file at build time, where it is cheap to fix.
    static const char* PictureFault(BlobType type, const std::vector<unsigned char>& d)
    {
        if (type == BlobType::Bitmap) {
            // 14 bytes of file header and 40 of BITMAPINFOHEADER make 54, which covers the fixed
            // offsets 10, 14 and 28 read below. The size comes first, so an empty file is never
            // indexed.
            if (d.size() < 14 + 40 || d[0] != 'B' || d[1] != 'M') {
                return "is not a BMP file";
            }
            uint32_t offBits = Read32(d, 10);
            uint32_t headerSize = Read32(d, 14);
            uint32_t bitCount = Read16(d, 28);
            if (headerSize < 40 || 14 + headerSize > d.size() || offBits >= d.size() ||
                offBits < 14 + headerSize) {
                return "has a damaged BMP header";
            }
            if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
                bitCount != 32) {
                return "has an unsupported bit depth";
            }
            return nullptr;
        }
        // The type field in the header is 1 for icons and 2 for cursors, so a cursor file renamed
        // to .ico is caught.
        uint32_t wanted = type == BlobType::Icon ? 1 : 2;
        if (d.size() < 6 || Read16(d, 0) != 0 || Read16(d, 2) != wanted) {
            return type == BlobType::Icon ? "is not an ICO file" : "is not a CUR file";
        }
        uint32_t count = Read16(d, 4);
        // The directory is a 6-byte header and 16 bytes for each image, so three images need 6 +
        // 48 = 54 bytes. A file without images is refused as well.
        if (count == 0 || 6 + 16ull * count > d.size()) {
            return "has a damaged image directory";
        }
        for (uint32_t k = 0; k < count; k++) {
            // An entry holds the size of its image at byte 8 and the file offset at byte 12. The
            // second entry starts at 6 + 16 = 22, so its fields are at 30 and 34.
            size_t entry = 6 + 16 * k;
            uint64_t size = Read32(d, entry + 8);
            uint64_t offset = Read32(d, entry + 12);
            // Both values are 64 bits wide, so their sum cannot wrap round and slip past the test.
            // With one image the lowest valid offset is 22, right behind the directory.
            if (size < 40 || offset < 6 + 16ull * count || offset + size > d.size()) {
                return "has an image outside the file";
            }
        }
        return nullptr;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    fs::path baseDir_;
    Script script_;
    // Type names and ids already taken, filled by Claim.
    std::set<std::pair<std::string, uint16_t>> claimed_;
};

// Runs both stages for CompileText and CompileFile. The inputs are the included files followed by
// the pictures. The script itself is not among them, because text given to CompileText need not
// come from a file.
Script Compile(std::string_view text, const std::string& name, const fs::path& baseDir)
{
    Preprocessed pre = Preprocess(text, name, baseDir);
    Script script = Parser(std::move(pre.tokens), baseDir).Run();
    script.inputs = std::move(pre.inputs);
    for (const BlobDef& b : script.blobs) {
        script.inputs.push_back(b.path);
    }
    return script;
}

}  // namespace

Script CompileText(std::string_view text, const std::string& name, const fs::path& baseDir)
{
    return Compile(text, name, baseDir);
}

Script CompileFile(const fs::path& path)
{
    std::string text = ReadSourceFile(path, path.string(), 0);
    Script script = Compile(text, path.string(), path.parent_path());
    // Goes to the front because the script is promised as the first input.
    script.inputs.insert(script.inputs.begin(), path);
    return script;
}

}  // namespace rc::compiler
