/*
 * Moves the processor's state block to and from a file: writing refuses a null file or an empty
 * state, and reading hands over whatever the guarded read returns.
 */
#include "editor/StateFiles.h"

#include "editor/GuardedFiles.h"

bool writeStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    return file != juce::File() && ! state.isEmpty() && replaceFileWithBytes (file, state.getData(), state.getSize());
}

bool readStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readRegularFile (file, maxStateFileBytes, bytes))
        return false;

    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return true;
}
