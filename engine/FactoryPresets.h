#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <vector>

// One factory preset. A plain record; its texts are string literals.
struct FactoryPreset
{
    const char* category;
    const char* name;
    int32_t noteMaskA, noteMaskB;
    int32_t restMaskA, restMaskB;
    int32_t octMinA, octMaxA, octMinB, octMaxB;
    int32_t velMinA, velMaxA, velMinB, velMaxB;
    int32_t intervalMode, intervalSync;
    int32_t lengthMode, lengthSync;
    int32_t autoSweep;
    int32_t morphDurMode, morphDurBars;
    float morphDurFree;
    int32_t morphMode, morphCurve;
    int32_t rootA, rootB;
    float intervalFree, lengthFree;
};

int32_t noteMaskOf (std::initializer_list<int> indices);

// The ten presets, built on the first call from any thread; the same table on every later call.
const std::vector<FactoryPreset>& getFactoryPresets();

// Writes the preset into all 64 parameters (one setValueNotifyingHost each, no gesture); the
// parameters a preset does not name go back to their defaults.
void applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset);

// Snaps a plain value to the parameter's range and writes it without a gesture; false when the
// tree has no such parameter.
bool writePlainParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& identifier, float plainValue);
