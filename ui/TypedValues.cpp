#include "ui/TypedValues.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>
#include <string>

namespace ui
{
namespace
{
    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    bool isDecimalSeparator (juce::juce_wchar c) { return c == '.' || c == ','; }
} // namespace

std::optional<TypedNumber> findTypedNumber (const juce::String& text)
{
    // Indexed as UTF-32: a juce::String counts its way to a character, and pasted text may be long.
    const auto chars = text.toUTF32();
    const auto length = (int) chars.length();
    const auto at = [&] (int i)
    { return i < length ? chars[i] : 0; };
    const auto skipDigits = [&] (int i)
    {
        while (isDigit (at (i)))
            ++i;
        return i;
    };
    // The digits are ASCII, so they are copied as they stand.
    const auto digitsFrom = [&] (int begin, int end)
    {
        std::string digits;
        for (auto i = begin; i < end; ++i)
            digits += (char) chars[i];
        return digits;
    };

    auto start = 0;

    while (start < length && ! (isDigit (at (start)) || (isDecimalSeparator (at (start)) && isDigit (at (start + 1)))))
        ++start;

    if (start == length)
        return std::nullopt;

    // The framework's reader below is locale-independent; it gets plain ASCII with a point.
    std::string token;
    if (start > 0 && (at (start - 1) == '-' || at (start - 1) == '+'))
        token += (char) at (start - 1);

    auto i = skipDigits (start);
    token += digitsFrom (start, i);

    if (isDecimalSeparator (at (i)))
    {
        const auto fractionEnd = skipDigits (i + 1);
        token += "." + digitsFrom (i + 1, fractionEnd);
        i = fractionEnd;
    }

    // An exponent only when digits follow: "2e" and "5 e" are a number and a letter.
    if (at (i) == 'e' || at (i) == 'E')
    {
        auto j = i + 1;
        const auto negative = at (j) == '-';
        if (at (j) == '-' || at (j) == '+')
            ++j;

        if (isDigit (at (j)))
        {
            const auto end = skipDigits (j);
            auto digits = digitsFrom (j, end);
            digits.erase (0, juce::jmin (digits.find_first_not_of ('0'), digits.size() - 1));
            // The framework's reader overflows an int on a long exponent; any of more than four
            // digits is past every double either way.
            token += (negative ? "e-" : "e") + (digits.size() > 4 ? std::string ("9999") : digits);
            i = end;
        }
    }

    auto p = juce::CharPointer_ASCII (token.c_str());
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
