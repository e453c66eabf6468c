// The program's resources as windres compiled them, read by the layer's resource file reader,
// against the tables of the layer's own resource compiler: every menu item with its flags,
// every accelerator, the dialog's controls with their styles, units and font, and every
// picture byte for byte and pixel for pixel as the loaders decode it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/rc/res_reader_internal.h"
#include "platform/user/cursor_internal.h"

namespace {

// Two sets of resource tables are put side by side: one parsed at run time from the bytes of a
// resource file, one handed out by ProgramTables. SetUp fills windres_ before each test, and New()
// and Old() then give both sides as the same type. Counts are asserted before the loops index both
// sides, since a shorter table would otherwise be read past its end. Each table size is also
// asserted against a literal, so two empty tables cannot pass as equal. Str turns a null string
// into an empty one, so null and empty text compare equal.
std::string Str(const char* s)
{
    return s != nullptr ? s : "";
}

class ResourceComparison : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp, and googletest then skips the test body, so no test
        // indexes tables that were not read.
        rc::ResourceBytes bytes = rc::ProgramResourceBytes();
        ASSERT_NE(bytes.data, nullptr);
        ASSERT_TRUE(rc::ReadResourceFile(bytes.data, bytes.size, &windres_));
    }

    const rc::Tables& Old() const { return rc::ProgramTables(); }
    const rc::Tables& New() const { return windres_.tables; }

    // New() returns a reference into this member, so the tables stay valid for as long as the
    // fixture object lives.
    rc::ResourceSet windres_;
};

TEST_F(ResourceComparison, MenusAreEqualItemByItem)
{
    ASSERT_EQ(New().menuCount, Old().menuCount);
    ASSERT_EQ(Old().menuCount, 2u);
    // Menus are paired by position, so both sides have to list them in the same order; the id
    // check reports a swap.
    for (size_t m = 0; m < Old().menuCount; m++) {
        const rc::Menu& o = Old().menus[m];
        const rc::Menu& n = New().menus[m];
        SCOPED_TRACE(o.id);
        EXPECT_EQ(n.id, o.id);
        ASSERT_EQ(n.count, o.count);
        for (size_t k = 0; k < o.count; k++) {
            SCOPED_TRACE(Str(o.items[k].text));
            EXPECT_EQ(n.items[k].depth, o.items[k].depth);
            EXPECT_EQ(n.items[k].popup, o.items[k].popup);
            EXPECT_EQ(n.items[k].separator, o.items[k].separator);
            EXPECT_EQ(n.items[k].flags, o.items[k].flags);
            EXPECT_EQ(n.items[k].id, o.items[k].id);
            EXPECT_EQ(Str(n.items[k].text), Str(o.items[k].text));
        }
    }
}

TEST_F(ResourceComparison, AcceleratorsAreEqual)
{
    ASSERT_EQ(New().acceleratorCount, Old().acceleratorCount);
    ASSERT_EQ(Old().acceleratorCount, 1u);
    const rc::AcceleratorTable& o = Old().accelerators[0];
    const rc::AcceleratorTable& n = New().accelerators[0];
    EXPECT_EQ(n.id, o.id);
    ASSERT_EQ(n.count, o.count);
    for (size_t k = 0; k < o.count; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(n.entries[k].fVirt, o.entries[k].fVirt);
        EXPECT_EQ(n.entries[k].key, o.entries[k].key);
        EXPECT_EQ(n.entries[k].cmd, o.entries[k].cmd);
    }
}

TEST_F(ResourceComparison, DialogsAreEqualControlByControl)
{
    ASSERT_EQ(New().dialogCount, Old().dialogCount);
    ASSERT_EQ(Old().dialogCount, 1u);
    const rc::Dialog& o = Old().dialogs[0];
    const rc::Dialog& n = New().dialogs[0];
    EXPECT_EQ(n.id, o.id);
    EXPECT_EQ(n.style, o.style);
    EXPECT_EQ(n.exStyle, o.exStyle);
    EXPECT_EQ(n.x, o.x);
    EXPECT_EQ(n.y, o.y);
    EXPECT_EQ(n.cx, o.cx);
    EXPECT_EQ(n.cy, o.cy);
    EXPECT_EQ(Str(n.caption), Str(o.caption));
    EXPECT_EQ(Str(n.fontName), Str(o.fontName));
    EXPECT_EQ(n.pointSize, o.pointSize);
    ASSERT_EQ(n.count, o.count);
    for (size_t k = 0; k < o.count; k++) {
        const rc::DialogItem& a = o.items[k];
        const rc::DialogItem& b = n.items[k];
        // The trace carries the class name and the id, so a differing field can be traced to its
        // control.
        SCOPED_TRACE(Str(a.className) + " " + std::to_string(a.id));
        EXPECT_EQ(Str(b.className), Str(a.className));
        EXPECT_EQ(Str(b.text), Str(a.text));
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.style, a.style);
        EXPECT_EQ(b.exStyle, a.exStyle);
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.cx, a.cx);
        EXPECT_EQ(b.cy, a.cy);
    }
}

TEST_F(ResourceComparison, PicturesAreEqualByteForByteAndPixelForPixel)
{
    ASSERT_EQ(New().blobCount, Old().blobCount);
    ASSERT_EQ(Old().blobCount, 48u);
    for (size_t k = 0; k < Old().blobCount; k++) {
        const rc::Blob& o = Old().blobs[k];
        SCOPED_TRACE(std::to_string(static_cast<int>(o.type)) + " " + std::to_string(o.id));
        // Pictures are paired by type and id and not by position, so the two tables may order them
        // differently. If two entries shared both, the last one would be compared.
        const rc::Blob* n = nullptr;
        for (size_t j = 0; j < New().blobCount; j++) {
            if (New().blobs[j].type == o.type && New().blobs[j].id == o.id) {
                n = &New().blobs[j];
            }
        }
        ASSERT_NE(n, nullptr);
        // Vectors built from pointer and size compare length as well as content, so a picture with
        // extra bytes at its end fails too.
        EXPECT_EQ(std::vector<unsigned char>(n->data, n->data + n->size),
                  std::vector<unsigned char>(o.data, o.data + o.size));
        if (o.type == rc::BlobType::Bitmap) {
            std::vector<uint32_t> po, pn;
            int wo = 0, ho = 0, wn = 0, hn = 0;
            // Decoding is asserted before the results are compared, because two failed decodes
            // could leave both sides at their initial values and so look equal.
            ASSERT_TRUE(gdi::DecodeBmp(o.data, o.size, &po, &wo, &ho));
            ASSERT_TRUE(gdi::DecodeBmp(n->data, n->size, &pn, &wn, &hn));
            EXPECT_EQ(wn, wo);
            EXPECT_EQ(hn, ho);
            EXPECT_EQ(pn, po);
        } else {
            // Both the size the loaders ask for and the other image of each file.
            for (int want : {16, 32, 48}) {
                user::CursorImage io, in;
                ASSERT_TRUE(user::DecodeIconFile(o.data, o.size, want, &io));
                ASSERT_TRUE(user::DecodeIconFile(n->data, n->size, want, &in));
                EXPECT_EQ(in.width, io.width);
                EXPECT_EQ(in.height, io.height);
                EXPECT_EQ(in.hotX, io.hotX);
                EXPECT_EQ(in.hotY, io.hotY);
                EXPECT_EQ(in.argb, io.argb);
            }
        }
    }
}

}  // namespace
