/*
 * Supplies default behaviour for the operations a model may leave out, and keeps the on/off state
 * whose change to 1 triggers a reset.
 */
#include "dsp/core/TEffect.h"

void TEffect::prepare(int, int, float) {}

int TEffect::getInfo(EffectInfo&) noexcept
{
    return 0;
}

float TEffect::setParameter(int, bool, float) noexcept
{
    return -1.0f;
}

int TEffect::getDisplayData(int, float*, int) noexcept
{
    return 0;
}

void TEffect::setBpm(float) noexcept {}

void TEffect::process(SampleBlock* outputs, const SampleBlock* inputs, int) noexcept
{
    process(outputs, inputs);
}

float TEffect::getMeter(int) noexcept
{
    return 0.0f;
}

float TEffect::query(int, int, int) noexcept
{
    return 0.0f;
}

void TEffect::setActive(int newActive) noexcept
{
    // active starts at 1, so a first setActive(1) ends here without a reset.
    if (newActive == active)
        return;

    active = newActive;

    // active is already updated, so a reset override that reads it sees the new state.
    if (active == 1)
        reset();
}

void TEffect::setSpareSetting1(int value) noexcept
{
    spareSetting1 = value;
}

float TEffect::getSpareValue() noexcept
{
    return 0.0f;
}

void TEffect::decayForSilence(int) noexcept {}

void TEffect::setSpareSetting2(int value) noexcept
{
    spareSetting2 = value;
}
