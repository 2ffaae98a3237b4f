#include "ui/TypedValues.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace ui
{
namespace
{
    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    bool isDecimalSeparator (juce::juce_wchar c) { return c == '.' || c == ','; }

    // Appends the digits from i on to token; returns the index after them.
    int takeDigits (const juce::String& text, int i, juce::String& token)
    {
        while (i < text.length() && isDigit (text[i]))
            token << juce::String::charToString (text[i++]);
        return i;
    }
} // namespace

std::optional<TypedNumber> findTypedNumber (const juce::String& text)
{
    const auto length = text.length();
    auto start = 0;

    while (start < length && ! (isDigit (text[start]) || (isDecimalSeparator (text[start]) && start + 1 < length && isDigit (text[start + 1]))))
        ++start;

    if (start == length)
        return std::nullopt;

    // The framework's reader below is locale-independent; it gets plain ASCII with a point.
    juce::String token;
    if (start > 0 && (text[start - 1] == '-' || text[start - 1] == '+'))
        token << juce::String::charToString (text[start - 1]);

    auto i = takeDigits (text, start, token);
    if (i < length && isDecimalSeparator (text[i]))
    {
        token << ".";
        i = takeDigits (text, i + 1, token);
    }

    // An exponent only when digits follow: "2e" and "5 e" are a number and a letter.
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        juce::String exponent ("e");
        if (j < length && (text[j] == '-' || text[j] == '+'))
            exponent << juce::String::charToString (text[j++]);

        if (j < length && isDigit (text[j]))
        {
            i = takeDigits (text, j, exponent);
            token << exponent;
        }
    }

    auto p = token.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (p);
    if (std::isnan (value))
        return std::nullopt;

    return TypedNumber { value, i };
}

std::optional<double> readTypedNumber (const juce::String& text)
{
    if (const auto number = findTypedNumber (text))
        return number->value;
    return std::nullopt;
}

std::optional<double> readTypedSeconds (const juce::String& text)
{
    const auto number = findTypedNumber (text);
    if (! number)
        return std::nullopt;

    const auto unit = text.substring (number->end).trimStart().toLowerCase().initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyz");

    if (unit == "ms" || unit.startsWith ("msec") || unit.startsWith ("milli"))
        return number->value / 1000.0;

    if (unit.startsWith ("m"))
        return number->value * 60.0;

    return number->value;
}

bool setTypedValue (juce::RangedAudioParameter& parameter, std::optional<double> plain)
{
    if (! plain)
        return false;

    const auto& range = parameter.getNormalisableRange();
    // Clamped while still a double: a huge number would turn infinite as a float.
    const auto inRange = (float) juce::jlimit ((double) range.start, (double) range.end, *plain);
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (inRange)));

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
    return true;
}

void setUpValueLabel (juce::Label& label, float fontHeight)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeBoldFont (fontHeight));
    label.getProperties().set ("fontSize", fontHeight);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::backgroundWhenEditingColourId, controlColour);
    label.setColour (juce::Label::textWhenEditingColourId, textColour);
    label.setColour (juce::Label::outlineWhenEditingColourId, ledColour);
    label.setEditable (false, true, false);
}
} // namespace ui
