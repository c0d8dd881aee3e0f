/*
 * Checks stepping through slots grouped in banks, forward and backward, with and without wrapping.
 * A small table of texts stands for the banks; the traverser gets each bank's slot range from it,
 * and a separate predicate decides which slots may be landed on. Results are compared as
 * "bank/text", or "none" when the step fails.
 */
#include "product/editor/brox/RangeTraverser.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Banks of slots; an empty text is an empty slot. */
using Banks = std::vector<std::vector<const char*>>;

// The range callback keeps a reference to `banks`, so the table must outlive the returned
// traverser.
brox::RangeTraverser<int> makeTraverser(const Banks& banks, bool wraps)
{
    brox::RangeTraverser<int> traverser(
        [&banks](int& b) { return juce::Range<int>(0, (int)banks[(size_t)b].size()); },
        (int)banks.size());
    traverser.wrapsAround = wraps;
    return traverser;
}

// `slot` and `bank` are copies that advance() moves in place, so after a success they name the
// slot found.
juce::String step(const Banks& banks, bool wraps, bool forward, int bank, int slot)
{
    auto accept = [&banks](int& s, int& b) { return *banks[(size_t)b][(size_t)s] != 0; };
    if (!makeTraverser(banks, wraps).advance(forward, slot, bank, accept))
        return "none";
    return juce::String(bank) + "/" + banks[(size_t)bank][(size_t)slot];
}

TEST(RangeTraverserTest, StepsOverEmptySlotsAndBanksAndWraps)
{
    const Banks banks = {{"", "x", "y"}, {}, {"z"}};

    struct Case
    {
        bool wraps, forward;
        int bank, slot;
        const char* found;
    };
    // From 0/2 forward, bank 0 is used up and bank 1 has no slots, giving "2/z". A start outside
    // its bank's range, such as 0/3, finds nothing even when wrapping.
    const Case cases[] = {
        {true, true, 0, 2, "2/z"},  {true, true, 2, 0, "0/x"},  {true, false, 0, 1, "2/z"},
        {true, false, 2, 0, "0/y"}, {true, true, 0, 1, "0/y"},  {false, true, 2, 0, "none"},
        {false, false, 0, 1, "none"}, {true, true, 1, 0, "none"}, {true, true, 0, 3, "none"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(step(banks, c.wraps, c.forward, c.bank, c.slot), c.found)
            << c.bank << "/" << c.slot << (c.forward ? " forward" : " backward")
            << (c.wraps ? " wrapping" : "");
}

TEST(RangeTraverserTest, SingleEntryComesBackToItselfAndNoAcceptTakesEverything)
{
    const Banks single = {{"", "only", ""}, {}};
    EXPECT_EQ(step(single, true, true, 0, 1), "0/only");
    EXPECT_EQ(step(single, true, false, 0, 1), "0/only");
    EXPECT_EQ(step({{"", ""}}, true, true, 0, 0), "none");

    const Banks banks = {{"a", "b"}, {"c"}};
    auto traverser = makeTraverser(banks, false);
    int slot = 1, bank = 0;
    ASSERT_TRUE(traverser.advance(true, slot, bank, {}));
    EXPECT_EQ(bank, 1);
    EXPECT_EQ(slot, 0);
}
} // namespace
