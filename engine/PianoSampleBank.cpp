#include "engine/PianoSampleBank.h"

#include "engine/OnceOnlyGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

// Every embedded recording, in table order. The bytes come from the generated PianoSampleData
// source (see resources/CMakeLists.txt).
// clang-format off
#define ORVO_PIANO_SAMPLES(X) \
    X (p021_hard_ogg) X (p021_soft_ogg) X (p023_hard_ogg) X (p024_hard_ogg) X (p024_soft_ogg) X (p027_hard_ogg) \
    X (p027_soft_ogg) X (p030_hard_ogg) X (p030_soft_ogg) X (p033_hard_ogg) X (p033_soft_ogg) X (p035_hard_ogg) \
    X (p036_hard_ogg) X (p036_soft_ogg) X (p039_hard_ogg) X (p039_soft_ogg) X (p042_hard_ogg) X (p042_soft_ogg) \
    X (p045_soft_ogg) X (p047_hard_ogg) X (p048_hard_ogg) X (p048_soft_ogg) X (p051_hard_ogg) X (p051_soft_ogg) \
    X (p054_hard_ogg) X (p054_soft_ogg) X (p057_hard_ogg) X (p057_soft_ogg) X (p059_hard_ogg) X (p060_soft_ogg) \
    X (p063_hard_ogg) X (p063_soft_ogg) X (p066_hard_ogg) X (p066_soft_ogg) X (p069_hard_ogg) X (p069_soft_ogg) \
    X (p071_hard_ogg) X (p072_hard_ogg) X (p072_soft_ogg) X (p075_hard_ogg) X (p075_soft_ogg) X (p078_hard_ogg) \
    X (p078_soft_ogg) X (p081_hard_ogg) X (p081_soft_ogg) X (p083_hard_ogg) X (p084_hard_ogg) X (p084_soft_ogg) \
    X (p087_hard_ogg) X (p087_soft_ogg) X (p090_hard_ogg) X (p090_soft_ogg) X (p093_hard_ogg) X (p093_soft_ogg) \
    X (p095_hard_ogg) X (p096_hard_ogg) X (p096_soft_ogg) X (p099_hard_ogg) X (p099_soft_ogg) X (p102_hard_ogg) \
    X (p102_soft_ogg) X (p105_hard_ogg) X (p105_soft_ogg) X (p107_hard_ogg) X (p108_hard_ogg) X (p108_soft_ogg)
// clang-format on

namespace PianoSampleData
{
#define ORVO_DECLARE_SAMPLE(name)      \
    extern const unsigned char name[]; \
    extern const int name##Size;
ORVO_PIANO_SAMPLES (ORVO_DECLARE_SAMPLE)
#undef ORVO_DECLARE_SAMPLE
} // namespace PianoSampleData

#define ORVO_SAMPLE_NAME(name) #name,
const char* const pianoSampleNames[66] = { ORVO_PIANO_SAMPLES (ORVO_SAMPLE_NAME) };
#undef ORVO_SAMPLE_NAME

namespace
{
constexpr std::uint32_t hashResourceName (const char* name)
{
    std::uint32_t h = 0;

    for (; *name != 0; ++name)
        h = 31u * h + static_cast<std::uint32_t> (static_cast<std::int8_t> (*name));

    return h;
}

std::vector<SampleZone>& pianoZones()
{
    static std::vector<SampleZone> zones;
    return zones;
}

OnceOnlyGuard& bankGuard()
{
    static OnceOnlyGuard guard;
    return guard;
}

// Decodes one embedded sample into zone; false when it is missing, misnamed or undecodable.
bool decodeSample (const char* name, juce::OggVorbisAudioFormat& format, SampleZone& zone)
{
    int size = 0;
    const auto* data = findEmbeddedResource (name, size);
    const auto note = juce::String (name).retainCharacters ("0123456789").getIntValue();

    if (data == nullptr || size <= 0 || note < 1 || note > 127)
        return false;

    // The stream reads the embedded bytes in place; the reader owns it, or deletes it on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr || reader->lengthInSamples < 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const auto length = (int) reader->lengthInSamples;
    zone.note = note;
    zone.hard = ! juce::String (name).containsIgnoreCase ("soft");
    zone.sampleRate = reader->sampleRate;
    zone.audio.setSize (1, length);
    reader->read (&zone.audio, 0, length, 0, true, false);
    return true;
}
} // namespace

const void* findEmbeddedResource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    // The hash alone decides; the name is not compared again.
    switch (hashResourceName (name))
    {
#define ORVO_SAMPLE_CASE(sample)              \
    case hashResourceName (#sample):          \
        size = PianoSampleData::sample##Size; \
        return PianoSampleData::sample;
        ORVO_PIANO_SAMPLES (ORVO_SAMPLE_CASE)
#undef ORVO_SAMPLE_CASE
        default:
            break;
    }

    return nullptr;
}

std::vector<SampleZone> decodePianoSamples()
{
    constexpr auto numNames = std::size (pianoSampleNames);
    std::vector<SampleZone> zones (numNames);
    std::vector<char> decoded (numNames, 0);
    std::atomic<size_t> nextIndex { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;

    auto work = [&]
    {
        try
        {
            juce::OggVorbisAudioFormat format;

            for (auto i = nextIndex++; i < numNames; i = nextIndex++)
                decoded[i] = decodeSample (pianoSampleNames[i], format, zones[i]) ? 1 : 0;
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> lock (failureMutex);

            if (failure == nullptr)
                failure = std::current_exception();

            nextIndex = numNames;
        }
    };

    // The bank is needed at once (a piano note may be waiting), so the decoding is spread over
    // the cores; a helper that cannot be started leaves its share to the others.
    const auto numHelpers = std::min (std::max (std::thread::hardware_concurrency(), 1u), 8u) - 1;
    std::vector<std::thread> helpers;

    try
    {
        for (unsigned i = 0; i < numHelpers; ++i)
            helpers.emplace_back (work);
    }
    catch (const std::system_error&)
    {
    }

    work();

    for (auto& helper : helpers)
        helper.join();

    if (failure != nullptr)
        std::rethrow_exception (failure);

    std::vector<SampleZone> bank;
    bank.reserve (numNames);

    for (size_t i = 0; i < numNames; ++i)
        if (decoded[i] != 0)
            bank.push_back (std::move (zones[i]));

    std::stable_sort (bank.begin(), bank.end(), [] (const SampleZone& a, const SampleZone& b)
                      { return a.note < b.note; });
    return bank;
}

void loadPianoSamples()
{
    // Replaced as a whole, so a decoding that is retried after an exception cannot leave zones
    // twice in the bank.
    pianoZones() = decodePianoSamples();
}

const std::vector<SampleZone>& getPianoZones()
{
    auto& zones = pianoZones();
    bankGuard().run (loadPianoSamples);
    return zones;
}

bool isPianoBankLoaded()
{
    return bankGuard().isDone();
}
