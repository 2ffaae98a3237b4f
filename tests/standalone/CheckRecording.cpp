// Checks a recording of the standalone program's output (a WAV file from jack_rec): it must not be
// silent, and no sample may reach full scale, which a soft-clipped output never does; an overflow
// or a NaN turned into PCM lands there. Usage: orvo_check_recording FILE.wav

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: orvo_check_recording FILE.wav\n");
        return 2;
    }

    const juce::File file { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
    {
        std::fprintf (stderr, "orvo_check_recording: %s is not a readable recording\n", argv[1]);
        return 1;
    }

    const auto channels = (int) reader->numChannels;
    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (channels, length);
    reader->read (&audio, 0, length, 0, true, true);

    // One step below full scale at 16 bits, so any depth qualifies.
    constexpr float fullScale = 1.0f - 1.0f / 32768.0f;
    auto peak = 0.0f;
    auto squares = 0.0;
    auto bad = 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto x = audio.getSample (ch, i);

            if (! std::isfinite (x) || std::abs (x) >= fullScale)
                ++bad;
            else
                peak = std::max (peak, std::abs (x));

            squares += (double) x * (double) x;
        }
    }

    const auto rms = std::sqrt (squares / ((double) channels * length));
    std::printf ("%s: %d channels, %.2f s, peak %.4f, rms %.5f, %d samples at full scale or not finite\n",
                 argv[1],
                 channels,
                 length / reader->sampleRate,
                 (double) peak,
                 rms,
                 bad);

    if (bad > 0)
        return 1;

    if (peak < 1.0e-3f || rms < 1.0e-4)
    {
        std::fprintf (stderr, "orvo_check_recording: %s is silent\n", argv[1]);
        return 1;
    }

    return 0;
}
