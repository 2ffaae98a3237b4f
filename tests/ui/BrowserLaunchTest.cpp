/*
 * Tests the Linux browser launch with shell scripts placed first on PATH. Each script records its
 * arguments and exits with a chosen status. openInBrowser must pass a hostile address as one
 * argument, run none of its shell syntax, return before the browser finishes, and leave no
 * unreaped children. startFirstThatOpens must try its programs in order and stop at the first that
 * exits 0. It must return false when none opens.
 */
#include "ui/BrowserLaunch.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <cstdlib>
#include <unistd.h>

namespace
{
// A folder of stand-in browsers first on PATH for one test; each writes its arguments, NUL after
// each, to its own file, once a file named "go" exists when it is told to wait.
class FakeBrowsers
{
public:
    // The old PATH is saved before it is changed, so the destructor can restore it.
    FakeBrowsers() :
        savedPath (std::getenv ("PATH"))
    {
        folder.createDirectory();
        setenv ("PATH", (folder.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    ~FakeBrowsers()
    {
        setenv ("PATH", savedPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    void add (const juce::String& name, int exitStatus, bool waitForGo = false)
    {
        const auto script = folder.getChildFile (name);
        // The wait checks for the go file up to 200 times at 0.05 s, about 10 s in all, and then
        // goes on regardless.
        const auto wait = waitForGo ? "i=0; while [ ! -e " + go().getFullPathName().quoted ('\'') + " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n" : juce::String();
        // The arguments are written to a .part file and then moved into place, so argumentsOf
        // never reads a half-written file.
        script.replaceWithText ("#!/bin/sh\n" + wait + "printf '%s\\0' \"$@\" > " + output (name).getFullPathName().quoted ('\'') + ".part && mv "
                                    + output (name).getFullPathName().quoted ('\'') + ".part " + output (name).getFullPathName().quoted ('\'') + "\nexit " + juce::String (exitStatus) + "\n",
                                false,
                                false,
                                "\n");
        script.setExecutePermission (true);
    }

    juce::File output (const juce::String& name) const { return folder.getChildFile (name + ".args"); }
    juce::File go() const { return folder.getChildFile ("go"); }
    juce::File marker() const { return folder.getChildFile ("ran"); }

    // The arguments a stand-in was given, once it has written them.
    std::optional<juce::StringArray> argumentsOf (const juce::String& name) const
    {
        // Polls every 10 ms for up to 10000 ms. It returns nothing if the file never appears.
        for (const auto end = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < end;)
        {
            juce::MemoryBlock data;

            if (output (name).loadFileAsData (data))
            {
                juce::StringArray arguments;
                const auto* text = static_cast<const char*> (data.getData());

                // Each argument ends at a NUL byte, and printf writes one after every argument.
                for (size_t start = 0, i = 0; i < data.getSize(); ++i)
                    if (text[i] == 0)
                    {
                        arguments.add (juce::String::fromUTF8 (text + start, (int) (i - start)));
                        start = i + 1;
                    }

                return arguments;
            }

            juce::Thread::sleep (10);
        }

        return std::nullopt;
    }

private:
    const juce::String savedPath;
    // createTempFile names a path that the constructor then creates as a folder.
    const juce::File folder { juce::File::createTempFile ("browsers") };
};

// Children of this process that have ended and are still waiting to be reaped.
int zombieChildren()
{
    int count = 0;

    // Directories without a readable stat file yield an empty text. Their field count is too
    // small, so they are skipped.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // Only the text after the last closing parenthesis is split, because the command name
        // before it may itself contain spaces or parentheses.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");

        if (fields.size() > 2 && fields[1] == "Z" && fields[2].getIntValue() == (int) getpid())
            ++count;
    }

    return count;
}

TEST (BrowserLaunch, TheAddressIsOneArgumentAndNothingInItRuns)
{
    FakeBrowsers browsers;
    browsers.add ("xdg-open", 0, true);
    const auto marker = browsers.marker().getFullPathName();
    // The address holds command substitution, backticks, quote breaks, semicolons, an escaped
    // space and ||. If any of these reached a shell, the marker file would be created.
    const auto hostile = "https://orvo-audio.example/download/$(touch " + marker + ")`touch " + marker + "`\";touch " + marker + ";\"' x\\ y||touch " + marker;

    EXPECT_TRUE (ui::openInBrowser (hostile));

    // Back before the browser has done anything: nothing waits for it.
    EXPECT_FALSE (browsers.output ("xdg-open").exists());
    browsers.go().create();

    EXPECT_EQ (browsers.argumentsOf ("xdg-open"), juce::StringArray (hostile));
    EXPECT_FALSE (browsers.marker().exists());
    // After the browser exits, its process must have been reaped.
    EXPECT_EQ (zombieChildren(), 0);
}

TEST (BrowserLaunch, TriesTheProgramsInTurnUntilOneOpensTheAddress)
{
    FakeBrowsers browsers;
    browsers.add ("refusing", 3);
    browsers.add ("opening", 0);
    browsers.add ("never-reached", 0);
    const juce::String address ("https://orvo-audio.example/apps/scale-vantor#troubleshooting");

    // not-installed is absent from PATH and refusing exits 3, so both are passed over. opening
    // exits 0, so never-reached is never started.
    EXPECT_TRUE (ui::startFirstThatOpens ({ "not-installed", "refusing", "opening", "never-reached" }, address));

    EXPECT_EQ (browsers.argumentsOf ("opening"), juce::StringArray (address));
    EXPECT_EQ (browsers.argumentsOf ("refusing"), juce::StringArray (address));
    EXPECT_FALSE (browsers.output ("never-reached").exists());
    EXPECT_EQ (zombieChildren(), 0);

    // Neither program can be found, so nothing opens and the result is false.
    EXPECT_FALSE (ui::startFirstThatOpens ({ "not-installed", "/nowhere/browser" }, address));
}
} // namespace
#endif
