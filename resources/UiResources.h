#pragma once

// Embedded assets of the interface kit, generated at build time (see resources/CMakeLists.txt).
// Constant data, readable from any thread.
namespace UiResources
{
// The interface font, Space Grotesk Medium (TrueType, SIL Open Font License 1.1).
extern const char* const SpaceGroteskMedium_ttf;
extern const int SpaceGroteskMedium_ttfSize;

// The wordmark, drawn by tools/make-logo (PNG, RGBA).
extern const char* const logo_png;
extern const int logo_pngSize;
} // namespace UiResources
