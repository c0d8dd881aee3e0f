#pragma once

struct ParameterDescriptor;

/** What a model reports about itself through TEffect::getInfo. */
struct EffectInfo
{
    const ParameterDescriptor* parameters = nullptr; ///< the model's static parameter table
    int numParameters = 0;                           ///< rows of that table
    int kind = 0;           ///< 6 for most models, 1 for chains and sub-models; informative only
    bool usesTempo = false; ///< true for the models that follow the host tempo
    int latencySamples = 0; ///< the model's own processing delay in samples
    int tailSamples = 0;    ///< preset by the caller; a model may add to it; informative only
};
