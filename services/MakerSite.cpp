/*
 * Returns the build's site address and derives a contact address from its host, dropping scheme
 * and port.
 */
#include "services/MakerSite.h"

#ifndef ORVO_SITE_URL
#error "ORVO_SITE_URL must be defined by the build"
#endif

namespace ui
{
juce::String getMakerSiteUrl()
{
    return ORVO_SITE_URL;
}

juce::String getMakerEmail()
{
    return "hello@" + getMakerSiteUrl().fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf (":", false, false);
}
} // namespace ui
