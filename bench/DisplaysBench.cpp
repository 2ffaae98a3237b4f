#include "bench/PaintLoop.h"
#include "engine/OrvoAudioProcessor.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/OutputPanel.h"
#include "ui/Palette.h"
#include "ui/PianoKeyboard.h"

#include <benchmark/benchmark.h>

// The engine displays as the editor repaints them every 66 ms, at their size in a 920 x 738
// window (keyboard 421 x 98, output panel 251 x 262), with a note sounding and a full history.

namespace
{
// A standalone processor whose scale A plays C major, E of scale A sounding, 64 history entries.
std::unique_ptr<OrvoAudioProcessor> makeBusyProcessor (int litPitchClass)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    for (int i = 0; i < 12; ++i)
    {
        auto* note = processor->parameters.getParameter ("aNote" + juce::String (i));
        note->setValueNotifyingHost (juce::MidiMessage::isMidiNoteBlack (i) ? 0.0f : 1.0f);
    }

    processor->lastNote = 60 + litPitchClass;
    processor->soundingNote = 60 + litPitchClass;
    processor->lastNoteScale = 0;
    processor->lastPitchClass = litPitchClass;
    processor->lastVelocity = 100;
    processor->playing = true;
    processor->currentBeat = 9.5;
    processor->outputPeak = 0.4f;

    for (int k = 0; k < 64; ++k)
        processor->noteHistory[(size_t) k] = k % 7 == 3 ? 512 + k % 6 : 48 + (k * 5) % 36 + 256 * (k % 2) + 1024 * (30 + k);
    processor->noteHistoryCount = 64;
    return processor;
}

void paintKeyboard (benchmark::State& state, int litPitchClass, bool cached)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::getHardwareLookAndFeel());
    auto processor = makeBusyProcessor (litPitchClass);
    ui::PianoKeyboard keyboard (*processor, 'a', 0, ui::accentColourA);
    keyboard.setBounds (0, 0, 421, 98);

    bench::paintRepeatedly (state, keyboard.getWidth(), keyboard.getHeight(), [&keyboard, cached] (juce::Graphics& g)
                            {
                         if (cached)
                             keyboard.paint (g);
                         else
                             keyboard.paintWithoutCache (g); });
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}
} // namespace

// A white key (E) sounding: halo, the key's glow and the black keys' shadow from the cache.
static void displaysKeyboardWhiteKeyLit (benchmark::State& state)
{
    paintKeyboard (state, 4, true);
}

// The same picture with every layer blurred afresh, as a paint without the cache would draw it.
static void displaysKeyboardWhiteKeyLitUncached (benchmark::State& state)
{
    paintKeyboard (state, 4, false);
}

// A black key (C#, switched off) sounding: its glow over the white keys, the key drawn twice.
static void displaysKeyboardBlackKeyLit (benchmark::State& state)
{
    paintKeyboard (state, 1, true);
}

static void displaysKeyboardBlackKeyLitUncached (benchmark::State& state)
{
    paintKeyboard (state, 1, false);
}

// The whole output panel with its chooser and knobs: meter, screen, strip and 64 history entries.
static void displaysOutputPanel (benchmark::State& state)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::getHardwareLookAndFeel());
    auto processor = makeBusyProcessor (4);
    ui::OutputPanel panel (*processor, []
                           { return juce::Array<juce::MidiDeviceInfo>(); });
    panel.setBounds (0, 0, 251, 262);

    bench::paintRepeatedly (state, panel.getWidth(), panel.getHeight(), [&panel] (juce::Graphics& g)
                            { panel.paintEntireComponent (g, true); });
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

BENCHMARK (displaysKeyboardWhiteKeyLit)->Unit (benchmark::kMicrosecond);
BENCHMARK (displaysKeyboardWhiteKeyLitUncached)->Unit (benchmark::kMicrosecond);
BENCHMARK (displaysKeyboardBlackKeyLit)->Unit (benchmark::kMicrosecond);
BENCHMARK (displaysKeyboardBlackKeyLitUncached)->Unit (benchmark::kMicrosecond);
BENCHMARK (displaysOutputPanel)->Unit (benchmark::kMicrosecond);
