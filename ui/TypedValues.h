#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace ui
{
// The first number in text that a user typed into a value field, and where it ends.
struct TypedNumber
{
    double value = 0.0;
    // Index of the first character after the number (its unit, if any, follows).
    int end = 0;
};

// Reads the first number of typed text: digits with an optional sign right before them, a decimal
// point or comma ("1,5" is 1.5) and an exponent ("1e3" is 1000). Nothing without a digit is a
// number, so "nan", "inf" and empty text give none. Too large to hold comes back infinite, never
// NaN; the caller clamps.
std::optional<TypedNumber> findTypedNumber (const juce::String& text);

// The value of that first number, or nothing.
std::optional<double> readTypedNumber (const juce::String& text);

// Seconds from typed text: a number followed by "ms" (or "msec", "millisecond...") is in
// milliseconds, by a word starting with "m" ("m", "min", "minutes") in minutes, otherwise in
// seconds ("0.25 s", "0.25", "2 sec").
std::optional<double> readTypedSeconds (const juce::String& text);

// Sets parameter to a typed plain value as one complete host gesture, snapped to its range: any
// number, however large, lands on the nearer end. Without a number nothing changes and no gesture
// is sent; returns whether a value was set.
bool setTypedValue (juce::RangedAudioParameter& parameter, std::optional<double> plain);

// The look of an editable value under a knob: text of the given height, bold, centred; edited by
// double-click, committed when the field loses focus. The look-and-feel keeps this font.
void setUpValueLabel (juce::Label& label, float fontHeight);
} // namespace ui
