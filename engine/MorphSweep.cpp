/*
 * Computes the morph amount between scales A and B: either the manual "morphPos" value or an
 * automatic sweep timed from sweepStartBeat. The free functions shape a phase through one of four
 * curves and invert them, so a sweep switched on or sought to a position can choose the start beat
 * that continues from there. wasSweeping carries the previous block's "autoSweep" state so its
 * edges can be detected, and switching the sweep off writes the displayed position back into
 * "morphPos".
 */
#include "engine/MorphSweep.h"

#include "engine/GeneratorTables.h"
#include "engine/OrvoAudioProcessor.h"

#include <cmath>

namespace
{
// Durations at or below this count as zero: the sweep then sits at its end instead of dividing by
// zero.
constexpr double shortestDuration = 1e-9;

// Maps the elapsed phase x, in whole durations, to a position 0..1 by mode: 0 holds at 1 once
// finished, 1 wraps (2.3 gives 0.3), 2 runs back and forth (1.3 gives 0.7); any other mode gives
// 0.
double shapeSweepPhase (double x, int mode) noexcept
{
    switch (mode)
    {
        case 0:
            return juce::jmin (x, 1.0);
        case 1:
            return x - std::floor (x);
        case 2:
        {
            const auto y = std::fmod (x, 2.0);
            return y < 1.0 ? y : 2.0 - y;
        }
        default:
            return 0.0;
    }
}
} // namespace

// Curve 1 eases in, 2 is a smoothstep, 3 eases out, anything else is linear; at x = 0.5 they give
// 0.25, 0.5, 0.75 and 0.5.
double applyMorphCurve (double x, int curve) noexcept
{
    switch (curve)
    {
        case 1:
            return x * x;
        case 2:
            return x * x * (3.0 - 2.0 * x);
        case 3:
            return 1.0 - (1.0 - x) * (1.0 - x);
        default:
            return x;
    }
}

double invertMorphCurve (double y, int curve) noexcept
{
    y = juce::jlimit (0.0, 1.0, y);

    switch (curve)
    {
        // Closed inverses: on curve 1, y = 0.25 gives 0.5; on curve 3 the mirror image.
        case 1:
            return std::sqrt (y);
        case 3:
            return 1.0 - std::sqrt (1.0 - y);
        case 2:
            break;
        default:
            return y;
    }

    // The S-curve has no closed inverse: a few Newton steps from x = y.
    auto x = y;

    for (int i = 0; i < 5; ++i)
    {
        // d is the smoothstep's slope, which vanishes at x = 0 and 1; there the step would divide
        // by almost zero, so the current guess is returned.
        const auto d = 6.0 * x * (1.0 - x);

        if (std::abs (d) < 1e-6)
            return x;

        // Clamping keeps every Newton step inside the curve's 0..1 domain.
        x = juce::jlimit (0.0, 1.0, x - (x * x * (3.0 - 2.0 * x) - y) / d);
    }

    return x;
}

MorphSweep::MorphSweep (OrvoAudioProcessor& owner) :
    processor (owner),
    morphPosParameter (owner.parameters.getParameter ("morphPos"))
{
}

// Sync mode: a bar count from the table at the chosen index, four beats per bar. Free mode:
// seconds times beats per second, so 8 s at 120 bpm gives 16 beats.
double MorphSweep::sweepDurationBeats (double bpm) const noexcept
{
    if (choiceIndexOf (processor.morphDurModeValue) == 0)
        return 4.0 * barsAt (sweepBars, choiceIndexOf (processor.morphDurBarsValue));

    return (double) processor.morphDurFreeValue->load() * bpm / 60.0;
}

double MorphSweep::morphAt (double beat, double bpm) const noexcept
{
    if (! isSwitchedOn (processor.autoSweepValue))
        return (double) processor.morphPosValue->load() / 100.0;

    const auto duration = sweepDurationBeats (bpm);

    // A zero-length sweep sits at B.
    if (duration <= shortestDuration)
        return 1.0;

    // Beats before the start count as phase 0; 6 beats into an 8-beat sweep gives x = 0.75 before
    // shaping and curving.
    const auto x = juce::jmax (0.0, beat - sweepStartBeat) / duration;
    return applyMorphCurve (shapeSweepPhase (x, choiceIndexOf (processor.morphModeValue)),
                            choiceIndexOf (processor.morphCurveValue));
}

void MorphSweep::handleResyncRequest() noexcept
{
    // exchange clears the flag, so each request is handled once.
    if (! processor.sweepResyncRequested.exchange (false))
        return;

    // Matching wasSweeping to the preset's "autoSweep" keeps the edges below from firing for it.
    wasSweeping = isSwitchedOn (processor.autoSweepValue);
    sweepStartBeat = processor.currentBeat.load();
    processor.morphDisplay = (double) processor.morphPosValue->load();
}

void MorphSweep::applyStoppedRules() noexcept
{
    const auto on = isSwitchedOn (processor.autoSweepValue);

    // Switching on while stopped shows the manual position; switching off stores the displayed one
    // into "morphPos".
    if (on && ! wasSweeping)
        processor.morphDisplay = (double) processor.morphPosValue->load();
    else if (! on && wasSweeping)
        writeBack();

    wasSweeping = on;
}

void MorphSweep::rescaleForTempo (double blockStart, double ratio) noexcept
{
    // Only Free durations depend on tempo. Elapsed beats scale by ratio so elapsed seconds stay: 4
    // beats elapsed when the tempo goes from 100 to 150 bpm (ratio 1.5) become 6.
    if (choiceIndexOf (processor.morphDurModeValue) == 1 && isSwitchedOn (processor.autoSweepValue))
        sweepStartBeat = blockStart - (blockStart - sweepStartBeat) * ratio;
}

// Places phase 0 so the curve reaches position at blockStart: position 0.25 on curve 1 inverts to
// phase 0.5, so over 8 beats the start lies 4 beats before blockStart.
double MorphSweep::phaseStartFor (double position, double blockStart, double duration) const noexcept
{
    return blockStart - invertMorphCurve (position, choiceIndexOf (processor.morphCurveValue)) * duration;
}

void MorphSweep::applyRunningEdges (double blockStart, double bpm) noexcept
{
    const auto on = isSwitchedOn (processor.autoSweepValue);

    if (on && ! wasSweeping)
    {
        const auto duration = sweepDurationBeats (bpm);
        // Switching on continues from the current manual position instead of jumping back to A.
        const auto position = (double) processor.morphPosValue->load() / 100.0;
        const auto oneShot = choiceIndexOf (processor.morphModeValue) == 0;

        // A one-shot sweep that would sit at B already starts over from A.
        if (duration <= shortestDuration || (oneShot && position >= 0.999))
            sweepStartBeat = blockStart;
        else
            sweepStartBeat = phaseStartFor (position, blockStart, duration);
    }
    else if (! on && wasSweeping)
    {
        writeBack();
    }

    wasSweeping = on;

    // exchange with -1 consumes the request, a negative value meaning none; it only moves the
    // sweep while it is on and has a nonzero duration.
    const auto seek = processor.sweepSeekRequest.exchange (-1.0f);

    if (seek >= 0.0f && on)
    {
        const auto duration = sweepDurationBeats (bpm);

        if (duration > shortestDuration)
            sweepStartBeat = phaseStartFor ((double) seek / 100.0, blockStart, duration);
    }
}

void MorphSweep::writeBack() noexcept
{
    // Null when the processor has no parameter with that ID.
    if (morphPosParameter == nullptr)
        return;

    const auto& range = morphPosParameter->getNormalisableRange();
    const auto position = (float) processor.morphDisplay.load();
    // The position is snapped to a legal value and normalised, as setValueNotifyingHost takes
    // 0..1.
    morphPosParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (position)));
}
