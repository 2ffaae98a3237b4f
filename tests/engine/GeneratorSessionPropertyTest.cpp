/*
 * Drives whole seeded host sessions against the processor and checks the MIDI after every block.
 * Session seeds one juce::Random from the session seed and uses it to choose every perturbation
 * and block size. run alternates perturb and runAndCheckBlock, so the flags set by perturb
 * (incoming controller, panic, re-preparation) are checked against the very next block.
 * runAndCheckBlock carries `held` from block to block as a model of what a receiver hears, and
 * requires the processor's soundingNote to match it. The test runs the regression seeds plus seeds
 * 1 to 24, alternating wrapper types, and also requires a minimum total of note-ons so a silent
 * processor cannot pass.
 */
#include "tests/engine/GeneratorFixture.h"

#include <sstream>

using namespace generator_test;

// Whole host sessions, random but seeded: block sizes, sample rates, tempo, transport, loops and
// jumps, re-preparation, parameter changes, freeze, panic and learned controllers. After every
// block the MIDI that left the processor must be well-formed and leave no note hanging.
namespace
{
// A parameter id and the plain-value bounds that setRandomParameter draws uniformly between.
struct ParameterRange
{
    const char* id;
    float low, high;
};

// Free times and sweep durations stay short so that sessions keep moving.
const ParameterRange globalRanges[] = {
    { "intervalMode", 0, 2 },
    { "intervalSync", 3, 9 },
    { "intervalFree", 0.01f, 0.5f },
    { "lengthMode", 0, 2 },
    { "lengthSync", 0, 9 },
    { "lengthFree", 0.01f, 2.0f },
    { "morphPos", 0, 100 },
    { "autoSweep", 0, 1 },
    { "morphDurMode", 0, 1 },
    { "morphDurBars", 0, 6 },
    { "morphDurFree", 1, 60 },
    { "morphMode", 0, 2 },
    { "morphCurve", 0, 3 },
    { "transpose", -24, 24 },
    { "tempoSource", 0, 1 },
    { "internalTempo", 20, 300 },
};

// Suffixes combined with 'a' or 'b' to form scale parameter ids; the index also picks the value
// range in setRandomParameter's switch, so the order must not change.
const char* const scaleNames[] = { "Note", "Rest", "OctMin", "OctMax", "VelMin", "VelMax", "Root" };

class Session
{
public:
    // The processor's random is seeded with the same seed as the driver, so a reported seed
    // replays the same session exactly.
    Session (juce::int64 sessionSeed, juce::AudioProcessor::WrapperType type) :
        seed (sessionSeed), driver (sessionSeed), processor (makeProcessor (type))
    {
        processor->random.setSeed (seed);
        processor->internalOutputActive = false; // the generator alone
        processor->transportRunning = true;
        processor->setPlayHead (&head);
        // The buffer is allocated once with 4096 samples, and each block is a view over its start,
        // so nextBlockSize must never return more than 4096.
        buffer.setSize (2, 4096);
        midi.ensureSize (1 << 16);
        // prepare sets mustEndHeld, but held is still -1 here, so the first block carries no
        // obligation.
        prepare (48000.0);

        // Every other session starts dense: 1/128-bar steps at 300 BPM.
        if (driver.nextBool())
        {
            setPlainValue (*processor, "intervalSync", 9.0f);
            setPlainValue (*processor, "internalTempo", 300.0f);
            head.bpm = 300.0;
        }
    }

    ~Session() { processor->setPlayHead (nullptr); }

    // Runs the blocks; returns an empty string or the first broken rule with its block.
    std::string run (int numBlocks)
    {
        // block is a member so that a failure can report which block broke the rule.
        for (block = 0; block < numBlocks; ++block)
        {
            perturb();
            const auto failure = runAndCheckBlock();

            if (! failure.empty())
            {
                std::ostringstream out;
                out << "seed " << seed << ", block " << block << ": " << failure;
                return out.str();
            }
        }

        return {};
    }

    int noteOns = 0;

private:
    // True with probability p; chance (0) is never true.
    bool chance (double p) { return driver.nextDouble() < p; }

    void prepare (double rate)
    {
        sampleRate = rate;
        processor->setRateAndBufferSizeDetails (rate, 4096);
        processor->prepareToPlay (rate, 4096);
        mustEndHeld = true;
    }

    int nextBlockSize()
    {
        // 1% of blocks are empty, which exercises zero-length processing.
        if (chance (0.01))
            return 0;

        // nextInt (4097) yields 0 to 4096, the largest size the buffer can take.
        if (chance (0.05))
            return driver.nextInt (4097);

        // The usual case: 16 to 1024 samples.
        return 16 + driver.nextInt (1009);
    }

    void setRandomParameter()
    {
        // 60% of changes hit a per-scale parameter and 40% hit a global one.
        if (chance (0.6))
        {
            const auto letter = chance (0.5) ? 'a' : 'b';
            const auto which = driver.nextInt (7);
            const auto name = juce::String::charToString ((juce::juce_wchar) letter) + scaleNames[which];

            switch (which)
            {
                case 0:
                    // For example, "a", "Note" and a draw of 7 give "aNote7", set to 0 or 1.
                    setPlainValue (*processor, name + juce::String (driver.nextInt (12)), (float) driver.nextInt (2));
                    break;
                case 1: // rests last long: mostly off
                    setPlainValue (*processor, name + juce::String (driver.nextInt (6)), chance (0.15) ? 1.0f : 0.0f);
                    break;
                case 2:
                case 3:
                    // OctMin and OctMax are drawn independently from 0 to 8, so the minimum may
                    // end up above the maximum.
                    setPlainValue (*processor, name, (float) driver.nextInt (9));
                    break;
                case 6:
                    setPlainValue (*processor, name, (float) driver.nextInt (12));
                    break;
                default:
                    // Covers VelMin and VelMax (indices 4 and 5) with 0 to 127, including velocity
                    // 0.
                    setPlainValue (*processor, name, (float) driver.nextInt (128));
                    break;
            }

            return;
        }

        const auto& range = globalRanges[driver.nextInt ((int) std::size (globalRanges))];
        // For example, internalTempo with nextFloat 0.5 gives 20 + 0.5 × 280 = 160.
        setPlainValue (*processor, range.id, range.low + driver.nextFloat() * (range.high - range.low));
    }

    void perturb()
    {
        // Incoming MIDI is cleared first, so a generated controller reaches only one block.
        incoming.clear();
        panicThisBlock = false;

        // Re-prepares at a random rate between 22050 and 192000 Hz, which also arms the check on
        // held notes.
        if (chance (0.0015))
            prepare (22050.0 + driver.nextDouble() * (192000.0 - 22050.0));

        if (chance (0.01))
            head.bpm = 20.0 + driver.nextDouble() * 280.0;

        // Stops and freezes are short, so that most blocks generate.
        if (chance (head.isPlaying ? 0.002 : 0.05))
        {
            // The play head and transportRunning are flipped together so that both views of the
            // transport agree.
            head.isPlaying = ! head.isPlaying;
            processor->transportRunning = head.isPlaying;
        }

        if (chance (0.003))
            head.ppq = juce::jmax (0.0, *head.ppq - 0.5 - driver.nextDouble() * 32.0);

        if (chance (0.003))
            head.ppq = *head.ppq + 0.5 + driver.nextDouble() * 64.0;

        if (chance (0.03))
            setRandomParameter();

        const auto frozen = getPlainValue (*processor, "freeze") > 0.5f;

        // A frozen session unfreezes with 5% per block, and an unfrozen one freezes with 0.2%.
        if (chance (frozen ? 0.05 : 0.002))
            setPlainValue (*processor, "freeze", frozen ? 0.0f : 1.0f);

        if (chance (0.003))
        {
            // panicThisBlock mirrors the request so that runAndCheckBlock knows the held note must
            // end.
            processor->panicRequested = true;
            panicThisBlock = true;
        }

        if (chance (0.001))
            processor->ccLearnArmed = true;

        if (chance (0.002))
            processor->sweepSeekRequest = driver.nextFloat() * 100.0f;

        if (chance (0.001))
            processor->sweepResyncRequested = true;

        // Controller 0 to 3 on channels 1 to 16 with values 0 to 127; after ccLearnArmed, one of
        // these may become the learned controller.
        if (chance (0.02))
            incoming.addEvent (juce::MidiMessage::controllerEvent (1 + driver.nextInt (16), driver.nextInt (4), driver.nextInt (128)), 0);
    }

    std::string runAndCheckBlock()
    {
        const auto numSamples = nextBlockSize();
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
        midi.clear();
        // Incoming events are copied at their own offsets, here all 0.
        midi.addEvents (incoming, 0, -1, 0);

        // A note sounding before a panic or a re-preparation must end in this block.
        const auto heldBefore = held;
        // The obligation applies only when a note was already held before this block.
        const auto mustEnd = (mustEndHeld || panicThisBlock) && heldBefore >= 0;
        // Cleared so that a re-preparation obliges only the first block after it.
        mustEndHeld = false;
        auto ended = false;
        auto lastOffset = 0;

        processor->processBlock (view, midi);

        for (const auto metadata : midi)
        {
            const auto* data = metadata.data;
            const auto status = data[0] & 0xf0;

            if (metadata.numBytes != 3 || (data[0] & 0x0f) != 0)
                return "message not a three-byte channel 1 message";

            // Offsets must not decrease and must lie inside the block; for a zero-sample block,
            // jmax makes offset 0 the only one allowed.
            if (metadata.samplePosition < lastOffset || metadata.samplePosition >= juce::jmax (numSamples, 1))
                return "offset " + std::to_string (metadata.samplePosition) + " out of order or outside the block";

            lastOffset = metadata.samplePosition;

            if (status == 0x90)
            {
                if (data[1] > 127 || data[2] < 1 || data[2] > 127)
                    return "bad note-on";

                // At most one note may sound at a time, so a second note-on before a note-off
                // fails.
                if (held >= 0)
                    return "note-on while note " + std::to_string (held) + " is held";

                if (! processor->playing.load())
                    return "note-on in a stopped block";

                held = data[1];
                ++noteOns;
            }
            else if (status == 0x80)
            {
                // With nothing held, held is -1 and never equals a data byte, so a stray note-off
                // fails too.
                if (data[1] != held)
                    return "note-off of " + std::to_string (data[1]) + " while " + std::to_string (held) + " is held";

                // Counts only the ending of the note held before the block, not of one that
                // started within it.
                ended = ended || held == heldBefore;
                held = -1;
            }
            else if (status == 0xb0 && data[1] == 123 && data[2] == 0)
            {
                // All-notes-off (controller 123, value 0) ends the held note; extra ones with
                // nothing held are accepted.
                ended = ended || held == heldBefore;
                held = -1;
            }
            else
            {
                return "unexpected message";
            }
        }

        if (mustEnd && ! ended)
            return "note " + std::to_string (heldBefore) + " outlived a panic or a re-preparation";

        if (! processor->playing.load() && held >= 0)
            return "note " + std::to_string (held) + " still on in a stopped block";

        // The model and the processor must agree after every block.
        if (processor->soundingNote.load() != held)
            return "soundingNote " + std::to_string (processor->soundingNote.load()) + " but " + std::to_string (held) + " held";

        // Advances by beats = samples × bpm / 60 / rate; for example, 480 samples at 120 BPM and
        // 48000 Hz give 0.02 beats.
        if (head.isPlaying)
            *head.ppq += numSamples * *head.bpm / 60.0 / sampleRate;

        return {};
    }

    juce::int64 seed;
    juce::Random driver;
    std::unique_ptr<OrvoAudioProcessor> processor;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi, incoming;
    double sampleRate = 48000.0;
    int block = 0;
    int held = -1; // the note the receiver hears, -1 = none
    // mustEndHeld is set by prepare; panicThisBlock is set by perturb, and both are consumed by
    // runAndCheckBlock.
    bool mustEndHeld = false, panicThisBlock = false;
};
} // namespace

TEST (GeneratorSessions, EveryBlockIsWellFormedAndNoNoteHangs)
{
    // Seeds that once broke a rule stay here for good.
    const std::vector<juce::int64> regressionSeeds {};

    std::vector<juce::int64> seeds (regressionSeeds);

    // Seeds 1 to 24 follow any regression seeds.
    for (juce::int64 s = 1; s <= 24; ++s)
        seeds.push_back (s);

    int totalNoteOns = 0;

    for (const auto seed : seeds)
    {
        // Half the sessions run as the standalone application on its own transport.
        Session session (seed, seed % 2 == 0 ? vst3 : standalone);
        // Each session runs 10000 blocks and stops at its first failure.
        const auto failure = session.run (10000);
        EXPECT_EQ (failure, "");
        totalNoteOns += session.noteOns;
    }

    EXPECT_GT (totalNoteOns, 5000); // the sessions really generate
}
