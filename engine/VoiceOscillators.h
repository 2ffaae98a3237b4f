#pragma once

#include "engine/SynthVoice.h"

// The voice's next numSamples oscillator samples (before envelope and gain), advancing its phases,
// its timbre envelope, its pluck line or sample position. A Piano voice whose sample has ended
// turns its amplitude envelope idle and gives silence from there on.
//
// The sounds' formulas are not evaluated with one sin per partial: chunks of up to 256 samples
// start from the voice's exact phases and step phasors by rotation, harmonic series come from
// Clenshaw's recurrence, and every chunk ends where the phases wrap. The result stays within 1e-6
// of the term-by-term formulas.
void renderVoiceSamples (SynthVoice& voice, float* output, int numSamples, double sampleRate);
