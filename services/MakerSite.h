#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// The maker's web site, "https://" and a host name without a trailing slash, as set when the
// program was configured (ORVO_SITE_URL). Constant; any thread.
juce::String getMakerSiteUrl();

// The contact address at the site's host.
juce::String getMakerEmail();
} // namespace ui
