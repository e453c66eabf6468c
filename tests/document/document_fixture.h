// Puts every piece of document state back to how the program starts, for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "document/map_file.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "kernel_internal.h"
#include "tests/support/scratch.h"

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(MapGrid, 0, sizeof(MapGrid));
        memset(SelectionMask, 0, sizeof(SelectionMask));
        memset(ClipGrid, 0, sizeof(ClipGrid));
        memset(ClipMask, 0, sizeof(ClipMask));
        MapWidth = 16;
        MapHeight = 16;
        CurrentPath[0] = '\0';
        InitUndoJournal();
        KernelFailWritesAfter(-1);
        KernelFailReadsAfter(-1);
    }
    void TearDown() override
    {
        KernelFailWritesAfter(-1);
        KernelFailReadsAfter(-1);
    }

    static ChipNumber& Cell(int column, int row) { return MapGrid[row * MAP_MAX_SIDE + column]; }

    // Makes one recorded change that is sure to differ from the cell's value.
    static void Change(int column, int row)
    {
        ChipNumber value = static_cast<ChipNumber>(Cell(column, row) % 44 + 1);
        ASSERT_TRUE(SetCell(column, row, value, false));
    }
};

// Document state as the program starts, and a scratch folder of its own for the files a test
// loads and saves; the folder goes with the test.
class DocumentFileTest : public DocumentTest {
protected:
    explicit DocumentFileTest(const char* prefix) : scratch_(prefix) {}

    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(scratch_.Ok()) << "cannot make a scratch folder";
        folder_ = scratch_.Path();
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    void Use(const std::string& path) { snprintf(CurrentPath, sizeof(CurrentPath), "%s", path.c_str()); }

    support::ScratchFolder scratch_;
    std::string folder_;
};
