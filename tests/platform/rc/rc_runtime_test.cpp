// The resource lookups of a program that links no compiled resources.
#include <gtest/gtest.h>

#include "platform/rc/res_reader_internal.h"

namespace {

TEST(RcRuntime, WithoutResourcesEveryLookupFails)
{
    EXPECT_EQ(rc::ProgramResourceBytes().data, nullptr);
    EXPECT_EQ(rc::ProgramTables().menuCount, 0u);
    EXPECT_EQ(rc::FindMenu(101), nullptr);
    EXPECT_EQ(rc::FindAccelerators(104), nullptr);
    EXPECT_EQ(rc::FindDialog(103), nullptr);
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Bitmap, 106), nullptr);
}

}  // namespace
