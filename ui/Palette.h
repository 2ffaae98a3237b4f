#pragma once

#include <juce_graphics/juce_graphics.h>

// The named colours of the interface kit and the editor. Constants, read on the message thread.
namespace ui
{
inline const juce::Colour controlColour { 0xff22222f };
inline const juce::Colour playColour { 0xff22c55e };
inline const juce::Colour accentColourB { 0xff06b6d4 };
inline const juce::Colour panelColour { 0xff12121a };
inline const juce::Colour alertColour { 0xffef4444 };
inline const juce::Colour accentColourA { 0xff7c3aed };
inline const juce::Colour ledColour { 0xff10b981 };
inline const juce::Colour morphColour { 0xfff59e0b };
inline const juce::Colour textColour { 0xffe8e8f0 };
inline const juce::Colour dimTextColour { 0xff8888a0 };
} // namespace ui
