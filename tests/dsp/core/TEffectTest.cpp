/*
 * Checks the base class behaviour through a probe model whose log counts resets: which activity
 * changes reset the model, and what the operations answer by default.
 */
#include "dsp/support/ProbeModel.h"

#include <gtest/gtest.h>

using dsptest::ProbeLog;
using dsptest::ProbeModel;

TEST(TEffect, SwitchingOnResetsOnlyWhenTheModelWasOff)
{
    ProbeLog log;
    ProbeModel model(log);

    model.setActive(1);
    EXPECT_EQ(log.resets, 0) << "already active";

    model.setActive(0);
    EXPECT_EQ(log.resets, 0) << "switching off resets nothing";

    model.setActive(1);
    model.setActive(1);
    EXPECT_EQ(log.resets, 1);

    model.setActive(0);
    model.setActive(2); // a change, but not to exactly 1
    EXPECT_EQ(log.resets, 1);
}

TEST(TEffect, DefaultOperationsAnswerNeutrally)
{
    ProbeLog log;
    ProbeModel model(log);

    EXPECT_EQ(model.setParameter(0, false, 0.5f), -1.0f);
    EXPECT_EQ(model.setParameter(3, true, 7.0f), -1.0f);
    EXPECT_EQ(model.getMeter(0), 0.0f);
    EXPECT_EQ(model.query(3, 0, 1), 0.0f);
    EXPECT_EQ(model.getSpareValue(), 0.0f);

    // The buffer is filled with 9 beforehand, so a default that cleared or wrote the data would
    // show, even while reporting 0 items.
    float buffer[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(model.getDisplayData(0, buffer, 4), 0);
    EXPECT_EQ(buffer[0], 9.0f);
}
