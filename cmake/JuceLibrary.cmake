# The JUCE modules, compiled once into one static library that re-exports its settings.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(CURL REQUIRED)

add_library(juce_static STATIC)
_juce_initialise_target(juce_static VERSION ${PROJECT_VERSION})

target_link_libraries(juce_static
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        CURL::libcurl
        juce::juce_recommended_config_flags)

target_compile_definitions(juce_static
    PUBLIC
        JUCE_MODAL_LOOPS_PERMITTED=1        # the dialogs and menus run synchronously
        JUCE_USE_CURL=1                     # web-service requests
        JUCE_WEB_BROWSER=0                  # no embedded browser, so no webkit2gtk
        JUCE_USE_FLAC=0                     # no audio-file codecs beyond WAV are used
        JUCE_USE_OGGVORBIS=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="Zel MIRVANE" # patchbays show the product, not JUCE's default
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:juce_static,COMPILE_DEFINITIONS>)

target_include_directories(juce_static
    INTERFACE $<TARGET_PROPERTY:juce_static,INCLUDE_DIRECTORIES>)

set_target_properties(juce_static PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE 7.0.5 passes the null data pointer of empty blocks to memcpy/memcmp with a zero size,
# and its ZIP writer shifts a negative year offset for times before 1980: harmless, but UBSan
# stops on both. The checks stay on for the project's code.
if(ZEL_SANITIZE MATCHES "undefined")
    target_compile_options(juce_static PRIVATE -fno-sanitize=nonnull-attribute,shift-base)
endif()
