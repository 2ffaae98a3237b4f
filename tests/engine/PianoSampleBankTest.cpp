/*
 * Tests the embedded piano samples. It checks that resource lookup finds exactly the listed names,
 * that the decoded zones cover the expected notes and layers in the expected format, and that each
 * zone sounds at its note's pitch. It also checks that decoding happens once and is shared by
 * every caller: zones come from getPianoZones, and the tests call it from other threads and
 * processors and compare the results by address. The last two tests exercise OnceOnlyGuard on its
 * own: a retry after an exception, and a concurrent caller that blocks.
 */
#include "engine/PianoSampleBank.h"
#include "engine/OnceOnlyGuard.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

namespace
{
// Collects each zone's first-channel data pointer. Decoding a second time would replace the
// buffers, which shows up as changed addresses.
std::vector<const float*> audioPointers (const std::vector<SampleZone>& zones)
{
    std::vector<const float*> pointers;

    for (const auto& zone : zones)
        pointers.push_back (zone.audio.getReadPointer (0));

    return pointers;
}

// Linear search over the shared zones. It returns null when no zone has that note and layer.
const SampleZone* findZone (int note, bool hard)
{
    for (const auto& zone : getPianoZones())
        if (zone.note == note && zone.hard == hard)
            return &zone;

    return nullptr;
}

// Period in samples with the strongest normalised autocorrelation between the two lags.
double strongestPeriod (const SampleZone& zone, int minLag, int maxLag)
{
    const auto* x = zone.audio.getReadPointer (0);
    // The window is 0.4 s starting 0.1 s in, for example samples 4410 to 22049 at 44100 Hz.
    const auto start = (int) (0.1 * zone.sampleRate);
    const auto length = (int) (0.4 * zone.sampleRate);
    auto best = 0.0;
    auto bestLag = 0;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0, energy = 0.0;

        for (int i = start; i < start + length; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            energy += (double) x[i + lag] * x[i + lag];
        }

        // Lags with zero energy are skipped. If no lag scores above 0, the result stays 0.
        if (energy > 0.0 && sum / std::sqrt (energy) > best)
        {
            best = sum / std::sqrt (energy);
            bestLag = lag;
        }
    }

    return bestLag;
}
} // namespace

TEST (PianoSampleBank, FindsExactlyTheSampleNames)
{
    for (auto* name : pianoSampleNames)
    {
        // size starts at -1 so the test can see that the lookup writes it.
        int size = -1;
        const auto* data = static_cast<const char*> (findEmbeddedResource (name, size));
        ASSERT_NE (data, nullptr) << name;
        EXPECT_GT (size, 0) << name;
        EXPECT_EQ (juce::String (data, 4), "OggS") << name;
    }

    // Matching is exact. A different separator, different case, an unlisted name, an empty name
    // and null must all miss, and every miss must set size to 0.
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {
        { "p060_soft_ogg", true },
        { "p059_hard_ogg", true },
        { "p060_hard_ogg", false }, // 45 and 60 exist only soft
        { "p059_soft_ogg", false }, // the B notes only hard
        { "p060_soft.ogg", false },
        { "P060_SOFT_OGG", false },
        { "logo_png", false },
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        int size = -1;
        const auto* data = findEmbeddedResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found) << (c.name != nullptr ? c.name : "null");
        EXPECT_EQ (size > 0, c.found);
        EXPECT_TRUE (c.found || size == 0);
    }
}

TEST (PianoSampleBank, HoldsBothLayersAsMono44100NoLongerThanEightSeconds)
{
    const auto& zones = getPianoZones();
    ASSERT_EQ (zones.size(), 66u);

    std::vector<int> expectedNotes;
    auto hardCount = 0;

    // Rebuilds the expected layout for notes 21 to 108. Every third note from 21 has a soft zone,
    // and a hard one too except 45 and 60; every B (note % 12 == 11) also has a hard zone. That
    // gives 30 soft and 28 + 8 hard zones, which makes 66 zones with 36 hard. For example, 59 is
    // off the grid but a B, so it has one hard zone.
    for (int note = 21; note <= 108; ++note)
    {
        const auto onGrid = (note - 21) % 3 == 0;
        const auto hard = (onGrid && note != 45 && note != 60) || note % 12 == 11;
        // Appends the note once per zone it should have. The bank's zones must therefore run in
        // ascending note order, with a note repeated when it has both layers.
        expectedNotes.insert (expectedNotes.end(), (size_t) ((hard ? 1 : 0) + (onGrid ? 1 : 0)), note);

        EXPECT_EQ (findZone (note, true) != nullptr, hard) << note;
        EXPECT_EQ (findZone (note, false) != nullptr, onGrid) << note;
        hardCount += hard ? 1 : 0;
    }

    std::vector<int> notes;

    for (const auto& zone : zones)
    {
        notes.push_back (zone.note);
        EXPECT_EQ (zone.audio.getNumChannels(), 1);
        EXPECT_EQ (zone.sampleRate, 44100.0);
        // Each zone must last more than a quarter second and at most eight seconds, and peak above
        // 0.01, so no silent zone passes.
        EXPECT_GT (zone.audio.getNumSamples(), 44100 / 4);
        EXPECT_LE (zone.audio.getNumSamples(), 8 * 44100);
        EXPECT_GT (zone.audio.getMagnitude (0, 0, zone.audio.getNumSamples()), 0.01f) << zone.note;
        // The fade-out leaves no click at the cut.
        EXPECT_LT (std::abs (zone.audio.getSample (0, zone.audio.getNumSamples() - 1)), 0.01f) << zone.note;
    }

    EXPECT_EQ (notes, expectedNotes);
    EXPECT_EQ (hardCount, 36);
    EXPECT_EQ (std::count_if (zones.begin(), zones.end(), [] (const SampleZone& z)
                              { return z.hard; }),
               36);
}

TEST (PianoSampleBank, RecordingsSoundAtTheirNotesPitch)
{
    // The B notes are derived from the C above; a wrong resampling shows as a wrong period.
    for (auto [note, hard] : { std::pair { 59, true }, std::pair { 60, false }, std::pair { 69, true }, std::pair { 71, true } })
    {
        const auto* zone = findZone (note, hard);
        ASSERT_NE (zone, nullptr) << note;
        // The expected period is the sample rate over the equal-tempered frequency; note 69 at
        // 44100 Hz gives 44100 / 440, about 100.2 samples. The search spans 0.8 to 1.25 times
        // that, which keeps the octave neighbours at 0.5 and 2 outside it. A 1.5% error is
        // allowed.
        const auto expected = zone->sampleRate / (440.0 * std::pow (2.0, (note - 69) / 12.0));
        const auto period = strongestPeriod (*zone, (int) (expected * 0.8), (int) (expected * 1.25));
        EXPECT_NEAR (period, expected, expected * 0.015) << note;
    }
}

TEST (PianoSampleBank, IsDecodedOnceAndSharedByEveryCaller)
{
    const auto& first = getPianoZones();
    const auto pointers = audioPointers (first);

    // A second thread asking for the zones must get the same object back.
    auto fromOtherThread = std::async (std::launch::async, []
                                       { return &getPianoZones(); });
    EXPECT_EQ (fromOtherThread.get(), &first);

    // Two processors of different wrapper types both switch to the piano output. a switches twice
    // so repeated selection is covered too.
    auto a = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto b = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    a->setOutput ("piano");
    b->setOutput ("piano");
    a->setOutput ("piano");
    EXPECT_EQ (a->soundId.load(), 4);
    EXPECT_TRUE (b->internalOutputActive.load());

    // A second decoding would have replaced every buffer.
    EXPECT_EQ (&getPianoZones(), &first);
    EXPECT_EQ (audioPointers (getPianoZones()), pointers);
}

TEST (OnceOnlyGuard, RunsOnceAndAgainAfterAFailure)
{
    OnceOnlyGuard guard;
    auto runs = 0;

    // A job that throws leaves the guard not done, so the next run executes the job again. After a
    // run succeeds, later runs are skipped, which gives two runs in total.
    EXPECT_THROW (guard.run ([&]
                             {
                                 ++runs;
                                 throw std::runtime_error ("decoding failed"); }),
                  std::runtime_error);
    EXPECT_FALSE (guard.isDone());

    guard.run ([&]
               { ++runs; });
    guard.run ([&]
               { ++runs; });
    EXPECT_EQ (runs, 2);
    EXPECT_TRUE (guard.isDone());
}

TEST (OnceOnlyGuard, ACallerDuringTheJobWaitsForItAndDoesNotRunIt)
{
    OnceOnlyGuard guard;
    std::promise<void> started, release;
    std::atomic<int> runs { 0 };

    std::thread first ([&]
                       { guard.run ([&]
                                    {
                                        ++runs;
                                        started.set_value();
                                        release.get_future().wait(); }); });

    // The second caller starts only once the first job is inside the guard.
    started.get_future().wait();
    auto second = std::async (std::launch::async, [&]
                              { guard.run ([&]
                                           { ++runs; }); });

    // 100 ms without returning shows the second caller is blocked while the first job runs. After
    // the release it must return without running its own job, which leaves one run.
    EXPECT_EQ (second.wait_for (std::chrono::milliseconds (100)), std::future_status::timeout);
    release.set_value();
    second.get();
    first.join();
    EXPECT_EQ (runs.load(), 1);
}
