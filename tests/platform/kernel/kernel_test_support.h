// A scratch folder per test for the kernel tests, and the shared file and process helpers they use.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/processes.h"
#include "tests/support/scratch.h"

using support::GetFile;
using support::PutFile;
using support::RunAsOtherUser;

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Ok()) << "cannot make a scratch folder";
        folder_ = scratch_.Path();
    }

    std::string Path(const std::string& name) const { return scratch_.Path(name); }

    support::ScratchFolder scratch_{"zanso-kernel"};
    std::string folder_;
};
