# The plug-in itself: JUCE's LV2, VST3 and Standalone clients around the product library.
# Built once the plug-in's entry point (editor/PluginEntry.cpp, which defines createPluginFilter
# and gives the processor its editor) is part of the library.
if(NOT EXISTS "${CMAKE_SOURCE_DIR}/editor/PluginEntry.cpp")
    message(STATUS "Plug-in targets skipped: the plug-in entry point is not built yet")
    return()
endif()

# The LV2 client's build step loads the plug-in to write its manifest, which constructs a
# processor and with it reads and writes the maker's settings folder. Our own helper runs JUCE's
# manifest writer with HOME pointed at a folder inside the build tree; JUCE uses an existing
# juce_lv2_helper target instead of making its own.
set(GRAVLOW_LV2_HELPER_HOME "${CMAKE_BINARY_DIR}/lv2-helper-home")
get_target_property(gravlow_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(juce_lv2_helper cmake/Lv2HelperWithPrivateHome.cpp)
target_compile_definitions(juce_lv2_helper PRIVATE
    GRAVLOW_LV2_HELPER_HOME="${GRAVLOW_LV2_HELPER_HOME}"
    GRAVLOW_LV2_DUMP_PROGRAM="${gravlow_juce_module_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
find_package(Threads REQUIRED)
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

set(GRAVLOW_LV2_URI "https://morveltlabs.invalid/plugins/kzr-gravlow")

# The maker's site and support address as the settings window shows them: the site without a
# trailing "/", and "support@" with the site's host. Hosts show them as the plug-in's maker.
string(REGEX REPLACE "/+$" "" GRAVLOW_MAKER_HOMEPAGE "${GRAVLOW_MAKER_SITE}")
string(REGEX REPLACE "^[A-Za-z]+://([^/:]+).*$" "\\1" gravlow_maker_host "${GRAVLOW_MAKER_HOMEPAGE}")
set(GRAVLOW_MAKER_EMAIL "support@${gravlow_maker_host}")

juce_add_plugin(GravlowPlugin
    PRODUCT_NAME "KZR Gravlow"
    COMPANY_NAME "Morvelt Labs"
    COMPANY_WEBSITE "${GRAVLOW_MAKER_HOMEPAGE}"
    COMPANY_EMAIL "${GRAVLOW_MAKER_EMAIL}"
    BUNDLE_ID "com.morveltlabs.kzrgravlow"
    VERSION 1.0.6
    PLUGIN_MANUFACTURER_CODE Mrvl
    PLUGIN_CODE Grvl
    FORMATS LV2 VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Filter
    LV2URI "${GRAVLOW_LV2_URI}")

# The Standalone app is ours (client/StandaloneApp.cpp): JUCE's window, with the app's settings
# file checked before the framework reads it.
if(TARGET GravlowPlugin_Standalone)
    target_sources(GravlowPlugin_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/client/StandaloneApp.cpp")
    target_compile_definitions(GravlowPlugin_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    target_include_directories(GravlowPlugin_Standalone PRIVATE "${GRAVLOW_LAYER_INCLUDE_ROOT}/framework")
endif()

# Debian's JUCE writes a relative URI whatever LV2URI says, so the client gets ours directly.
target_compile_definitions(GravlowPlugin PUBLIC JucePlugin_LV2URI="${GRAVLOW_LV2_URI}")

# The LV2 manifest's foaf:mbox is an IRI, and a bare address would be read relative to the
# manifest's own file: the LV2 client writes the mailto: form, the VST3 factory the plain address.
# Compile options follow the definitions on the command line, so these replace the shared one.
target_compile_options(GravlowPlugin_LV2 PRIVATE -UJucePlugin_ManufacturerEmail
    "-DJucePlugin_ManufacturerEmail=\"mailto:${GRAVLOW_MAKER_EMAIL}\"")

# The JUCE modules come compiled from gravlow_juce (through the layers), the one build that the
# tests and benchmarks link too; it gets the plug-in's definitions here, as the plug-in's own copy
# would have had them, less the mark of the shared-code target that only the format wrappers read.
# The editor's display is the only user of the OpenGL module, and the layers come after the shared
# code on the link line: the module's object is pulled in up front.
target_link_options(GravlowPlugin INTERFACE "LINKER:--undefined=_ZN4juce13OpenGLContext14triggerRepaintEv")
target_link_libraries(GravlowPlugin
    PRIVATE gravlow gravlow_juce PkgConfig::GRAVLOW_CODECS
    PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
if(NOT GRAVLOW_PREBUILT_JUCE)
    get_target_property(gravlow_plugin_definitions GravlowPlugin COMPILE_DEFINITIONS)
    list(FILTER gravlow_plugin_definitions EXCLUDE REGEX "^JUCE_SHARED_CODE=")
    target_compile_definitions(gravlow_juce PRIVATE ${gravlow_plugin_definitions})
endif()


# Each plug-in binary exports its entry points and nothing else. With default visibility a binary
# exports everything it links (our code, JUCE's inline and template code, the LV2 host libraries
# JUCE bundles), and the dynamic linker binds those names to whichever copy a process loaded first:
# the host's own lilv and C++ template code, or another build or format of this plug-in. The
# version script makes every other symbol local, including the template statics GCC would mark
# STB_GNU_UNIQUE (process-wide, one copy for every library that defines them).
foreach(format IN ITEMS VST3 LV2)
    if(TARGET GravlowPlugin_${format})
        set(map "${CMAKE_SOURCE_DIR}/cmake/GravlowPlugin${format}.map")
        target_link_options(GravlowPlugin_${format} PRIVATE "LINKER:--version-script=${map}")
        set_property(TARGET GravlowPlugin_${format} APPEND PROPERTY LINK_DEPENDS "${map}")
    endif()
endforeach()
