// The layer's handle table: handles carry tag, slot and generation, and anything but a live
// handle of the asked-for tag is refused.
#include "platform/handles/handle_table_internal.h"

#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef HEAP_FROM_SANITIZER
// The sanitizers' run-time library has it whichever compiler built the test; not every
// compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include <memory>
#include <vector>

namespace {

using handles::Tag;

TEST(HandleTable, RefusesStaleForeignAndMadeUpHandles)
{
    // The table holds plain pointers and does not own the ints; Take hands the same pointer back.
    handles::Table<int> table;
    int a = 1, b = 2;
    const uintptr_t first = table.Add(Tag::Pen, &a);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(handles::TagOf(first), Tag::Pen);
    EXPECT_EQ(table.Get(first, Tag::Pen), &a);
    EXPECT_EQ(table.Find(first), &a);

    ASSERT_EQ(table.Take(first), &a);
    const uintptr_t second = table.Add(Tag::Brush, &b);  // takes the freed slot
    // MAX_SLOTS doubles as the mask for the slot bits, so equal masked values mean the slot was
    // reused.
    EXPECT_EQ(second & handles::MAX_SLOTS, first & handles::MAX_SLOTS);
    EXPECT_NE(second, first);

    // Built as uintptr_t so that the shift is not done in int.
    const uintptr_t tagBits = uintptr_t{0xFF} << handles::TAG_SHIFT;
    const uintptr_t refused[] = {
        first,                                                                                    // stale
        (second & ~tagBits) | (uintptr_t{static_cast<uint8_t>(Tag::Pen)} << handles::TAG_SHIFT),  // retagged
        second & ~tagBits,                                                                        // no tag
        second + 1,                               // a slot never handed out
        second & ~uintptr_t{handles::MAX_SLOTS},  // slot 0
        0,
        1,
        0xFFFF,
        ~uintptr_t{0},      // INVALID_HANDLE_VALUE, HWND_TOPMOST
        ~uintptr_t{0} - 1,  // HWND_NOTOPMOST
    };
    // Take is tried as well as the lookups, because a refused handle must not free the slot that
    // its bits point at.
    for (uintptr_t h : refused) {
        SCOPED_TRACE(h);
        EXPECT_EQ(table.Find(h), nullptr);
        EXPECT_EQ(table.Get(h, Tag::Brush), nullptr);
        EXPECT_EQ(table.Get(h, Tag::Pen), nullptr);
        EXPECT_EQ(table.Take(h), nullptr);
    }
    // A live handle asked for under another tag.
    EXPECT_EQ(table.Get(second, Tag::Pen), nullptr);
    // Still found after all those refused Takes, so none of them released it.
    EXPECT_EQ(table.Get(second, Tag::Brush), &b);
}

TEST(HandleTable, EveryHandleIsFarAboveResourceIdsAndColourIndices)
{
    handles::Table<int> table;
    // Sized up front: the table keeps the elements' addresses, which a growing vector would
    // invalidate.
    std::vector<int> values(600);
    std::vector<uintptr_t> made;
    for (int& v : values) {
        made.push_back(table.Add(Tag::Window, &v));
    }
    for (size_t i = 0; i < made.size(); i++) {
        // The tag starts at TAG_SHIFT, so a non-zero tag alone lifts a handle to this limit,
        // whatever its slot.
        EXPECT_GE(made[i], uintptr_t{1} << handles::TAG_SHIFT);
        EXPECT_EQ(table.Get(made[i], Tag::Window), &values[i]);
    }
}

TEST(HandleTable, ASlotReusedManyTimesNeverRevivesAnOldHandle)
{
    handles::Table<int> table;
    int v = 0;
    std::vector<uintptr_t> old;
    // Each handle is retired before the next Add, and the tag stays Dc, so only the generation can
    // tell old handles from new ones.
    for (int i = 0; i < 5000; i++) {
        const uintptr_t h = table.Add(Tag::Dc, &v);
        ASSERT_TRUE(table.Retire(h));
        old.push_back(h);
    }
    // Occupies a slot again before the old handles are tried; a lookup that compared slot and tag
    // alone could then return &v for one of them.
    const uintptr_t live = table.Add(Tag::Dc, &v);
    EXPECT_EQ(table.Get(live, Tag::Dc), &v);
    for (uintptr_t h : old) {
        ASSERT_EQ(table.Get(h, Tag::Dc), nullptr);
    }
}

// Bytes the heap has handed out and not taken back; the sanitizers' allocator keeps its own
// count, which the C library's does not see.
long long HeapInUse()
{
#ifdef HEAP_FROM_SANITIZER
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// A table grown to many slots and a long list of free ones gives all of it back when it goes,
// so tables made and dropped again (one per test, one per dialog) cost nothing in the end.
TEST(HandleTable, GivesItsMemoryBackWhenDestroyed)
{
    int v = 0;
    std::vector<uintptr_t> made(100000);
    const long long before = HeapInUse();
    {
        handles::Table<int> table;
        for (uintptr_t& h : made) {
            h = table.Add(Tag::Region, &v);
        }
        for (uintptr_t h : made) {
            ASSERT_TRUE(table.Retire(h));
        }
        ASSERT_GT(HeapInUse() - before, 1000000);
    }
    EXPECT_LT(HeapInUse() - before, 64 * 1024);
}

TEST(OwningTable, RemoveHandsTheObjectBackOnceAndForEachSeesTheLiveOnesInSlotOrder)
{
    handles::OwningTable<int, Tag::Menu> table;
    const uintptr_t a = table.Add(std::make_unique<int>(1));
    const uintptr_t b = table.Add(std::make_unique<int>(2));
    const uintptr_t c = table.Add(std::make_unique<int>(3));
    // Remove moves ownership to the caller, so the object outlives its entry and a second Remove
    // has nothing to give.
    std::unique_ptr<int> taken = table.Remove(b);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 2);
    EXPECT_EQ(table.Remove(b), nullptr);
    EXPECT_EQ(table.Get(b), nullptr);
    std::vector<int> seen;
    // Removing the middle entry leaves a gap that the walk must step over without changing the
    // order of the others.
    table.ForEach([&](uintptr_t, int* v) { seen.push_back(*v); });
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_EQ(table.Handles(), (std::vector<uintptr_t>{a, c}));
    // A table of another tag refuses these handles, though its slots line up.
    handles::OwningTable<int, Tag::Accelerators> other;
    other.Add(std::make_unique<int>(9));
    EXPECT_EQ(other.Get(a), nullptr);
}

}  // namespace
