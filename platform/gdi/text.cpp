// Text: fonts found through fontconfig, glyphs rasterised by FreeType and blended into the
// DC with the text colour. Fonts are looked up when text first needs them, unless the entry
// has had the text system made ahead on a thread of its own (StartTextWarmUp).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/object_table_internal.h"
#include "platform/gdi/pixels_internal.h"

namespace gdi {

struct Glyph {
    std::vector<uint8_t> coverage;  // rows top-down, width bytes each
    int width = 0, height = 0;
    int left = 0, top = 0;  // from the pen position on the baseline, top upwards
    int advance = 0;
    bool present = false;  // the face has a glyph for the character
};

struct FontFace {
    FT_Face face = nullptr;
    int pixelSize = 12;
    bool emboldenGlyphs = false;
    bool underline = false;
    int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int averageWidth = 0, maxWidth = 0, weight = FW_NORMAL;
    bool italic = false;
    FontFace* fallback = nullptr;  // a face with Japanese glyphs for what this one lacks
    std::unordered_map<uint32_t, Glyph> glyphs;
};

namespace {

// What fontconfig offered for a request: the file and face index to load, and whether bold
// must be made from a regular face.
struct Matched {
    bool found = false;
    std::string file;
    int index = 0;
    bool synthesiseBold = false;
};

struct TextSystem {
    FT_Library library = nullptr;
    bool ready = false;
    // Faces by file, face index, pixel size, weight, italic and underline.
    std::map<std::tuple<std::string, int, int, int, bool, bool>, FontFace*> faces;
    // Fontconfig's answers by family, Japanese or not, bold or not and italic: every font of
    // the same family asks the same, and a match costs a good part of a millisecond.
    std::map<std::tuple<std::string, bool, bool, bool>, Matched> matches;
};

TextSystem* OpenTextSystem()
{
    auto* t = new TextSystem;
    t->ready = FcInit() && FT_Init_FreeType(&t->library) == 0;
    return t;
}

FontFace* ResolveLog(TextSystem& text, const LOGFONTA& log);

// The text system being made ahead of need. Only the thread writes `made`, and only until it
// ends; whoever joins the thread owns what it made from then on, so the caches are never in
// two threads' hands at once.
struct WarmUp {
    std::thread thread;
    TextSystem* made = nullptr;

    ~WarmUp()
    {
        // The program ended without drawing text: the thread is let finish, and fontconfig's
        // configuration is released as Text() would have had it released.
        if (thread.joinable()) {
            thread.join();
            if (made != nullptr && made->ready) {
                FcFini();
            }
        }
    }
};

WarmUp& Early()
{
    static WarmUp early;
    return early;
}

// Made on first use and never destroyed, like the fonts the program holds.
TextSystem& Text()
{
    static TextSystem* text = [] {
        TextSystem* t = nullptr;
        WarmUp& early = Early();
        if (early.thread.joinable()) {
            early.thread.join();
            t = std::exchange(early.made, nullptr);
        }
        if (t == nullptr) {
            t = OpenTextSystem();
        }
        // Fontconfig keeps its configuration and caches until FcFini; releasing them at exit
        // keeps leak checkers quiet about memory that is not ours to lose.
        if (t->ready) {
            std::atexit([] { FcFini(); });
        }
        return t;
    }();
    return *text;
}

bool IsJapaneseName(const char* name)
{
    // Any byte outside ASCII in a face name means a Japanese name in this program's fonts.
    for (const char* p = name; *p != '\0'; p++) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Whether a face name says that its family is proportional: the "P" before the style of
// "ＭＳ Ｐゴシック" or "MS PGothic", or the "UI" of a user-interface face such as "MS UI Gothic".
// Texts and controls laid out for such a face leave no room for the full-width characters of
// a fixed-pitch family.
bool NamesProportionalFace(const char* name)
{
    static const char* const MARKS[] = {"Ｐゴシック", "Ｐ明朝",  "Pゴシック", "P明朝",
                                        "PGothic",    "PMincho", "P Gothic",  "P Mincho"};
    for (const char* mark : MARKS) {
        if (strstr(name, mark) != nullptr) {
            return true;
        }
    }
    for (const char* p = strstr(name, "UI"); p != nullptr; p = strstr(p + 2, "UI")) {
        if ((p == name || p[-1] == ' ') && (p[2] == '\0' || p[2] == ' ')) {
            return true;
        }
    }
    return false;
}

// The best of fontconfig's fonts for a prepared pattern that is proportional and, where
// Japanese is asked for, has Japanese; null when none is. Fontconfig itself ranks the family
// names it substitutes above the spacing, so it may offer a fixed-pitch family first.
FcPattern* ProportionalMatch(FcPattern* pattern, bool japanese)
{
    FcResult result = FcResultNoMatch;
    // Untrimmed: a proportional face covers the same characters as its fixed-pitch sibling
    // and would be trimmed away behind it.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    if (sorted == nullptr) {
        return nullptr;
    }
    FcPattern* chosen = nullptr;
    for (int i = 0; i < sorted->nfont && chosen == nullptr; i++) {
        FcPattern* font = sorted->fonts[i];
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        FcLangSet* languages = nullptr;
        bool hasJapanese = FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        if (spacing == FC_PROPORTIONAL && (!japanese || hasJapanese)) {
            chosen = FcFontRenderPrepare(nullptr, pattern, font);
        }
    }
    FcFontSetDestroy(sorted);
    return chosen;
}

// What fontconfig offers for a family: the file and face index to load.
bool AskFontconfig(const char* family, bool japanese, int weight, bool italic, std::string* file, int* index,
                   bool* synthesiseBold)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (japanese) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcPattern* match = NamesProportionalFace(family) ? ProportionalMatch(pattern, japanese) : nullptr;
    if (match == nullptr) {
        FcResult result = FcResultNoMatch;
        match = FcFontMatch(nullptr, pattern, &result);
    }
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* path = nullptr;
    int faceIndex = 0, matchedWeight = FC_WEIGHT_REGULAR;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (ok) {
        *file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        *index = faceIndex;
        *synthesiseBold = weight >= FW_SEMIBOLD && matchedWeight < FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(match);
    return ok;
}

const Matched& Match(TextSystem& text, const char* family, bool japanese, int weight, bool italic)
{
    const auto key = std::make_tuple(std::string(family), japanese, weight >= FW_SEMIBOLD, italic);
    auto found = text.matches.find(key);
    if (found != text.matches.end()) {
        return found->second;
    }
    Matched m;
    m.found = AskFontconfig(family, japanese, weight, italic, &m.file, &m.index, &m.synthesiseBold);
    return text.matches.emplace(key, std::move(m)).first->second;
}

FontFace* LoadFace(TextSystem& text, const std::string& file, int index, int pixelSize, int weight,
                   bool italic, bool underline, bool synthesiseBold)
{
    const auto key = std::make_tuple(file, index, pixelSize, weight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL,
                                     italic, underline);
    auto found = text.faces.find(key);
    if (found != text.faces.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(text.library, file.c_str(), index, &face) != 0) {
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* f = new FontFace;
    f->face = face;
    f->pixelSize = pixelSize;
    f->emboldenGlyphs = synthesiseBold;
    f->underline = underline;
    f->italic = italic;
    f->weight = weight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL;
    const FT_Size_Metrics& m = face->size->metrics;
    f->ascent = static_cast<int>((m.ascender + 63) >> 6);
    f->descent = static_cast<int>((-m.descender + 63) >> 6);
    const int height = f->ascent + f->descent;
    f->internalLeading = std::max(0, height - pixelSize);
    f->externalLeading = std::max(0, static_cast<int>((m.height + 63) >> 6) - height);
    f->maxWidth = static_cast<int>((m.max_advance + 63) >> 6);
    // The average width as Windows reports it for outline fonts: the OS/2 table's value.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->xAvgCharWidth > 0 && face->units_per_EM > 0) {
        f->averageWidth =
            static_cast<int>(std::lround(double(os2->xAvgCharWidth) * pixelSize / face->units_per_EM));
    }
    if (f->averageWidth <= 0 && FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0) {
        f->averageWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    if (f->averageWidth <= 0) {
        f->averageWidth = std::max(1, pixelSize / 2);
    }
    text.faces.emplace(key, f);
    return f;
}

int PixelSizeFor(TextSystem& text, const LOGFONTA& log, const std::string& file, int index)
{
    if (log.lfHeight < 0) {
        return std::max(1, static_cast<int>(-log.lfHeight));
    }
    if (log.lfHeight == 0) {
        return 12;
    }
    // A positive height is the cell height, ascent plus descent: scale the em to fit it.
    FT_Face face = nullptr;
    int size = static_cast<int>(log.lfHeight);
    if (FT_New_Face(text.library, file.c_str(), index, &face) == 0) {
        const int cell = face->ascender - face->descender;
        if (cell > 0) {
            size =
                std::max(1, static_cast<int>(std::lround(double(log.lfHeight) * face->units_per_EM / cell)));
        }
        FT_Done_Face(face);
    }
    return size;
}

// The face for a font's description, with its fallback for Japanese glyphs; null when no
// face can be had.
FontFace* ResolveLog(TextSystem& text, const LOGFONTA& log)
{
    if (!text.ready) {
        return nullptr;
    }
    const char* family = log.lfFaceName[0] != '\0' ? log.lfFaceName : "sans-serif";
    // The program's fonts are Japanese: a Japanese name, the Japanese character set or no
    // name at all asks for a face that has Japanese glyphs.
    const bool japanese =
        log.lfCharSet == SHIFTJIS_CHARSET || IsJapaneseName(family) || log.lfFaceName[0] == '\0';
    const bool italic = log.lfItalic != 0;
    const Matched& primary = Match(text, family, japanese, log.lfWeight, italic);
    if (!primary.found) {
        return nullptr;
    }
    const int size = PixelSizeFor(text, log, primary.file, primary.index);
    FontFace* face = LoadFace(text, primary.file, primary.index, size, log.lfWeight, italic,
                              log.lfUnderline != 0, primary.synthesiseBold);
    if (face == nullptr) {
        return nullptr;
    }
    if (face->fallback == nullptr) {
        const Matched& fallback = Match(text, "sans-serif", true, log.lfWeight, italic);
        if (fallback.found && (fallback.file != primary.file || fallback.index != primary.index)) {
            face->fallback = LoadFace(text, fallback.file, fallback.index, size, log.lfWeight, italic,
                                      log.lfUnderline != 0, fallback.synthesiseBold);
        }
    }
    return face;
}

FontFace* Resolve(Font* font)
{
    if (font == nullptr) {
        font = GetFont(DefaultFont());
    }
    if (font == nullptr) {
        return nullptr;
    }
    if (font->face == nullptr) {
        font->face = ResolveLog(Text(), font->log);
    }
    return font->face;
}

const Glyph& GlyphOf(FontFace& f, uint32_t codepoint)
{
    auto found = f.glyphs.find(codepoint);
    if (found != f.glyphs.end()) {
        return found->second;
    }
    Glyph g;
    const FT_UInt index = FT_Get_Char_Index(f.face, codepoint);
    if (index == 0 && f.fallback != nullptr && FT_Get_Char_Index(f.fallback->face, codepoint) != 0) {
        Glyph copy = GlyphOf(*f.fallback, codepoint);
        return f.glyphs.emplace(codepoint, std::move(copy)).first->second;
    }
    g.present = index != 0;
    if (FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot slot = f.face->glyph;
        if (f.emboldenGlyphs) {
            FT_GlyphSlot_Embolden(slot);
        }
        if (f.italic && !(f.face->style_flags & FT_STYLE_FLAG_ITALIC)) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = slot->bitmap;
            g.width = static_cast<int>(b.width);
            g.height = static_cast<int>(b.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; y++) {
                std::memcpy(g.coverage.data() + size_t(y) * g.width, b.buffer + ptrdiff_t(y) * b.pitch,
                            size_t(g.width));
            }
        }
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    return f.glyphs.emplace(codepoint, std::move(g)).first->second;
}

// The next code point of UTF-8 text; a malformed byte stands for itself as U+FFFD.
uint32_t NextCodepoint(const char*& p, const char* end)
{
    const auto b = static_cast<unsigned char>(*p++);
    if (b < 0x80) {
        return b;
    }
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (extra < 0 || end - p < extra) {
        return 0xFFFD;
    }
    uint32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        const auto n = static_cast<unsigned char>(p[i]);
        if ((n & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    p += extra;
    return c;
}

// A run of text to lay out: characters, and which one (if any) carries the access-key line.
struct Line {
    std::u32string text;
    int underlined = -1;
};

int TabStop(const FontFace& f)
{
    return 8 * f.averageWidth;
}

int Width(FontFace& f, const std::u32string& text, bool expandTabs)
{
    int x = 0;
    for (char32_t c : text) {
        if (c == U'\t' && expandTabs) {
            const int stop = TabStop(f);
            x = (x / stop + 1) * stop;
            continue;
        }
        x += GlyphOf(f, c).advance;
    }
    return x;
}

void Blend(const Canvas& canvas, int x, int y, uint32_t color, uint8_t a)
{
    if (a == 0) {
        return;
    }
    if (a == 255) {
        WriteXrgb(canvas, x, y, color);
        return;
    }
    const uint32_t d = ReadXrgb(canvas, x, y);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t dc = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
        out |= ((dc * (255 - a) + sc * a + 127) / 255) << shift;
    }
    WriteXrgb(canvas, x, y, out);
}

// Draws one line with its top-left corner at (x, y) in canvas pixels, clipped to `limit` and
// the DC's clip. Returns the line's width.
int DrawLine(Dc& dc, FontFace& f, const Line& line, int x, int y, const RECT& limit, bool expandTabs)
{
    const int width = Width(f, line.text, expandTabs);
    const int height = f.ascent + f.descent;
    const RECT area = Intersect(limit, RECT{x, y, x + width, y + height});
    if (dc.bkMode == OPAQUE && !IsEmpty(area)) {
        ColorPattern back;
        back.Set(dc.bkColor);
        ForEachClipped(dc, area, [&](const RECT& c) { FillBlock(dc.canvas, c, back); });
    }
    const uint32_t ink = ColorToXrgb(dc.textColor);
    const int baseline = y + f.ascent;
    int pen = x;
    int underlineFrom = 0, underlineTo = 0;
    for (size_t i = 0; i < line.text.size(); i++) {
        const char32_t c = line.text[i];
        if (c == U'\t' && expandTabs) {
            const int stop = TabStop(f);
            pen = x + ((pen - x) / stop + 1) * stop;
            continue;
        }
        const Glyph& g = GlyphOf(f, c);
        if (static_cast<int>(i) == line.underlined) {
            underlineFrom = pen;
            underlineTo = pen + g.advance;
        }
        const RECT box{pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.height};
        ForEachClipped(dc, Intersect(box, limit), [&](const RECT& c) {
            for (int py = c.top; py < c.bottom; py++) {
                const uint8_t* row = g.coverage.data() + size_t(py - box.top) * g.width;
                for (int px = c.left; px < c.right; px++) {
                    Blend(dc.canvas, px, py, ink, row[px - box.left]);
                }
            }
        });
        pen += g.advance;
    }
    ColorPattern inkPattern;
    inkPattern.Set(dc.textColor);
    const int underlineY = baseline + std::max(1, f.descent / 2);
    if (underlineTo > underlineFrom) {
        const RECT r = Intersect(RECT{underlineFrom, underlineY, underlineTo, underlineY + 1}, limit);
        ForEachClipped(dc, r, [&](const RECT& c) { FillBlock(dc.canvas, c, inkPattern); });
    }
    if (f.underline && width > 0) {
        const RECT r = Intersect(RECT{x, underlineY, x + width, underlineY + 1}, limit);
        ForEachClipped(dc, r, [&](const RECT& c) { FillBlock(dc.canvas, c, inkPattern); });
    }
    return width;
}

std::u32string Decode(const char* text, int length)
{
    std::u32string out;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        out.push_back(NextCodepoint(p, end));
    }
    return out;
}

// Lengths from the caller: -1 means up to the terminator; anything else below 0 is refused.
bool TextLength(const char* text, int length, int* out)
{
    if (text == nullptr) {
        return length == 0 && (*out = 0, true);
    }
    if (length == -1) {
        const size_t n = std::strlen(text);
        if (n > 0x7FFFFFFF) {
            return false;
        }
        *out = static_cast<int>(n);
        return true;
    }
    if (length < 0) {
        return false;
    }
    *out = length;
    return true;
}

constexpr RECT NO_LIMIT{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};

}  // namespace

void StartTextWarmUp()
{
    WarmUp& early = Early();
    if (early.thread.joinable()) {
        return;
    }
    // The display library sets the process's locale for a moment while it opens the input
    // method, and fontconfig reads the locale (the decimal point of its configuration's
    // numbers). The thread therefore works in a copy of the locale the program has now, which
    // no setlocale call touches.
    locale_t locale = duplocale(LC_GLOBAL_LOCALE);
    const LOGFONTA log = DefaultFontLog();
    try {
        early.thread = std::thread([&early, locale, log] {
            if (locale != static_cast<locale_t>(0)) {
                uselocale(locale);
            }
            TextSystem* text = OpenTextSystem();
            ResolveLog(*text, log);
            early.made = text;
            if (locale != static_cast<locale_t>(0)) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(locale);
            }
        });
    } catch (const std::system_error&) {
        // Without a thread the text system is made on first use, as it always could be.
        if (locale != static_cast<locale_t>(0)) {
            freelocale(locale);
        }
    }
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI GetTextMetricsA(HDC handle, LPTEXTMETRICA metrics)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || metrics == nullptr) {
        return FALSE;
    }
    FontFace* f = Resolve(dc->font);
    if (f == nullptr) {
        return FALSE;
    }
    TEXTMETRICA m{};
    m.tmAscent = f->ascent;
    m.tmDescent = f->descent;
    m.tmHeight = f->ascent + f->descent;
    m.tmInternalLeading = f->internalLeading;
    m.tmExternalLeading = f->externalLeading;
    m.tmAveCharWidth = f->averageWidth;
    m.tmMaxCharWidth = f->maxWidth;
    m.tmWeight = f->weight;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = '?';
    m.tmBreakChar = ' ';
    m.tmItalic = f->italic ? 1 : 0;
    m.tmUnderlined = f->underline ? 1 : 0;
    // Outline font of variable pitch (the pitch bit set means variable, as on Windows).
    m.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE;
    m.tmCharSet = dc->font != nullptr ? dc->font->log.lfCharSet : DEFAULT_CHARSET;
    *metrics = m;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size)
{
    Dc* dc = GetDc(handle);
    int n = 0;
    if (dc == nullptr || size == nullptr || !TextLength(text, length, &n) || length == -1) {
        return FALSE;
    }
    FontFace* f = Resolve(dc->font);
    if (f == nullptr) {
        return FALSE;
    }
    size->cx = Width(*f, Decode(text, n), false);
    size->cy = f->ascent + f->descent;
    return TRUE;
}

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int length)
{
    Dc* dc = GetDc(handle);
    int n = 0;
    if (dc == nullptr || !TextLength(text, length, &n) || length == -1) {
        return FALSE;
    }
    FontFace* f = Resolve(dc->font);
    if (f == nullptr) {
        return FALSE;
    }
    dc->Prepare();
    Line line;
    line.text = Decode(text, n);
    DrawLine(*dc, *f, line, dc->X(x), dc->Y(y), NO_LIMIT, false);
    return TRUE;
}

int WINAPI DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format)
{
    Dc* dc = GetDc(handle);
    int n = 0;
    if (dc == nullptr || rect == nullptr || !TextLength(text, length, &n)) {
        return 0;
    }
    FontFace* f = Resolve(dc->font);
    if (f == nullptr) {
        return 0;
    }

    // Split into lines and resolve the access-key prefixes.
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool showPrefix = !(format & DT_HIDEPREFIX);
    std::vector<Line> lines(1);
    const std::u32string all = Decode(text, n);
    for (size_t i = 0; i < all.size(); i++) {
        const char32_t c = all[i];
        if (c == U'\r' || c == U'\n') {
            if (format & DT_SINGLELINE) {
                continue;
            }
            if (c == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') {
                i++;
            }
            lines.emplace_back();
            continue;
        }
        if (c == U'&' && prefixes) {
            if (i + 1 < all.size() && all[i + 1] == U'&') {
                lines.back().text.push_back(U'&');
                i++;
                continue;
            }
            if (i + 1 < all.size()) {
                if (showPrefix && lines.back().underlined < 0) {
                    lines.back().underlined = static_cast<int>(lines.back().text.size());
                }
                continue;
            }
        }
        lines.back().text.push_back(c);
    }

    const bool tabs = (format & DT_EXPANDTABS) != 0;
    const int lineHeight = f->ascent + f->descent + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
    int widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, Width(*f, line.text, tabs));
    }
    const int total = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            y = rect->bottom - lineHeight;
        }
    }
    dc->Prepare();
    const RECT limit = (format & DT_NOCLIP) ? NO_LIMIT
                                            : RECT{dc->X(rect->left), dc->Y(rect->top), dc->X(rect->right),
                                                   dc->Y(rect->bottom)};
    const int firstY = y;
    for (const Line& line : lines) {
        const int w = Width(*f, line.text, tabs);
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - w) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - w;
        }
        if (!(format & DT_PREFIXONLY)) {
            DrawLine(*dc, *f, line, dc->X(x), dc->Y(y), limit, tabs);
        } else if (line.underlined >= 0) {
            // Only the access-key line, in the text colour over the existing pixels.
            const int from = Width(*f, line.text.substr(0, static_cast<size_t>(line.underlined)), tabs);
            const Glyph& g = GlyphOf(*f, line.text[static_cast<size_t>(line.underlined)]);
            ColorPattern ink;
            ink.Set(dc->textColor);
            const int uy = dc->Y(y) + f->ascent + std::max(1, f->descent / 2);
            const RECT r = Intersect(RECT{dc->X(x) + from, uy, dc->X(x) + from + g.advance, uy + 1}, limit);
            ForEachClipped(*dc, r, [&](const RECT& c) { FillBlock(dc->canvas, c, ink); });
        }
        y += lineHeight;
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) {
        return firstY - rect->top + lineHeight;
    }
    return total;
}
