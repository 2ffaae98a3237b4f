#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What a receiver still holds after taking these messages in order, each on its channel ("1:60"
// for a key, "1:sustain", "1:sostenuto", "1:soft" for a pedal, "1:bend" for a bend off centre). The
// receiver is a strict one: only a release closes, All Notes Off and Reset All Controllers do not, and
// a message with a broken data byte is ignored.
juce::StringArray leftOpenAtReceiver (const std::vector<juce::MidiMessage>& wire);
