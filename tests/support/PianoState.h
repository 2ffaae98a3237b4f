#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"

// A state of the processor's parameters as the product writes it after the Piano was chosen,
// without choosing it (which would start decoding the piano bank).
inline juce::MemoryBlock pianoStateBlock (OrvoAudioProcessor& processor)
{
    auto tree = processor.parameters.copyState();
    tree.setProperty ("stateVersion", 2, nullptr);
    tree.setProperty ("morphCC", -1, nullptr);
    tree.setProperty ("standaloneOutput", "piano", nullptr);
    tree.setProperty ("currentPreset", 0, nullptr);

    juce::MemoryBlock block;
    writeStateBlock (*tree.createXml(), block);
    return block;
}
