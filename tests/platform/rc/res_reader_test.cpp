// The resource file reader on files built here byte by byte, for what the program's own file
// does not hold, and on every truncation of the program's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rc/res_reader_internal.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes* b, uint32_t v)
{
    b->push_back(static_cast<unsigned char>(v));
    b->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes* b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutText(Bytes* b, const std::u16string& text)
{
    for (char16_t c : text) {
        Put16(b, c);
    }
    Put16(b, 0);
}
void Align4(Bytes* b)
{
    while (b->size() % 4) {
        b->push_back(0);
    }
}

// One resource with its header, typed and named by numbers.
void PutResource(Bytes* file, uint16_t type, uint16_t id, const Bytes& data)
{
    Put32(file, static_cast<uint32_t>(data.size()));
    Put32(file, 32);
    Put16(file, 0xFFFF);
    Put16(file, type);
    Put16(file, 0xFFFF);
    Put16(file, id);
    Put32(file, 0);       // data version
    Put16(file, 0x1030);  // memory flags
    Put16(file, 0x0411);  // language
    Put32(file, 0);
    Put32(file, 0);
    file->insert(file->end(), data.begin(), data.end());
    Align4(file);
}

Bytes NewFile()
{
    Bytes file;
    PutResource(&file, 0, 0, {});
    return file;
}

TEST(ResReader, ExtendedDialogWithANamedClassAndTextBeyondTheBasicPlane)
{
    Bytes d;
    Put16(&d, 1);
    Put16(&d, 0xFFFF);
    Put32(&d, 0);                    // help id
    Put32(&d, 0x00000100);           // extended style
    Put32(&d, 0x80C80040);           // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
    Put16(&d, 1);                    // one control
    for (int v : {5, 6, 100, 50}) {  // x, y, cx, cy
        Put16(&d, static_cast<uint16_t>(v));
    }
    Put16(&d, 0);                 // no menu
    Put16(&d, 0);                 // the default class
    PutText(&d, u"T\U0001F600");  // a caption with a character of two UTF-16 units
    Put16(&d, 10);                // point size
    Put16(&d, 400);               // weight
    d.push_back(0);               // not italic
    d.push_back(1);               // character set
    PutText(&d, u"Font");
    Align4(&d);
    Put32(&d, 0);           // help id
    Put32(&d, 0x200);       // extended style
    Put32(&d, 0x50010000);  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
    for (int v : {1, 2, 30, 12}) {
        Put16(&d, static_cast<uint16_t>(v));
    }
    Put32(&d, 70000);  // an id wider than a word
    PutText(&d, u"msctls_trackbar32");
    PutText(&d, std::u16string(u"a") + char16_t(0xD800) + u"b");  // half a surrogate pair
    Put16(&d, 2);                                                 // two bytes of creation data
    Put16(&d, 0xABCD);
    Bytes file = NewFile();
    PutResource(&file, 5, 7, d);

    rc::ResourceSet set;
    ASSERT_TRUE(rc::ReadResourceFile(file.data(), file.size(), &set));
    ASSERT_EQ(set.tables.dialogCount, 1u);
    const rc::Dialog& dialog = set.tables.dialogs[0];
    EXPECT_EQ(dialog.id, 7);
    EXPECT_EQ(dialog.style, 0x80C80040u);
    EXPECT_EQ(dialog.exStyle, 0x100u);
    EXPECT_EQ(dialog.x, 5);
    EXPECT_EQ(dialog.cy, 50);
    EXPECT_STREQ(dialog.caption, "T\xF0\x9F\x98\x80");
    EXPECT_STREQ(dialog.fontName, "Font");
    EXPECT_EQ(dialog.pointSize, 10);
    ASSERT_EQ(dialog.count, 1u);
    EXPECT_STREQ(dialog.items[0].className, "MSCTLS_TRACKBAR32");
    EXPECT_STREQ(dialog.items[0].text,
                 "a\xEF\xBF\xBD"
                 "b");
    EXPECT_EQ(dialog.items[0].id, 70000);
    EXPECT_EQ(dialog.items[0].style, 0x50010000u);
    EXPECT_EQ(dialog.items[0].exStyle, 0x200u);
    EXPECT_EQ(dialog.items[0].cy, 12);
}

TEST(ResReader, MalformedResourcesAreLeftOutAndTheRestKept)
{
    Bytes endless;  // a popup whose items never end
    Put16(&endless, 0);
    Put16(&endless, 0);
    Put16(&endless, 0x10);
    PutText(&endless, u"P");
    Put16(&endless, 0);
    Put16(&endless, 1);
    PutText(&endless, u"Item");
    Bytes deep;  // popups nested far deeper than any menu
    Put16(&deep, 0);
    Put16(&deep, 0);
    for (int k = 0; k < 40; k++) {
        Put16(&deep, 0x10);
        PutText(&deep, u"P");
    }
    Bytes accel;
    Put16(&accel, 0x89);  // FVIRTKEY | FCONTROL, and the last entry
    Put16(&accel, 'S');
    Put16(&accel, 40003);
    Put16(&accel, 0);
    Bytes group;  // an icon group naming an image the file does not hold
    Put16(&group, 0);
    Put16(&group, 1);
    Put16(&group, 1);
    for (int k = 0; k < 8; k++) {
        group.push_back(0);
    }
    Put32(&group, 40);
    Put16(&group, 99);
    Bytes file = NewFile();
    PutResource(&file, 4, 1, endless);
    PutResource(&file, 4, 2, deep);
    PutResource(&file, 9, 3, accel);
    PutResource(&file, 14, 4, group);

    rc::ResourceSet set;
    ASSERT_TRUE(rc::ReadResourceFile(file.data(), file.size(), &set));
    EXPECT_EQ(set.tables.menuCount, 0u);
    EXPECT_EQ(set.tables.blobCount, 0u);
    ASSERT_EQ(set.tables.acceleratorCount, 1u);
    ASSERT_EQ(set.tables.accelerators[0].count, 1u);
    EXPECT_EQ(set.tables.accelerators[0].entries[0].fVirt, 0x09);
    EXPECT_EQ(set.tables.accelerators[0].entries[0].cmd, 40003);

    // Not a resource file: no empty resource first, or a header past the end.
    Bytes noMarker;
    PutResource(&noMarker, 9, 3, accel);
    EXPECT_FALSE(rc::ReadResourceFile(noMarker.data(), noMarker.size(), &set));
    Bytes pastEnd = NewFile();
    Put32(&pastEnd, 0x7FFFFFFF);
    Put32(&pastEnd, 32);
    pastEnd.resize(pastEnd.size() + 24);
    EXPECT_FALSE(rc::ReadResourceFile(pastEnd.data(), pastEnd.size(), &set));
}

// Every shorter copy of the program's file is read without reading past its end (the
// sanitizer build checks that) and never yields more than the whole file does.
TEST(ResReader, EveryTruncationOfTheProgramsFileIsReadSafely)
{
    rc::ResourceBytes bytes = rc::ProgramResourceBytes();
    ASSERT_NE(bytes.data, nullptr);
    rc::ResourceSet whole;
    ASSERT_TRUE(rc::ReadResourceFile(bytes.data, bytes.size, &whole));
    for (size_t size = 0; size < bytes.size; size++) {
        Bytes copy(bytes.data, bytes.data + size);
        rc::ResourceSet part;
        if (rc::ReadResourceFile(copy.data(), copy.size(), &part)) {
            EXPECT_LE(part.tables.menuCount, whole.tables.menuCount);
            EXPECT_LE(part.tables.dialogCount, whole.tables.dialogCount);
            EXPECT_LE(part.tables.blobCount, whole.tables.blobCount);
        }
    }
}

}  // namespace
