#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 wrapper's way into a state load: the plug-in's copy of the wrapper (patched by
// cmake/juce-vst3-state.patch) calls this in place of setStateInformation and applies its own part
// of the state, the host-visible bypass, only when it returns true, that is when the processor took
// the block as a state of this program. On the thread the host loads on.
bool loadStateForWrapper (juce::AudioProcessor& processor, const void* data, int size);
