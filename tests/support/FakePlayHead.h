#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host transport that a test drives: playing or not, tempo, beat position, or no position at all.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    bool isPlaying = true;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (isPlaying);

        if (bpm)
            info.setBpm (*bpm);

        if (ppq)
            info.setPpqPosition (*ppq);

        return info;
    }
};
