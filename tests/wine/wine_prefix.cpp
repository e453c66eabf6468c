#include "tests/wine/wine_prefix.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/processes.h"

namespace winetest {

namespace {

// The font names the program and the system's menus ask for, given the installed IPA fonts:
// the dialog's own font is replaced outright, and the menu and dialog fonts of the system
// take the glyphs they lack from the proportional gothic.
std::string FontRegistry()
{
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
        "\"ＭＳ Ｐゴシック\"=\"IPAPGothic\"\r\n"
        "\"MS PGothic\"=\"IPAPGothic\"\r\n"
        "\"ＭＳ ゴシック\"=\"IPAGothic\"\r\n"
        "\"MS Gothic\"=\"IPAGothic\"\r\n"
        "\"MS UI Gothic\"=\"IPAPGothic\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\"
        "SystemLink]\r\n";
    // REG_MULTI_SZ of one string, "ipagp.ttf,IPAPGothic", as UTF-16 bytes in hex.
    std::string link;
    for (char c : std::string("ipagp.ttf,IPAPGothic")) {
        char hex[8];
        snprintf(hex, sizeof hex, "%02x,00,", static_cast<unsigned char>(c));
        link += hex;
    }
    link += "00,00,00,00";
    for (const char* font : {"Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"}) {
        text += std::string("\"") + font + "\"=hex(7):" + link + "\r\n";
    }
    // regedit reads a file of this version as UTF-16 with its byte order mark.
    std::u16string units;
    for (size_t k = 0; k < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int i = 1; i <= extra && k + i < text.size(); i++) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[k + i]) & 0x3F);
        }
        k += 1 + extra;
        units.push_back(static_cast<char16_t>(cp));
    }
    std::string bytes = "\xFF\xFE";
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

support::SpawnOptions Quiet()
{
    support::SpawnOptions quiet;
    quiet.quietStderr = true;
    return quiet;
}

}  // namespace

bool WinePrefix::Start(e2e::XSession& session, std::string* error)
{
    session_ = &session;
    folder_ = std::make_unique<support::ScratchFolder>("zanso-wine");
    if (!folder_->Ok()) {
        *error = "no scratch folder for the Wine prefix";
        return false;
    }
    setenv("WINEPREFIX", folder_->Path().c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    // No installer of the runtimes that the program never needs.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    server_ = session.Spawn("wineserver", {"-f", "-p"}, Quiet());
    if (server_ <= 0) {
        *error = "wineserver did not start: " + session.Error();
        return false;
    }
    if (Run({"wineboot", "-i"}, 120000) != 0) {
        *error = "wineboot did not make the prefix";
        return false;
    }
    std::string fonts = folder_->Path("fonts.reg");
    if (!support::PutFile(fonts, FontRegistry()) || Run({"regedit", "/S", fonts}, 30000) != 0) {
        *error = "regedit did not take the font substitutes";
        return false;
    }
    return true;
}

void WinePrefix::Stop()
{
    if (server_ > 0 && session_ != nullptr) {
        // The prefix is ours alone: its server ends every process in it, then itself.
        pid_t kill = session_->Spawn("wineserver", {"-k"}, Quiet());
        session_->WaitExit(kill, 10000);
        session_->WaitExit(server_, 10000);
    }
    server_ = -1;
    folder_.reset();
}

pid_t WinePrefix::Spawn(const std::vector<std::string>& args)
{
    return session_ != nullptr ? session_->Spawn("wine", args, Quiet()) : -1;
}

int WinePrefix::Run(const std::vector<std::string>& args, int timeoutMs)
{
    pid_t pid = Spawn(args);
    return pid > 0 ? session_->WaitExit(pid, timeoutMs) : -1;
}

std::string WindowsPath(const std::string& path)
{
    std::string out = "Z:";
    for (char c : path) {
        out += c == '/' ? '\\' : c;
    }
    return out;
}

bool FindMapGrid(const e2e::Shot& shot, int* x, int* y)
{
    constexpr uint32_t GRID = 0x646400;  // RGB(100, 100, 0)
    constexpr int RUN = 4 * 16;
    for (int row = 0; row < shot.height; row++) {
        int run = 0;
        for (int column = 0; column < shot.width; column++) {
            run = shot.At(column, row) == GRID ? run + 1 : 0;
            if (run == RUN) {
                *x = column + 1 - run;
                *y = row;
                return true;
            }
        }
    }
    return false;
}

}  // namespace winetest
