#include "engine/HostParameterRefresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Two parameters, as a host sees them; nothing else.
struct TwoParameterProcessor : juce::AudioProcessor
{
    TwoParameterProcessor()
    {
        addParameter (first = new juce::AudioParameterFloat ({ "first", 1 }, "First", 0.0f, 1.0f, 0.5f));
        addParameter (second = new juce::AudioParameterFloat ({ "second", 1 }, "Second", 0.0f, 1.0f, 0.5f));
    }

    const juce::String getName() const override { return "two"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioParameterFloat* first = nullptr;
    juce::AudioParameterFloat* second = nullptr;
};

// What the refresh tells, as the wrapper passes it on to a host.
struct ToldValues : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++heard; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> heard { 0 };
};

constexpr float toldValue = 0.2f, restoredValue = 0.8f;

// A refresh on a clock the test moves, whose values (first 0.2, second 0.5) the host heard once
// the first block had been processed.
struct ToldRefresh
{
    ToldRefresh()
    {
        processor.first->setValueNotifyingHost (toldValue);
        processor.addListener (&told);
        block();
        refresh.requestOnce();

        for (int i = 0; i < 100 && told.heard.load() < 2; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    ~ToldRefresh() { processor.removeListener (&told); }

    void block()
    {
        refresh.blockStarted();
        refresh.blockFinished();
    }

    // A restore as the processor's setStateInformation makes it, on the calling thread.
    void restore (float value)
    {
        refresh.restoreStarting();
        processor.first->setValueNotifyingHost (value);
        refresh.restoreFinished();
    }

    // An edit from the host: not in a block, not in a gesture, not the plug-in's own.
    void hostWrites (float value) { processor.first->setValueNotifyingHost (value); }

    float value() const { return processor.first->get(); }

    std::atomic<juce::uint32> now { 1000 };
    TwoParameterProcessor processor;
    ToldValues told;
    HostParameterRefresh refresh { processor, [this]
                                   { return now.load(); } };
};
} // namespace

// After a restore that follows the tell within moments, a value from the host equal to the one
// told is the host's late echo; nothing else is refused, and nothing at all once those moments are
// over, however long the host processes no blocks.
TEST (HostParameterRefresh, RefusesOnlyTheEchoOfTheToldValueInTheMomentsAfterAnEarlyRestore)
{
    struct Case
    {
        const char* name;
        std::function<void (ToldRefresh&)> after;
        float expected;
    };

    const std::vector<Case> cases {
        { "the host's echo at once", [] (ToldRefresh&) {}, restoredValue },
        { "the echo after 7 blocks and 1.9 s", [] (ToldRefresh& r)
          {
              for (int i = 0; i < 7; ++i)
                  r.block();
              r.now += 1900;
          },
          restoredValue },
        { "the echo 4.9 s later without blocks", [] (ToldRefresh& r)
          { r.now += 4900; },
          restoredValue },
        { "the host's value 5 s later without blocks", [] (ToldRefresh& r)
          { r.now += 5000; },
          toldValue },
        { "the host's value 10 s later without blocks", [] (ToldRefresh& r)
          { r.now += 10000; },
          toldValue },
        { "the host's value 41 s later without blocks", [] (ToldRefresh& r)
          { r.now += 41000; },
          toldValue },
        { "the host's value once it caught up: 8 blocks and 2 s", [] (ToldRefresh& r)
          {
              for (int i = 0; i < 8; ++i)
                  r.block();
              r.now += 2000;
          },
          toldValue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToldRefresh r;
        ASSERT_EQ (r.told.heard.load(), 2);

        r.restore (restoredValue);
        c.after (r);
        r.hostWrites (toldValue);
        EXPECT_FLOAT_EQ (r.value(), c.expected);
    }
}

TEST (HostParameterRefresh, TakesEveryOtherEditRightAfterARestore)
{
    struct Case
    {
        const char* name;
        std::function<void (ToldRefresh&)> edit;
        float expected;
    };

    const std::vector<Case> cases {
        { "the told value picked in the window (a gesture)", [] (ToldRefresh& r)
          {
              juce::ParameterAttachment attachment (*r.processor.first, [] (float) {});
              attachment.setValueAsCompleteGesture (toldValue);
          },
          toldValue },
        { "the told value written by the plug-in without a gesture (a preset)", [] (ToldRefresh& r)
          { r.refresh.runOwnEdits ([&]
                                   { r.processor.first->setValueNotifyingHost (toldValue); }); },
          toldValue },
        { "the told value written in a block (the learned controller)", [] (ToldRefresh& r)
          {
              r.refresh.blockStarted();
              r.processor.first->setValueNotifyingHost (toldValue);
              r.refresh.blockFinished();
          },
          toldValue },
        { "another value from the host", [] (ToldRefresh& r)
          { r.hostWrites (0.4f); },
          0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToldRefresh r;
        r.restore (restoredValue);
        c.edit (r);
        EXPECT_FLOAT_EQ (r.value(), c.expected);
    }
}

// A host may hand the edit back to the processor and again to the controller; a restore that came
// too late to be the echo's (a host preset, A/B compare, undo) arms nothing.
TEST (HostParameterRefresh, EchoesTwiceOverAndLaterRestores)
{
    {
        SCOPED_TRACE ("the echo twice");
        ToldRefresh r;
        r.restore (restoredValue);
        r.hostWrites (toldValue);
        r.block();
        r.hostWrites (toldValue);
        EXPECT_FLOAT_EQ (r.value(), restoredValue);
    }

    for (const auto delayMs : { 5000u, 60000u })
    {
        SCOPED_TRACE ("a first restore " + juce::String (delayMs) + " ms after the tell");
        ToldRefresh r;
        r.now += delayMs;
        r.restore (restoredValue);
        r.hostWrites (toldValue);
        EXPECT_FLOAT_EQ (r.value(), toldValue);
    }

    {
        SCOPED_TRACE ("a second restore 8 s after an early one");
        ToldRefresh r;
        r.restore (restoredValue);
        r.now += 8000;
        r.restore (0.6f);
        r.hostWrites (toldValue);
        EXPECT_FLOAT_EQ (r.value(), toldValue);
    }
}

// The host's echo reaches the processor from another thread while the restore runs, after or
// before the restore's own write of that parameter.
TEST (HostParameterRefresh, AnEchoDuringTheRestoreIsUndoneWhenItEnds)
{
    for (const auto echoFirst : { false, true })
    {
        SCOPED_TRACE (echoFirst ? "echo before the restore's write" : "echo after the restore's write");
        ToldRefresh r;
        const auto echo = [&]
        { std::thread ([&]
                       { r.hostWrites (toldValue); })
              .join(); };

        r.refresh.restoreStarting();

        if (echoFirst)
            echo();

        r.processor.first->setValueNotifyingHost (restoredValue);

        if (! echoFirst)
            echo();

        r.refresh.restoreFinished();
        EXPECT_FLOAT_EQ (r.value(), restoredValue);

        // The host hears the restored value with the next block.
        const auto heardBefore = r.told.heard.load();
        r.block();
        EXPECT_EQ (r.told.heard.load() - heardBefore, echoFirst ? 0 : 1);
    }
}
