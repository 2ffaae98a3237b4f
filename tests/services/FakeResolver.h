#pragma once

#include <juce_core/juce_core.h>

// The system's name lookup as libcurl's resolver threads meet it in this test program: a name
// under ".test" never leaves the machine. "orvo.test", "proxy.test" and "xn--rvo-rna.test"
// ("örvo.test") are 127.0.0.1 and "v6.test" is ::1; a name with "stalled" in it waits like a
// name server that never answers, until giveUp; any other ".test" name is unknown. Other names go
// to the C library.
namespace fakeResolver
{
// The ".test" names asked since the last call, in order; any thread.
juce::StringArray takeAsked();

// The stalled lookups waiting now.
int numStalled();

// The system's resolver gives up on every stalled lookup waiting now: they fail as timed out.
void giveUp();
} // namespace fakeResolver
