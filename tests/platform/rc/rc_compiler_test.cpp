// The resource compiler on small scripts: what it accepts, what it makes of it, and the
// faults it reports with their line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rc/compiler/rc_compiler_internal.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using rc::compiler::CompileError;
using rc::compiler::CompileText;
using rc::compiler::Script;

namespace {

// The scripts spell these styles as names, which the compiler looks up by itself. The numbers here
// are the separate values its results are compared with, so a wrong entry on its side shows up.
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_BORDER = 0x00800000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, WS_POPUP = 0x80000000,
                   WS_SYSMENU = 0x00080000, DS_SETFONT = 0x40;

// The default folder is not meant to exist, so a script that names a file without passing a folder
// fails instead of picking up a stray one. The name "test.rc" is what the error checks expect to
// see reported.
Script Compile(const std::string& text, const fs::path& dir = "/nonexistent")
{
    return CompileText(text, "test.rc", dir);
}

TEST(RcCompiler, StringEscapes)
{
    // Two layers of escapes apply. C++ turns "a\\tb" into a backslash and a "t", and the resource
    // compiler then turns those into a tab.
    Script s = Compile(
        "1 MENU BEGIN\n"
        "  MENUITEM \"a\\tb\", 10\n"
        "  MENUITEM \"line\\nnext\", 11\n"
        "  MENUITEM \"say \"\"hi\"\" \\\"there\\\"\", 12\n"
        "  MENUITEM \"back\\\\slash\", 13\n"
        "  MENUITEM L\"wide \\x41\", 14\n"
        "END\n");
    ASSERT_EQ(s.menus.size(), 1u);
    const auto& items = s.menus[0].items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "a\tb");
    EXPECT_EQ(items[1].text, "line\nnext");
    // A doubled quote and a backslash before a quote both give one quote character.
    EXPECT_EQ(items[2].text, "say \"hi\" \"there\"");
    EXPECT_EQ(items[3].text, "back\\slash");
    // The L prefix is accepted and the text still comes out as a narrow string, with \x41 as "A".
    EXPECT_EQ(items[4].text, "wide A");
}

TEST(RcCompiler, MenuNestingOptionsAndBraces)
{
    Script s = Compile(
        "#include <windows.h>\n"
        "/* a block\n comment */\n"
        "2 MENU DISCARDABLE {\n"
        "  POPUP \"top\", GRAYED {\n"
        "    MENUITEM \"a\", 1, CHECKED GRAYED\n"
        "    MENUITEM \"b\", 2, INACTIVE, MENUBREAK\n"
        "    MENUITEM \"c\", 3, MF_HELP\n"
        "    POPUP \"inner\" { MENUITEM SEPARATOR }\n"
        "  }\n"
        "  MENUITEM \"bar\", 4\n"
        "}\n");
    const auto& items = s.menus.at(0).items;
    // The menu is one flat list in script order, in which popups and separators count as items:
    // top, a, b, c, inner, the separator and bar. Nesting shows only in the depth, here 0, 1, 1,
    // 1, 1, 2, 0.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(items[0].popup);
    EXPECT_EQ(items[0].flags, 0x1u);
    // CHECKED is 0x8 and GRAYED 0x1. The script puts only a space between them, while the next
    // item uses commas, and both forms must combine the flags.
    EXPECT_EQ(items[1].flags, 0x8u | 0x1u);
    EXPECT_EQ(items[2].flags, 0x2u | 0x40u);
    EXPECT_EQ(items[3].flags, 0x4000u);
    EXPECT_EQ(items[4].depth, 1);
    EXPECT_TRUE(items[4].popup);
    EXPECT_EQ(items[5].depth, 2);
    EXPECT_TRUE(items[5].separator);
    // Closing the popup brings the depth back to 0 for the item after it.
    EXPECT_EQ(items[6].depth, 0);
    EXPECT_EQ(items[6].id, 4);
}

TEST(RcCompiler, AcceleratorForms)
{
    Script s = Compile(
        "#include <windows.h>\n"
        "5 ACCELERATORS BEGIN\n"
        "  \"^C\", 1\n"
        "  \"a\", 2, ASCII\n"
        "  VK_F1, 3, VIRTKEY, ALT, SHIFT\n"
        "  \"7\", 4, VIRTKEY, CONTROL, NOINVERT\n"
        "  65, 5\n"
        "END\n");
    const auto& e = s.accelerators.at(0).entries;
    ASSERT_EQ(e.size(), 5u);
    // "^C" stands for the control character: "C" is 67, less 64 gives 3. It is a character code,
    // so no virtual-key flag is set.
    EXPECT_EQ(e[0].key, 3);
    EXPECT_EQ(e[0].fVirt, 0);
    // A plain character keeps its case, and naming ASCII gives the same flags as leaving the type
    // out.
    EXPECT_EQ(e[1].key, 'a');
    EXPECT_EQ(e[1].fVirt, 0);
    EXPECT_EQ(e[2].key, 0x70);
    // VIRTKEY 0x01, ALT 0x10 and SHIFT 0x04 add up to 0x15.
    EXPECT_EQ(e[2].fVirt, 0x01 | 0x10 | 0x04);
    EXPECT_EQ(e[3].key, '7');
    // VIRTKEY 0x01, CONTROL 0x08 and NOINVERT 0x02 add up to 0x0B.
    EXPECT_EQ(e[3].fVirt, 0x01 | 0x08 | 0x02);
    // A bare number is taken as the key code without a type after it.
    EXPECT_EQ(e[4].key, 65);
    EXPECT_EQ(e[4].cmd, 5);
}

TEST(RcCompiler, ControlStatementDefaultsAndNot)
{
    // NOT takes a bit out of the style the statement starts with. PUSHBUTTON starts with
    // WS_TABSTOP, EDITTEXT with WS_BORDER and CONTROL with WS_VISIBLE, and each loses that bit
    // here while the rest of its defaults stay.
    Script s = Compile(
        "#include <windows.h>\n"
        "#define IDC_EDIT (1000 + 1)\n"
        "7 DIALOG 1, 2, 30, 40\n"
        "BEGIN\n"
        "  RTEXT \"r\", -1, 0, 0, 1, 1\n"
        "  CTEXT \"c\", IDC_STATIC, 0, 0, 1, 1, SS_NOPREFIX\n"
        "  PUSHBUTTON \"p\", 3, 0, 0, 1, 1, NOT WS_TABSTOP\n"
        "  GROUPBOX \"g\", 4, 0, 0, 1, 1\n"
        "  COMBOBOX 5, 0, 0, 1, 1\n"
        "  EDITTEXT IDC_EDIT, 0, 0, 1, 1, ES_NUMBER | NOT WS_BORDER, WS_EX_CLIENTEDGE\n"
        "  CONTROL \"t\", 6, \"ToolbarWindow32\", NOT WS_VISIBLE | 0x10, 0, 0, 1, 1\n"
        "  CONTROL \"b\", 7, button, BS_AUTOCHECKBOX | WS_TABSTOP, 9, 8, 7, 6\n"
        "END\n");
    const auto& d = s.dialogs.at(0);
    EXPECT_EQ(d.style, WS_POPUP | WS_BORDER | WS_SYSMENU);  // the default without STYLE
    EXPECT_EQ(d.fontName, "");
    struct Want {
        const char* cls;
        int id;
        uint32_t style;
        uint32_t exStyle;
    };
    // Each control starts as a visible child window, and the rows below add what its statement
    // brings. The toolbar row spells out WS_CHILD alone because its script removes WS_VISIBLE.
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    const Want want[] = {
        {"STATIC", -1, base | 0x2 | WS_GROUP, 0},
        {"STATIC", -1, base | 0x1 | WS_GROUP | 0x80, 0},
        {"BUTTON", 3, base, 0},
        {"BUTTON", 4, base | 0x7, 0},
        {"COMBOBOX", 5, base | 0x1 | WS_TABSTOP, 0},
        {"EDIT", 1001, base | 0x2000 | WS_TABSTOP, 0x200},
        {"ToolbarWindow32", 6, WS_CHILD | 0x10, 0},
        {"BUTTON", 7, base | 0x3 | WS_TABSTOP, 0},
    };
    // The loop indexes both lists with the same number, so a different count has to stop the test
    // first.
    ASSERT_EQ(d.items.size(), std::size(want));
    for (size_t k = 0; k < std::size(want); k++) {
        SCOPED_TRACE(k);
        // The class in the last CONTROL is written as a bare lower-case word and must come out as
        // "BUTTON".
        EXPECT_EQ(d.items[k].className, want[k].cls);
        EXPECT_EQ(d.items[k].id, want[k].id);
        EXPECT_EQ(d.items[k].style, want[k].style);
        EXPECT_EQ(d.items[k].exStyle, want[k].exStyle);
    }
    // CONTROL takes its style before the rectangle, unlike the other statements. With 9, 8, 7, 6
    // the first number must land in x and the last in cy, which catches a shift by one argument.
    EXPECT_EQ(d.items[7].x, 9);
    EXPECT_EQ(d.items[7].cy, 6);
}

TEST(RcCompiler, DialogExWithFontAndExtendedStyle)
{
    Script s = Compile(
        "#include <windows.h>\n"
        "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n"
        "8 DIALOGEX 0, 0, 10, 20\n"
        "STYLE WS_POPUP | WS_CAPTION\n"
        "EXSTYLE WS_EX_TOOLWINDOW\n"
        "CAPTION \"キャプション\"\n"
        "FONT 9, \"ＭＳ Ｐゴシック\", 400, 0, 0x80\n"
        "BEGIN\n"
        "  DEFPUSHBUTTON \"OK\", IDOK, 1, 2, 3, 4, WS_GROUP, 0, 77\n"
        "END\n");
    const auto& d = s.dialogs.at(0);
    // The script never names DS_SETFONT: the FONT statement adds it. 0x00C00000 is WS_CAPTION.
    EXPECT_EQ(d.style, WS_POPUP | 0x00C00000 | DS_SETFONT);
    EXPECT_EQ(d.exStyle, 0x80u);
    // Text outside ASCII must come through as the same UTF-8 bytes.
    EXPECT_EQ(d.caption, "キャプション");
    EXPECT_EQ(d.fontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d.pointSize, 9);
    ASSERT_EQ(d.items.size(), 1u);
    // The WS_GROUP in the script is added to the defaults of DEFPUSHBUTTON, 0x1 and WS_TABSTOP,
    // and does not replace them. The 0 and 77 after it, an extended style and a help number, must
    // not leak into the style.
    EXPECT_EQ(d.items[0].style, WS_CHILD | WS_VISIBLE | 0x1 | WS_TABSTOP | WS_GROUP);
}

TEST(RcCompiler, PreprocessorIncludesConditionsAndMacros)
{
    support::ScratchFolder dir("zanso-rc-test");
    ASSERT_TRUE(dir.Ok());
    support::PutFile(dir.Path("ids.h"),
                     "#pragma once\n"
                     "#ifndef IDS_H\n"
                     "#define IDS_H\n"
                     "#define ID_BASE 40000\n"
                     "#define ID_NEXT (ID_BASE + 1)\n"
                     "#endif\n");
    // The branch left out holds characters that are no valid script, so skipped text must not
    // reach the parser.
    Script s = Compile(
        "#pragma code_page(65001)\n"
        "#include \"ids.h\"\n"
        "#include \"ids.h\"\n"
        "#ifdef ID_MISSING\n"
        "this text is left out @@@\n"
        "#else\n"
        "3 MENU BEGIN MENUITEM \"x\", ID_NEXT | 4 END\n"
        "#endif\n",
        dir.Path());
    // ID_NEXT expands through ID_BASE to 40001, which is 0x9C41, and "| 4" makes it 0x9C45, or
    // 40005. The value is above 32767, so it also shows that ids are not cut to a signed 16-bit
    // number.
    EXPECT_EQ(s.menus.at(0).items.at(0).id, 40005);
    ASSERT_EQ(s.inputs.size(), 1u);  // ids.h, read once
}

TEST(RcCompiler, PictureFilesAreEmbeddedWhole)
{
    support::ScratchFolder dir("zanso-rc-test");
    ASSERT_TRUE(dir.Ok());
    std::string bmp = "BM";
    // The picture has 58 bytes: 14 of file header, 40 of info header and 4 of pixels, which
    // therefore start at 54. Width and height stay zero.
    bmp.resize(14 + 40 + 4, '\0');
    bmp[10] = 54;  // pixels after the headers
    bmp[14] = 40;  // BITMAPINFOHEADER
    bmp[28] = 24;  // bits per pixel
    support::PutFile(dir.Path("a.bmp"), bmp);
    // The length is given because the text starts with a null byte: without it the string would
    // end up empty.
    std::string ico("\0\0\1\0\1\0", 6);
    std::string entry(16, '\0');
    entry[8] = 40;   // size of the image
    // The directory takes 6 bytes and its single entry 16, so the image starts at 22 and the whole
    // file has 62 bytes.
    entry[12] = 22;  // its offset, after the directory
    ico += entry + std::string(40, '\0');
    support::PutFile(dir.Path("a.ico"), ico);
    Script s = Compile("9 BITMAP \"a.bmp\"\n10 ICON \"a.ico\"\n", dir.Path());
    ASSERT_EQ(s.blobs.size(), 2u);
    EXPECT_EQ(s.blobs[0].type, rc::BlobType::Bitmap);
    // The 14-byte file header has to be kept along with the rest, so the bytes equal those on
    // disk.
    EXPECT_EQ(std::string(s.blobs[0].data.begin(), s.blobs[0].data.end()), bmp);
    EXPECT_EQ(s.blobs[1].type, rc::BlobType::Icon);
    EXPECT_EQ(s.blobs[1].data.size(), ico.size());
}

// The name becomes part of the test's name, so it must be unique among the cases and made of
// letters and digits only. Lines count from 1.
struct Rejected {
    const char* name;
    std::string text;
    int line;
    const char* message;  // a part of the message
};

class RcCompilerRejects : public testing::TestWithParam<Rejected> {};

TEST_P(RcCompilerRejects, WithFileAndLine)
{
    const Rejected& c = GetParam();
    support::ScratchFolder dir("zanso-rc-test");
    ASSERT_TRUE(dir.Ok());
    // The content is longer than both BMP headers together, so the file can be refused only for
    // what it holds and not for being short.
    support::PutFile(dir.Path("not-a-bitmap.bmp"),
                     "GIF89a and more bytes than a header needs, long enough to be read whole");
    try {
        Compile(c.text, dir.Path());
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "compiled without an error";
    } catch (const CompileError& e) {
        EXPECT_EQ(e.file(), "test.rc");
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
        // rfind with position 0 can match only at the start, so this checks that the full text
        // begins with the file and line, such as "test.rc:4: ".
        EXPECT_EQ(std::string(e.what()).rfind("test.rc:" + std::to_string(c.line) + ": ", 0), 0u);
    }
}

const std::string MENU_START = "#include <windows.h>\n1 MENU\nBEGIN\n";

// The line is where the fault can be put right. A duplicate is reported at the second definition,
// an unclosed #ifdef where it opens and not at the end of the text, and a missing END at the last
// line with content. Blank lines count, and invalid UTF-8 is refused even inside a comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcCompilerRejects,
    testing::Values(
        Rejected{"UnknownIdentifier", MENU_START + "  MENUITEM \"a\", 1\n  MENUITEM \"b\", IDM_NOPE\nEND\n",
                 5, "unknown identifier 'IDM_NOPE'"},
        Rejected{"UnknownStyleName",
                 "#include <windows.h>\n2 DIALOG 0,0,1,1\nSTYLE WS_POPUP | WS_NOPE\nBEGIN\nEND\n", 3,
                 "unknown identifier 'WS_NOPE'"},
        Rejected{"StylesNeedWindowsH", "2 DIALOG 0,0,1,1\nSTYLE WS_POPUP\nBEGIN\nEND\n", 2,
                 "unknown identifier 'WS_POPUP'"},
        Rejected{"NotOutsideAStyle", MENU_START + "  MENUITEM \"a\", NOT 1\nEND\n", 4, "NOT is allowed only"},
        Rejected{"UnknownEscape", MENU_START + "  MENUITEM \"a\\qb\", 1\nEND\n", 4, "unknown escape"},
        Rejected{"UnterminatedString", MENU_START + "  MENUITEM \"abc, 1\nEND\n", 4, "unterminated string"},
        Rejected{"MissingEnd", MENU_START + "  MENUITEM \"a\", 1\n", 4, "missing END"},
        Rejected{"UnknownMenuOption", MENU_START + "  MENUITEM \"a\", 1, GREYED\nEND\n", 4,
                 "unknown menu option 'GREYED'"},
        Rejected{"LowerCaseVirtualKey", "3 ACCELERATORS\nBEGIN\n  \"c\", 1, VIRTKEY\nEND\n", 3, "upper-case"},
        Rejected{"ModifierWithoutVirtKey", "3 ACCELERATORS\nBEGIN\n  \"C\", 1, CONTROL\nEND\n", 3,
                 "need VIRTKEY"},
        Rejected{"UnknownAcceleratorOption", "3 ACCELERATORS\nBEGIN\n  \"C\", 1, VIRTKEY, CTRL\nEND\n", 3,
                 "unknown accelerator option"},
        Rejected{"DuplicateResource", "4 MENU BEGIN END\n\n4 MENU BEGIN END\n", 3,
                 "duplicate MENU resource 4"},
        Rejected{"IdOutOfRange", MENU_START + "  MENUITEM \"a\", 70000\nEND\n", 4, "out of range"},
        Rejected{"OtherCodePage", "#pragma code_page(932)\n", 1, "code page 65001"},
        Rejected{"InvalidUtf8", "// fine\n// \xFF\xFE\n", 2, "not valid UTF-8"},
        Rejected{"UnsupportedType", "5 STRINGTABLE BEGIN END\n", 1, "unsupported resource type"},
        Rejected{"UnknownControl", "6 DIALOG 0,0,1,1\nBEGIN\n  LISTVIEW \"x\", 1, 0, 0, 1, 1\nEND\n", 3,
                 "unknown control statement"},
        Rejected{"MissingComma", "6 DIALOG 0,0,1,1\nBEGIN\n  LTEXT \"x\" 1, 0, 0, 1, 1\nEND\n", 3,
                 "expected ','"},
        Rejected{"MissingPicture", "\n7 BITMAP \"absent.bmp\"\n", 2, "cannot open"},
        Rejected{"NotABitmap", "8 BITMAP \"not-a-bitmap.bmp\"\n", 1, "is not a BMP file"},
        Rejected{"MissingInclude", "#include \"nowhere.h\"\n", 1, "cannot open include file"},
        Rejected{"UnclosedIf", "#ifdef X\n1 MENU BEGIN END\n", 1, "#if without #endif"},
        Rejected{"FunctionMacro", "#define F(x) x\n", 1, "function-like macro"}),
    [](const testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

TEST(RcRuntime, WithoutResourcesEveryLookupFails)
{
    // This test links no generated resource file, so the layer's empty tables apply.
    EXPECT_EQ(rc::ProgramTables().menuCount, 0u);
    // A lookup that finds nothing answers with null, for each of the four kinds of resource.
    EXPECT_EQ(rc::FindMenu(101), nullptr);
    EXPECT_EQ(rc::FindAccelerators(104), nullptr);
    EXPECT_EQ(rc::FindDialog(103), nullptr);
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Bitmap, 106), nullptr);
}

}  // namespace
