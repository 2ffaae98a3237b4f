// Puts a hostile plug-in state into the standalone program's settings file, or checks that the
// state saved there at exit is a fresh program's. Usage:
//   orvo_hostile_saved_state write SETTINGS-FILE KIND
//   orvo_hostile_saved_state check SETTINGS-FILE
//   orvo_hostile_saved_state compress SETTINGS-FILE
// KIND "nested": 30,000 nested elements, which would overflow the stack of a recursive parser.
// KIND "instruction": text after a processing instruction (29 bytes), on which JUCE's parser loops
// for ever; it is well-formed and empty, so the program starts on its defaults.
// "compress" rewrites the settings in the framework's compressed binary form, with a value that
// unpacks to 64 MB.

#include "engine/OrvoAudioProcessor.h"
#include "tests/support/HostileXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "orvo_hostile_saved_state: %s\n", message.toRawUTF8());
    return 1;
}

std::unique_ptr<OrvoAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command (argc >= 3 ? argv[1] : "");
    const juce::String kind (argc == 4 ? argv[3] : "");

    if (! (command == "write" && argc == 4 && (kind == "nested" || kind == "instruction")) && ! ((command == "check" || command == "compress") && argc == 3))
        return fail ("usage: orvo_hostile_saved_state write SETTINGS-FILE nested|instruction, or check|compress SETTINGS-FILE");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file { juce::String (juce::CharPointer_UTF8 (argv[2])) };
    juce::PropertiesFile settings (file, {});

    if (command == "compress")
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
        juce::PropertiesFile compressed (file, options);
        compressed.addAllPropertiesFrom (settings);
        compressed.setValue ("padding", juce::String::repeatedString ("0", 64 * 1024 * 1024));
        return compressed.save() ? 0 : fail ("could not write the settings");
    }

    if (command == "write")
    {
        const auto text = kind == "nested" ? hostileXml::nested ("OrvoState", 30000) : juce::String ("<OrvoState><?a?>x</OrvoState>");
        settings.setValue ("filterState", hostileXml::stateBlock (text).toBase64Encoding());
        return settings.save() ? 0 : fail ("could not write the settings");
    }

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (settings.getValue ("filterState")) || block.isEmpty())
        return fail ("no saved state");

    auto saved = makeStandaloneProcessor();
    saved->currentPresetIndex = -99;
    saved->setStateInformation (block.getData(), (int) block.getSize());

    juce::MemoryBlock fresh, again;
    makeStandaloneProcessor()->getStateInformation (fresh);
    saved->getStateInformation (again);

    if (again != fresh)
        return fail ("the saved state is not a fresh program's:\n" + juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9)
                     + "\nfresh:\n" + juce::String::fromUTF8 (static_cast<const char*> (fresh.getData()) + 8, (int) fresh.getSize() - 9));

    std::printf ("saved state is a fresh program's\n");
    return 0;
}
