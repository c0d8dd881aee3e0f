/*
 * Checks the store of changed control values, which keeps the latest value for each row until a
 * reader collects it. Tables too large for one word are read through a visitor in row order, small
 * ones as a bit mask, and either way collecting clears the marks.
 */
#include "dsp/models/common/PendingControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(PendingControls, TablesBeyondOneWordVisitChangedRowsInOrderOnce)
{
    PendingControls<78> controls;
    controls.store(77, 1.5f);
    controls.store(3, 2.0f);
    controls.store(40, 3.0f);
    controls.store(3, 4.0f); // the later value wins

    std::vector<std::pair<int, float>> seen;
    controls.forEachChanged([&](int row, float value) { seen.emplace_back(row, value); });
    EXPECT_EQ(seen, (std::vector<std::pair<int, float>>{{3, 4.0f}, {40, 3.0f}, {77, 1.5f}}));

    seen.clear();
    controls.forEachChanged([&](int row, float value) { seen.emplace_back(row, value); });
    EXPECT_TRUE(seen.empty());

    controls.markAllChanged();
    controls.forEachChanged([&](int row, float) { seen.emplace_back(row, 0.0f); });
    // Marking needs no new values: rows 0 to 77 are visited again.
    ASSERT_EQ(seen.size(), 78u);
    EXPECT_EQ(seen.back().first, 77);
}

TEST(PendingControls, OneWordTablesTakeTheirChangesAsBits)
{
    PendingControls<12> controls;
    controls.store(11, 1.0f);
    controls.store(0, 2.0f);
    // Bit n stands for row n, so rows 11 and 0 give 2048 + 1 = 2049.
    EXPECT_EQ(controls.takeChanged(), (1u << 11) | 1u);
    EXPECT_EQ(controls.takeChanged(), 0u);
    controls.markAllChanged();
    EXPECT_EQ(controls.takeChanged(), (1u << 12) - 1u);
}
} // namespace
