#include "dsp/interpolators/LinearRandomStepInterpolator.h"

#include <gtest/gtest.h>

#include <memory>

TEST(LinearRandomStepInterpolator, DestroyingABorrowedRowLeavesItsArraysUntouched)
{
    static const double columns[] = {0.1, 0.5, 2.0};
    static const double values[] = {1.0, 1.5, 0.25};

    std::unique_ptr<BaseInterpolator> row =
        std::make_unique<LinearRandomStepInterpolator>(columns, values, 3, true);
    EXPECT_EQ(row->x, columns);
    EXPECT_EQ(row->y, values);
    EXPECT_EQ(row->count, 3);
    EXPECT_EQ(row->borrowed, 1);

    row.reset(); // deleting constant data would be caught by the sanitizer
    EXPECT_EQ(columns[2], 2.0);
    EXPECT_EQ(values[2], 0.25);
}

TEST(LinearRandomStepInterpolator, AnOwningRowDeletesItsArrays)
{
    auto* columns = new double[2]{0.0, 1.0};
    auto* values = new double[2]{3.0, 4.0};

    // Deleted through the shared virtual base; the leak checker reports arrays left behind.
    std::unique_ptr<BaseInterpolator> row =
        std::make_unique<LinearRandomStepInterpolator>(columns, values, 2, false);
    EXPECT_EQ(row->borrowed, 0);
    row.reset();
}
