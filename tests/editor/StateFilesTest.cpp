/*
 * Tests writeStateFile and readStateFile, which move a processor's getStateInformation bytes to
 * and from a file. A save must match getStateInformation byte for byte, and a load must restore
 * parameters, output key and preset index. A failed save must leave the target and the folder
 * unchanged. On Linux each load runs on a detached thread with a deadline, so a reader that blocks
 * on a pipe or device aborts the run instead of hanging it. A refused load must leave the
 * destination's parameters and preset index untouched.
 */
#include "editor/StateFiles.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#if JUCE_LINUX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
class StateFiles : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    // A file of the given size that holds a valid state at its start; sparse, so that no large
    // file is ever written.
    juce::File stateFileOfSize (OrvoAudioProcessor& source, const juce::String& name, juce::int64 size) const
    {
        // The real state comes first, so the file starts with a readable state whatever size it is
        // padded to.
        juce::MemoryBlock state;
        source.getStateInformation (state);
        auto target = file (name);
        target.replaceWithData (state.getData(), state.getSize());

        // The stream reopens the file that replaceWithData just wrote. Seeking to size - 1 and
        // writing one byte gives the requested length, with the gap left as a hole on filesystems
        // with sparse files: 3 << 29 bytes is 1.5 GiB with only the state and one byte written.
        juce::FileOutputStream out (target);
        out.setPosition (size - 1);
        out.writeByte (0);
        return target;
    }

    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (StateFiles, SavedStateLoadsBackWithItsOutputAndPreset)
{
    OrvoAudioProcessor source;
    source.setOutput ("synth:bells");
    source.parameters.getParameter ("morphPos")->setValueNotifyingHost (0.37f);
    source.currentPresetIndex = 6;

    const auto target = file ("saved.state");
    // Existing content at the target, so the test shows that the save replaces it rather than
    // keeping or extending it.
    target.replaceWithText ("old content");
    ASSERT_TRUE (writeStateFile (source, target));

    juce::MemoryBlock expected, written;
    source.getStateInformation (expected);
    target.loadFileAsData (written);
    // Byte equality with a fresh getStateInformation: the file holds the state blob and nothing
    // else.
    EXPECT_EQ (written, expected);

    OrvoAudioProcessor loaded;
    ASSERT_TRUE (readStateFile (loaded, target));
    // An empty list of differing names means every parameter came back with the value the source
    // had.
    EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (loaded)), juce::StringArray());
    EXPECT_EQ (loaded.getOutputKey(), "synth:bells");
    EXPECT_EQ (loaded.currentPresetIndex.load(), 6);
}

TEST_F (StateFiles, FailedSaveLeavesTheTargetAsItWas)
{
    OrvoAudioProcessor processor;
    const auto existing = file ("existing.state");
    existing.replaceWithText ("old content");

    // Three targets that cannot be written: a path under a missing folder, an existing directory,
    // and a File with no path.
    EXPECT_FALSE (writeStateFile (processor, file ("no such folder").getChildFile ("x.state")));
    EXPECT_FALSE (writeStateFile (processor, folder.getFile()));
    EXPECT_FALSE (writeStateFile (processor, juce::File()));
    EXPECT_EQ (existing.loadFileAsString(), "old content");
    // Only existing.state remains, so a failed save leaves no temporary file behind.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

#if JUCE_LINUX
// A pipe would block the message thread in open, a device never end, and a file of 1.5 GiB was
// read whole: none of them is opened further than a look at what it is.
TEST_F (StateFiles, LoadRefusesPipesDevicesFoldersAndFilesOverTheBound)
{
    OrvoAudioProcessor source;
    source.setOutput ("synth:organ");
    source.currentPresetIndex = 3;

    const auto fifo = file ("pipe.state");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Each target paired with whether its load succeeds. Only the file of exactly
    // maxStateFileBytes loads, so the bound is inclusive; one byte more is refused.
    const struct
    {
        juce::File target;
        bool loads;
    } cases[] = {
        { fifo, false },
        { juce::File ("/dev/zero"), false },
        { folder.getFile(), false },
        { file ("missing.state"), false },
        { stateFileOfSize (source, "huge.state", (juce::int64) 3 << 29), false },
        { stateFileOfSize (source, "over.state", maxStateFileBytes + 1), false },
        { stateFileOfSize (source, "at-the-bound.state", maxStateFileBytes), true },
    };

    for (const auto& c : cases)
    {
        OrvoAudioProcessor destination;
        // The source uses 3 and this is -1, so a refused load that still changed the index would
        // show.
        destination.currentPresetIndex = -1;
        const auto before = snapshotParameters (destination);

        std::promise<bool> result;
        auto done = result.get_future();
        // Detached, with the target captured by value: a blocked reader is never joined, and the
        // test ends through abort instead.
        std::thread ([&destination, &result, target = c.target]
                     { result.set_value (readStateFile (destination, target)); })
            .detach();

        // One 10 s deadline for every case, including the read of the largest accepted file.
        if (done.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // The reader cannot be released from every kind of file, so the program ends here.
            std::fprintf (stderr, "%s was opened and blocked\n", c.target.getFullPathName().toRawUTF8());
            std::abort();
        }

        EXPECT_EQ (done.get(), c.loads) << c.target.getFileName();

        if (c.loads)
        {
            // The preset index travels inside the state, so a successful load replaces -1 with the
            // source's 3.
            EXPECT_EQ (destination.currentPresetIndex.load(), 3);
        }
        else
        {
            EXPECT_EQ (destination.currentPresetIndex.load(), -1) << c.target.getFileName();
            EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray()) << c.target.getFileName();
        }
    }
}
#endif
} // namespace
