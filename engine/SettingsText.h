#pragma once

#include "engine/BoundedXml.h"

#include <juce_core/juce_core.h>

// The text of the standalone program's settings file, as the framework's PropertiesFile has always
// written it, so that every existing file loads: a "PROPERTIES" root with one "VALUE" child per
// setting, its key in "name" and its text in "val", or, for a value that is XML (the audio device
// set-up), that element as its child. Read by the bounded reader of BoundedXml.h; safe on any
// thread.

// The program writes four levels, some dozen elements and a few KB; a saved state is at most
// 1 MB, as base-64 text a third more.
inline constexpr XmlTextBounds settingsTextBounds { 4 * 1024 * 1024, 8, 4096, 16384, 2 * 1024 * 1024 };

// The settings of UTF-8 text, keys as written; for a value that is an element, its single-line
// text without a header, written here from what was read (character data, comments and processing
// instructions dropped), as the framework hands such a value on. As the framework, it takes the
// last "VALUE" of a key and skips other children and values without a key. False, with nothing in
// values, when the text is not well-formed XML within settingsTextBounds or its root is not
// "PROPERTIES".
bool readSettingsText (const void* text, size_t size, juce::StringPairArray& values);

// The file's text for the settings: the framework's layout (declaration, indented, CR LF). Only
// the given keys' values are written as elements; each is read back by the bounded reader first,
// and written as text when it is no element.
juce::String createSettingsText (const juce::StringPairArray& values, const juce::StringArray& elementKeys);
