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

# The VST3 wrapper reads the host's state before the product does, and JUCE 7.0.5's trusts what it
# reads there. The plug-in compiles a copy of it with juce-vst3-state.patch applied; any other JUCE
# version, or a wrapper that the patch does not fit exactly, stops the configuration.
if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message(FATAL_ERROR "cmake/juce-vst3-state.patch is made for JUCE 7.0.5, not ${JUCE_VERSION}: check it against this version's VST3 wrapper")
endif()

find_package(Patch REQUIRED)

set(vst3_wrapper_folder "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
set(vst3_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-state.patch")
set(vst3_wrapper_patched "${CMAKE_BINARY_DIR}/juce-patched/juce_VST3_Wrapper.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${vst3_wrapper_folder}/juce_VST3_Wrapper.cpp" "${vst3_wrapper_patch}")

# Debian ships the file with CR LF line ends; the patch is kept with LF.
file(READ "${vst3_wrapper_folder}/juce_VST3_Wrapper.cpp" vst3_wrapper_text)
string(REPLACE "\r\n" "\n" vst3_wrapper_text "${vst3_wrapper_text}")
file(WRITE "${vst3_wrapper_patched}.part" "${vst3_wrapper_text}")
execute_process(
    COMMAND "${Patch_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch --reject-file=-
        --input=${vst3_wrapper_patch} "${vst3_wrapper_patched}.part"
    RESULT_VARIABLE vst3_wrapper_patch_result
    OUTPUT_VARIABLE vst3_wrapper_patch_output
    ERROR_VARIABLE vst3_wrapper_patch_output)
if(NOT vst3_wrapper_patch_result EQUAL 0)
    message(FATAL_ERROR "cmake/juce-vst3-state.patch does not apply to ${vst3_wrapper_folder}/juce_VST3_Wrapper.cpp:\n${vst3_wrapper_patch_output}")
endif()
# Rewritten only when the result changes, so that configuring again compiles nothing again.
file(COPY_FILE "${vst3_wrapper_patched}.part" "${vst3_wrapper_patched}" ONLY_IF_DIFFERENT)
file(REMOVE "${vst3_wrapper_patched}.part")

# JUCE's CMake support hands the plug-in target the module's VST3 source, which only includes the
# wrapper; the patched copy takes its place. It includes the wrapper's neighbours by relative path.
set(vst3_wrapper_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
get_target_property(vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND vst3_client_sources "${vst3_wrapper_unit}" vst3_wrapper_unit_index)
if(vst3_wrapper_unit_index EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client target no longer compiles ${vst3_wrapper_unit}; the patched wrapper cannot take its place")
endif()
list(REMOVE_AT vst3_client_sources ${vst3_wrapper_unit_index})
list(APPEND vst3_client_sources "${vst3_wrapper_patched}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${vst3_client_sources})
set_source_files_properties("${vst3_wrapper_patched}" PROPERTIES INCLUDE_DIRECTORIES "${vst3_wrapper_folder}")
