# The fixes we carry for faults in JUCE itself: each file in cmake/juce-patches/ is a unified diff
# against the modules folder (paths "a/juce_core/..."), applied in name order to a copy of the
# installed modules in the build folder. Every JUCE target then reads its sources and headers from
# that copy. A patch that no longer applies exactly (no fuzz, no offset guessing past what patch
# itself reports) stops the configure: the JUCE in use has changed and the fix must be looked at.
#
# Included right after find_package(JUCE), from the top-level folder, where JUCE's targets live.

set(GRAVLOW_JUCE_ORIGINAL_MODULES "${JUCE_MODULES_DIR}")
set(GRAVLOW_JUCE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/juce-patched/modules")
file(GLOB GRAVLOW_JUCE_PATCHES "${CMAKE_SOURCE_DIR}/cmake/juce-patches/*.patch")
list(SORT GRAVLOW_JUCE_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/cmake/juce-patches" ${GRAVLOW_JUCE_PATCHES})

find_program(GRAVLOW_PATCH_PROGRAM patch REQUIRED)

# The copy is made again only when JUCE or a patch changed, so a configure alone rebuilds nothing
# (cmake/GravlowJucePatchCopy.cmake); a change of a patched file also makes the build configure
# again.
include("${CMAKE_CURRENT_LIST_DIR}/GravlowJucePatchCopy.cmake")
gravlow_prepare_patched_juce(
    ORIGINAL "${GRAVLOW_JUCE_ORIGINAL_MODULES}"
    COPY_ROOT "${CMAKE_BINARY_DIR}/juce-patched"
    PATCH_PROGRAM "${GRAVLOW_PATCH_PROGRAM}"
    PATCHES ${GRAVLOW_JUCE_PATCHES}
    TOUCHED_FILES_VAR gravlow_juce_patched_originals)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${gravlow_juce_patched_originals})

# Every path property of JUCE's own targets now names the copy instead of the installed modules.
get_property(gravlow_juce_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
set(gravlow_juce_path_properties
    INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
    INTERFACE_LINK_DIRECTORIES INTERFACE_JUCE_MODULE_PATH INTERFACE_JUCE_MODULE_SOURCES
    INTERFACE_JUCE_MODULE_HEADERS)
set(gravlow_redirected_targets 0)
foreach(target IN LISTS gravlow_juce_targets)
    if(NOT target MATCHES "^juce_")
        continue()
    endif()
    foreach(property IN LISTS gravlow_juce_path_properties)
        get_target_property(value "${target}" "${property}")
        if(NOT value)
            continue()
        endif()
        string(FIND "${value}" "${GRAVLOW_JUCE_ORIGINAL_MODULES}" found)
        if(found GREATER -1)
            string(REPLACE "${GRAVLOW_JUCE_ORIGINAL_MODULES}" "${GRAVLOW_JUCE_PATCHED_MODULES}"
                value "${value}")
            set_target_properties("${target}" PROPERTIES "${property}" "${value}")
            math(EXPR gravlow_redirected_targets "${gravlow_redirected_targets} + 1")
        endif()
    endforeach()
endforeach()
if(gravlow_redirected_targets EQUAL 0)
    message(FATAL_ERROR "No JUCE target names ${GRAVLOW_JUCE_ORIGINAL_MODULES}: "
        "the JUCE package has changed how it declares its modules, so the patched copy is unused")
endif()
set(JUCE_MODULES_DIR "${GRAVLOW_JUCE_PATCHED_MODULES}" CACHE INTERNAL "The path to JUCE modules" FORCE)
