#pragma once

/** The five gliding controls of the boost-and-cut equaliser's program section, normalised 0..1. */
struct BoostCutProgram
{
    float highBoost = 0.1f;
    float highAtten = 0.25f;
    float lowBoost = 0.7f;
    float bandwidth = 0.6f;
    float lowAtten = 0.25f;
};

/** The boost-and-cut equaliser's controls as its filters and stages use them: switch positions
    as plain values, boosts and program controls normalised, levels linear. A plain record; each
    thread that designs filters keeps its own copy. */
struct BoostCutSettings
{
    bool midOn = true;
    float peak1Freq = 1.0f, peak1Boost = 0.5f;
    float dipFreq = 1.0f, dipBoost = 0.5f;
    float peak2Freq = 1.0f, peak2Boost = 0.5f;

    bool programOn = true;
    float highKcs = 2.0f, attenSel = 1.0f, lowCps = 2.0f;
    BoostCutProgram program; ///< where the glides are going

    bool cutsOn = true;
    float lowCut = 1.0f, highCut = 1.0f; ///< 0..10 along the corner tables

    float inLevel = 1.0f, outLevel = 1.0f, midLevel = 1.0f, programLevel = 1.0f;
    float clipLevel = 1.0f;
    bool clipperOn = false;
    float calibration = 1.0f;
    bool oversampling = false;
};
