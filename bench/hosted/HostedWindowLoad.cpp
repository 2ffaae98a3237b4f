#include "tests/support/FakePlayHead.h"
#include "tests/support/HostWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

// The message thread's share of one core while a host automates the plug-in with its window open:
// the built VST3 bundle in JUCE's VST3 hosting, 48 kHz in 128-sample blocks on an audio thread that
// keeps real time, the host setting values before every block (375 times a second) and its
// transport playing. Needs an X display (run it under tests/host/with-display.sh). Prints, per
// case, the processor time of the host's message thread, which runs the plug-in's window, and of
// every other thread but the audio thread.
//
// Usage: orvo_hosted_window_load [seconds per case, default 10] [case name ...]

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
namespace juce
{
// The framework's own step of its message loop on these systems (it has no header): runs the
// next event, waiting for one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// Processor time of one thread of this process, in seconds, from /proc.
double threadSeconds (pid_t tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    // The fields after the name, which ends at the last ')': utime and stime are the 12th and 13th.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    if (fields.size() < 13)
        return 0.0;

    return (double) (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
}

std::map<pid_t, double> allThreadSeconds()
{
    std::map<pid_t, double> result;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto tid = (pid_t) entry.getFile().getFileName().getIntValue();
        result[tid] = threadSeconds (tid);
    }
    return result;
}

// What the host does before one block: t is the block's time in seconds.
using Automation = std::function<void (juce::Array<juce::AudioProcessorParameter*>&, double t, juce::Random&)>;

struct Case
{
    const char* name;
    bool windowOpen;
    Automation automate;
};

juce::AudioProcessorParameter* byName (juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::String& name)
{
    for (auto* p : parameters)
        if (p->getName (100) == name)
            return p;

    std::cerr << "no parameter named " << name << "\n";
    std::exit (1);
}

// The parameters a host offers to automate: the plug-in's own. JUCE's VST3 wrapper adds a bypass
// and, for a plug-in that takes MIDI, 2080 hidden ones standing for MIDI controllers, which hosts
// do not automate (setting them would feed the plug-in 2080 controller messages a block).
juce::Array<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : instance.getParameters())
        if (p->isAutomatable() && p != instance.getBypassParameter())
            result.add (p);

    return result;
}

double sine (double t, double periodSeconds, double phase)
{
    return 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * (t / periodSeconds + phase));
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "none", true, [] (auto&, double, auto&) {} },
        { "morph-sine", true, [] (auto& ps, double t, auto&)
          { byName (ps, "Morph Position")->setValue ((float) sine (t, 4.0, 0.0)); } },
        { "six-knobs-sine", true, [] (auto& ps, double t, auto&)
          {
              const char* names[] = { "A: Velocity Min", "A: Velocity Max", "Interval (Free)", "Length (Free)", "Transpose", "Synth Volume" };
              for (int i = 0; i < 6; ++i)
                  byName (ps, names[i])->setValue ((float) sine (t, 3.0 + i * 0.5, i / 6.0));
          } },
        { "scale-a-keys-random", true, [] (auto& ps, double, auto& random)
          {
              for (int i = 1; i <= 12; ++i)
                  byName (ps, "A: Note " + juce::String (i))->setValue (random.nextBool() ? 1.0f : 0.0f);
          } },
        { "all-64-random", true, [] (auto& ps, double, auto& random)
          {
              for (auto* p : ps)
                  p->setValue (random.nextFloat());
          } },
        { "all-64-random-window-closed", false, [] (auto& ps, double, auto& random)
          {
              for (auto* p : ps)
                  p->setValue (random.nextFloat());
          } },
    };
    return list;
}

// As a host's message loop runs: asleep until the next event. (runDispatchLoopUntil polls, and
// sleeps a millisecond between polls, which costs this thread a thousand wake-ups a second of its
// own.)
void runMessages (int milliseconds)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    bool done = false;
    juce::Timer::callAfterDelay (milliseconds, [&done]
                                 { done = true; });
    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
#else
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
#endif
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const auto seconds = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 10;
    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ORVO_VST3_BUNDLE);
    if (found.size() != 1)
    {
        std::cerr << "the bundle was not found: " << ORVO_VST3_BUNDLE << "\n";
        return 1;
    }

    const auto messageThread = (pid_t) syscall (SYS_gettid);
    std::cout << "case, message thread (% of one core), other threads but audio (%), load average\n";

    for (const auto& c : cases())
    {
        if (! wanted.isEmpty() && ! wanted.contains (c.name))
            continue;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
        if (instance == nullptr)
        {
            std::cerr << error << "\n";
            return 1;
        }

        if (const auto n = automatableParameters (*instance).size(); n != 64)
        {
            std::cerr << "the host offers " << n << " parameters to automate, not 64\n";
            return 1;
        }

        FakePlayHead playHead;
        instance->setPlayHead (&playHead);
        instance->prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<HostWindow> window;
        if (c.windowOpen)
        {
            editor.reset (instance->createEditorIfNeeded());
            window = std::make_unique<HostWindow> (editor.get());
        }

        std::atomic<bool> running { true };
        std::atomic<pid_t> audioThread { 0 };
        std::thread audio ([&]
                           {
            audioThread = (pid_t) syscall (SYS_gettid);
            auto parameters = automatableParameters (*instance);
            juce::Random random (26);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration<double> (blockSize / sampleRate);
            auto next = std::chrono::steady_clock::now();
            for (long block = 0; running; ++block)
            {
                const auto t = (double) block * blockSize / sampleRate;
                c.automate (parameters, t, random);
                buffer.clear();
                midi.clear();
                instance->processBlock (buffer, midi);
                *playHead.ppq += blockSize * 120.0 / 60.0 / sampleRate;
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            } });

        runMessages (2000);

        const auto before = allThreadSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runMessages (seconds * 1000);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const auto after = allThreadSeconds();

        double message = 0.0, others = 0.0;
        for (const auto& [tid, s] : after)
        {
            const auto used = s - (before.count (tid) != 0 ? before.at (tid) : 0.0);
            if (tid == messageThread)
                message += used;
            else if (tid != audioThread.load())
                others += used;
        }

        running = false;
        audio.join();

        double load[3] {};
        getloadavg (load, 3);
        std::cout << c.name << ", " << juce::String (100.0 * message / elapsed, 1) << ", "
                  << juce::String (100.0 * others / elapsed, 1) << ", " << juce::String (load[0], 2) << std::endl;

        // JUCE 7's XEmbed host posts callbacks that must not outlive the view: let them run first.
        runMessages (300);
        editor.reset();
        window.reset();
        runMessages (100);
        instance->releaseResources();
        instance.reset();
        runMessages (100);
    }

    return 0;
}
