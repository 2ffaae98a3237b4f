# The JUCE modules are compiled exactly once, into orvo_juce. Everything else (engine, interface
# kit, plug-in, tests, benchmarks) links this one copy; the module targets are linked PRIVATE here
# so that their sources are not compiled again by each consumer.

find_package(PkgConfig REQUIRED)
# Debian's JUCE decodes through the system codecs instead of its bundled copies.
pkg_check_modules(ORVO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

add_library(orvo_juce STATIC)

target_link_libraries(orvo_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
        juce::juce_recommended_config_flags
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::ORVO_CODECS)

set(ORVO_JUCE_CONFIG
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The tests host the built .vst3 through this same compiled copy of JUCE.
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions(orvo_juce PUBLIC ${ORVO_JUCE_CONFIG})

# JUCE is compiled here, outside the plug-in target, so it would not know the product's name and
# JACK patchbays would show the standalone program as "JUCEJack". Only the devices module reads it.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    APPEND PROPERTY COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Orvo Scale Vantor\"")

# Debian's libcurl deprecates a call that JUCE 7.0.5's own network code still makes; the warning is
# the framework's, not ours.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
    APPEND PROPERTY COMPILE_OPTIONS -Wno-deprecated-declarations)

# Consumers compile against the same headers and module settings without pulling in the module
# sources a second time.
target_include_directories(orvo_juce SYSTEM INTERFACE $<TARGET_PROPERTY:orvo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(orvo_juce INTERFACE
    $<FILTER:$<TARGET_PROPERTY:orvo_juce,COMPILE_DEFINITIONS>,INCLUDE,^JUCE_MODULE_AVAILABLE_|^JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED|DEBUG=1$>)
target_compile_features(orvo_juce PUBLIC cxx_std_17)
