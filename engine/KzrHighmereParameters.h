#pragma once

#include "framework/ParamManager.h"

/**
    The product's fifteen parameters and its preset slots: the positions in the parameter list and
    the builder of the ParamManager that the product processor hands to the processor base.

    KzrHighmereAudioProcessor takes both names from here (KzrHighmereAudioProcessor::ParamIndex,
    KzrHighmereAudioProcessor::createParamManager).
*/
struct KzrHighmereParameters
{
    /** Positions of the product parameters in the ParamManager list. */
    enum ParamIndex : int
    {
        freq = 0,
        bypass = 1,
        bypassAll = 2,
        analyserIn = 3,
        analyserOut = 4,
        slope = 5,
        mix = 6,
        dynamic = 7,
        sub = 8,
        even = 9,
        odd = 10,
        phase = 11,
        fixedLatency = 12,
        filterEnergyFactor = 13,
        analyzerSmoothing = 14,
        numParameters = 15
    };

    static constexpr int numFactoryPresets = 9;
    static constexpr int numUserPresetSlots = 30;

    /** Default snap points of the cutoff and of the slope ("percent points|dB/oct points"); the
        settings file's "snap" section may replace them. */
    static constexpr const char* defaultFreqSnapPoints = "5,6,7,8,9,10,11,12,14,16,18,20,22,25,28,31.5,35,40,45,50";
    static constexpr const char* defaultSlopeSnapPoints = ":0:100:10|3,3.7,4.5,6,9,12,15,18,24,30,36,48";

    /** Builds the fifteen parameters, the 39 preset slots (9 factory presets from the embedded
        "presets.xml", 30 user slots) and makes the "Default" preset live. The caller owns the list. */
    static ParamManager* createParamManager();

    /** The same from a factory-preset XML text of the caller's (a text that does not parse leaves
        every slot at the constructor defaults). */
    static ParamManager* createParamManager (const juce::String& factoryPresetXml);
};
