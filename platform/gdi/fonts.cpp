// Font objects: CreateFontA, CreateFontIndirectA and the default GUI font. What a font looks
// like is resolved on first text use (text.cpp), so making one costs no font lookup.
#include "platform/gdi/object_table_internal.h"

namespace gdi {

LOGFONTA DefaultFontLog()
{
    // A UI sans at 9 point, 12 pixels at 96 logical DPI.
    LOGFONTA log{};
    log.lfHeight = -12;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = DEFAULT_CHARSET;
    return log;
}

HGDIOBJ DefaultFont()
{
    static HGDIOBJ font = [] {
        auto f = std::make_unique<Font>();
        f->stock = true;
        f->log = DefaultFontLog();
        return Objects().Add(std::move(f));
    }();
    return font;
}

}  // namespace gdi

using namespace gdi;

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* log)
{
    if (log == nullptr) {
        return nullptr;
    }
    auto f = std::make_unique<Font>();
    f->log = *log;
    // A face name that fills the whole field has no terminator; the last byte becomes one.
    f->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(Objects().Add(std::move(f)));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = static_cast<BYTE>(italic != 0);
    log.lfUnderline = static_cast<BYTE>(underline != 0);
    log.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr) {
        // A name longer than the field is refused rather than cut to a different family.
        const size_t n = strnlen(faceName, LF_FACESIZE);
        if (n >= LF_FACESIZE) {
            return nullptr;
        }
        std::memcpy(log.lfFaceName, faceName, n);
    }
    return CreateFontIndirectA(&log);
}
