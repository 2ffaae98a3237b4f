#pragma once

#include "ui/DeferredAttachment.h"
#include "ui/render/KeptPixels.h"
#include "ui/render/PixelPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class OrvoAudioProcessor;

namespace ui
{
// One scale's twelve note toggles as a one-octave piano keyboard that starts at the scale's root.
// Key i is the parameter letter + "Note" + i, the pitch i semitones above the root; a click toggles
// it. The key of the note the generator holds for this scale is drawn pressed, with a green glow
// and a light as high as its velocity. Message thread only; the owner repaints it, also after a
// note parameter changed: its refresh calls refreshFromParameters and then repaints.
class PianoKeyboard : public juce::Component
{
public:
    PianoKeyboard (OrvoAudioProcessor& processor, char letter, int scaleIndex, juce::Colour accentColour);
    ~PianoKeyboard() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Takes the root's and the notes' changes made off the message thread; true when any changed.
    bool refreshFromParameters();

    // The same picture with every glow and shadow blurred afresh, as the cached layers must give it.
    void paintWithoutCache (juce::Graphics& g);

    // The root's pitch class as shown: a change on the message thread at once, one from elsewhere
    // at the next refresh.
    int getRoot() const;
    bool isNoteEnabled (int key) const { return key >= 0 && key < 12 && noteEnabled[(size_t) key]; }

    // Where key i (0..11) lies for the current root and size: white or black, and its rectangle
    // (a white key's hit area; the drawn face is whiteKeyFaceBounds of the same number).
    struct KeyPlace
    {
        bool isBlack = false;
        int number = 0; // white keys: 0..6 from the left; black keys: the white keys before it
    };
    KeyPlace getKeyPlace (int key) const;
    juce::Rectangle<float> whiteKeyBounds (int whiteIndex) const;
    juce::Rectangle<float> whiteKeyFaceBounds (int whiteIndex) const;
    juce::Rectangle<float> blackKeyBounds (int whitesBefore) const;

    // The key under a position, black keys first; -1 in the margins and outside every key.
    int keyAt (juce::Point<float> position) const;

private:
    struct Layers;
    struct Frame;

    struct Sounding
    {
        bool lit = false;
        int key = -1, velocity = 0;
    };

    Sounding readSounding() const;
    void paintKeyboard (juce::Graphics& g, bool useCache, Sounding sounding);
    // The kept layers, emptied when the size or the root has changed since they were made.
    Layers& currentLayers();
    // The keyboard in that state; keys that miss only are skipped, and with keysToo false only
    // the well, the halo, the glows and the shadow are drawn.
    void drawKeyboard (juce::Graphics& g, bool useCache, Sounding sounding, juce::Rectangle<int> only, bool keysToo);
    void drawKey (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite) const;
    // Each of a key's operations alone, in order; keyParts says how many it has.
    void drawKeyPart (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite, int part) const;
    static int keyParts (bool enabled, bool pressed);
    // The same, from a kept picture of the key where it is opaque when useCache.
    void drawKeptKey (juce::Graphics& g, bool useCache, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite);
    void drawKeyLight (juce::Graphics& g, juce::Rectangle<float> r, float radius, int velocity) const;
    juce::Path keyShape (int key) const;
    // The well, from a kept picture where it is opaque when useCache.
    void drawWell (juce::Graphics& g, bool useCache);
    // Pixels that the keys' opaque faces cover, a few pixels in from their edges.
    juce::RectangleList<int> coveredByKeys() const;

    OrvoAudioProcessor* processor;
    int scaleIndex;
    juce::Colour accentColour;
    std::array<bool, 12> noteEnabled {};
    std::array<std::unique_ptr<DeferredAttachment>, 12> noteAttachments;
    std::unique_ptr<DeferredAttachment> rootAttachment;
    int shownRoot = 0; // the root's choice index as last shown

    // The glows and the shadow, blurred and coloured, for the current size and root (the halo also
    // for the enabled keys), and the whole keyboard with no key sounding; rebuilt when those or a
    // colour change. Message thread only, like painting.
    std::unique_ptr<Layers> layers;
    std::unique_ptr<KeptPixels> kept;
    PixelPicture well; // inside the well's round corners, where it is opaque

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoKeyboard)
};
} // namespace ui
