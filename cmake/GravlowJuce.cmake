# The JUCE modules the product uses, split in two:
#  - gravlow_juce_headers: include paths and definitions only, so product code can be compiled
#    once into a static library and linked by tests, benchmarks and plug-in targets alike;
#  - gravlow_juce: the module sources compiled once, for everything: the layers link it, and so
#    do the tests, the benchmarks and the plug-in's shared code. When the plug-in is built, the
#    modules get its definitions too (GravlowPlugin.cmake), as its own copy would.
#
# GRAVLOW_PREBUILT_JUCE names a libgravlow_juce.a that another build folder of this checkout made
# with the same build type; it is linked instead of compiling the modules again. The sanitizer
# build links the optimised build's this way: only our code needs the instrumentation there.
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

set(GRAVLOW_PREBUILT_JUCE "" CACHE FILEPATH
    "A libgravlow_juce.a built by another build folder of this checkout, linked instead of compiling the JUCE modules")

add_library(gravlow_juce_headers INTERFACE)
foreach(module IN LISTS GRAVLOW_JUCE_MODULES)
    target_include_directories(gravlow_juce_headers SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(gravlow_juce_headers INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_compile_definitions(gravlow_juce_headers INTERFACE ${GRAVLOW_JUCE_CONFIG})
target_link_libraries(gravlow_juce_headers INTERFACE juce::juce_recommended_config_flags)

if(GRAVLOW_PREBUILT_JUCE)
    if(NOT EXISTS "${GRAVLOW_PREBUILT_JUCE}")
        message(FATAL_ERROR "GRAVLOW_PREBUILT_JUCE: no file ${GRAVLOW_PREBUILT_JUCE}")
    endif()
    add_library(gravlow_juce STATIC IMPORTED GLOBAL)
    set_target_properties(gravlow_juce PROPERTIES IMPORTED_LOCATION "${GRAVLOW_PREBUILT_JUCE}")
    # What the modules themselves link (system libraries), without their sources.
    set(system_libraries)
    foreach(module IN LISTS GRAVLOW_JUCE_MODULES)
        get_target_property(module_libraries juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS module_libraries)
            string(REGEX REPLACE "^juce::" "" bare "${library}")
            if(NOT bare IN_LIST GRAVLOW_JUCE_MODULES AND NOT bare MATCHES "_headers$")
                list(APPEND system_libraries "${library}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES system_libraries)
    target_link_libraries(gravlow_juce INTERFACE gravlow_juce_headers PkgConfig::GRAVLOW_CODECS ${system_libraries})
else()
    add_library(gravlow_juce STATIC cmake/gravlow_juce_anchor.cpp)
    target_link_libraries(gravlow_juce PUBLIC gravlow_juce_headers PkgConfig::GRAVLOW_CODECS)
    foreach(module IN LISTS GRAVLOW_JUCE_MODULES)
        target_link_libraries(gravlow_juce PRIVATE juce::${module})
    endforeach()
    # As the plug-in compiles JUCE: the product's .so must export nothing of it.
    set_target_properties(gravlow_juce PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endif()
