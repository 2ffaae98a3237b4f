#include "engine/FactoryPresets.h"
#include "tests/editor/EditorTestSupport.h"

using namespace editortest;

namespace
{
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int changes = 0;
};

int parameterIndex (OrvoAudioProcessor& processor, const juce::String& identifier)
{
    return processor.parameters.getParameter (identifier)->getParameterIndex();
}

// A plug-in whose first block has gone by and whose host has heard its values (factory preset 0),
// then restored a state with FREEZE on, the key "A: Note 3" switched and the morph at 50: each of
// those is now a value told before the restore, which a host could hand back late.
struct RestoredRig
{
    RestoredRig()
    {
        auto& p = *rig.processor;
        ChangeCounter told;
        p.addListener (&told);
        runner.runBlock();

        for (int i = 0; i < 100 && told.changes < p.getParameters().size(); ++i)
            dispatchMessages();

        p.removeListener (&told);
        EXPECT_EQ (told.changes, p.getParameters().size());

        auto other = makeProcessor (vst3);
        setPlainValue (*other, "freeze", 1.0f);
        setPlainValue (*other, "aNote2", getPlainValue (p, "aNote2") > 0.5f ? 0.0f : 1.0f);
        setPlainValue (*other, "morphPos", 50.0f);
        juce::MemoryBlock state;
        other->getStateInformation (state);
        p.setStateInformation (state.getData(), (int) state.getSize());
        dispatchMessages();
    }

    float value (const juce::String& identifier) { return rig.processor->getParameters()[parameterIndex (*rig.processor, identifier)]->getValue(); }

    EditorRig rig { vst3 };
    ProcessorRunner runner { *rig.processor, 48000.0, 512 };
    std::unique_ptr<OrvoAudioProcessor> fresh = makeProcessor (vst3);
};
} // namespace

// Right after a restore the musician picks in the window, or with the learned controller, exactly
// the values the host heard before it: every one of them stands.
TEST (EditsAfterRestore, TheMusiciansEditsOfTheToldValuesStand)
{
    {
        SCOPED_TRACE ("a host's edit to a told value is still refused in these moments");
        RestoredRig r;
        auto* freeze = r.rig.processor->parameters.getParameter ("freeze");
        freeze->setValueNotifyingHost (0.0f);
        EXPECT_EQ (r.value ("freeze"), 1.0f);
    }

    {
        SCOPED_TRACE ("FREEZE clicked off");
        RestoredRig r;
        clickButton (r.rig.editor->freezeButton);
        EXPECT_EQ (r.value ("freeze"), 0.0f);
    }

    {
        SCOPED_TRACE ("the key \"A: Note 3\" clicked back");
        RestoredRig r;
        auto& keyboard = r.rig.editor->keyboardA;
        const auto place = keyboard.getKeyPlace (2);
        const auto bounds = place.isBlack ? keyboard.blackKeyBounds (place.number) : keyboard.whiteKeyBounds (place.number);
        ASSERT_EQ (keyboard.keyAt (bounds.getCentre()), 2);
        uitest::click (keyboard, bounds.getCentre());
        EXPECT_EQ (r.value ("aNote2"), r.fresh->parameters.getParameter ("aNote2")->getValue());
    }

    {
        SCOPED_TRACE ("factory preset 0 clicked");
        RestoredRig r;
        clickButton (*r.rig.editor->presetButtons[0]);

        for (int i = 0; i < r.fresh->getParameters().size(); ++i)
            EXPECT_EQ (r.rig.processor->getParameters()[i]->getValue(), r.fresh->getParameters()[i]->getValue()) << r.fresh->getParameters()[i]->getName (100);
    }

    {
        SCOPED_TRACE ("the learned controller at 0");
        RestoredRig r;
        r.rig.processor->morphCC = 1;
        juce::MidiBuffer incoming;
        incoming.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
        r.runner.runBlock (-1, incoming);
        EXPECT_EQ (r.value ("morphPos"), 0.0f);
    }
}
