# The JUCE modules the product uses, split in two:
#  - gravlow_juce_headers: include paths and definitions only, so product code can be compiled
#    once into a static library and linked by tests, benchmarks and plug-in targets alike;
#  - gravlow_juce: the module sources compiled once for the tests and benchmarks (the plug-in
#    targets compile their own copy with the plug-in client's settings).
set(GRAVLOW_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils
    juce_dsp juce_opengl)

set(GRAVLOW_JUCE_CONFIG
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(gravlow_juce_headers INTERFACE)
foreach(module IN LISTS GRAVLOW_JUCE_MODULES)
    target_include_directories(gravlow_juce_headers SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(gravlow_juce_headers INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_compile_definitions(gravlow_juce_headers INTERFACE ${GRAVLOW_JUCE_CONFIG})
target_link_libraries(gravlow_juce_headers INTERFACE juce::juce_recommended_config_flags)

add_library(gravlow_juce STATIC cmake/gravlow_juce_anchor.cpp)
target_link_libraries(gravlow_juce
    PRIVATE ${GRAVLOW_JUCE_MODULES_TARGETS}
    PUBLIC gravlow_juce_headers PkgConfig::GRAVLOW_CODECS)
foreach(module IN LISTS GRAVLOW_JUCE_MODULES)
    target_link_libraries(gravlow_juce PRIVATE juce::${module})
endforeach()
