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

# The copy is made again only when JUCE or a patch changed, so a configure alone rebuilds nothing.
set(stamp_text "${GRAVLOW_JUCE_ORIGINAL_MODULES}\n")
file(READ "${GRAVLOW_JUCE_ORIGINAL_MODULES}/juce_core/juce_core.h" juce_core_header)
string(SHA256 juce_core_hash "${juce_core_header}")
string(APPEND stamp_text "juce_core.h ${juce_core_hash}\n")
foreach(patch_file IN LISTS GRAVLOW_JUCE_PATCHES)
    file(SHA256 "${patch_file}" patch_hash)
    get_filename_component(patch_name "${patch_file}" NAME)
    string(APPEND stamp_text "${patch_name} ${patch_hash}\n")
endforeach()
set(stamp_file "${CMAKE_BINARY_DIR}/juce-patched/applied.txt")
set(previous_stamp "")
if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" previous_stamp)
endif()

if(NOT previous_stamp STREQUAL stamp_text OR NOT EXISTS "${GRAVLOW_JUCE_PATCHED_MODULES}")
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/juce-patched")
    file(COPY "${GRAVLOW_JUCE_ORIGINAL_MODULES}/" DESTINATION "${GRAVLOW_JUCE_PATCHED_MODULES}")
    foreach(patch_file IN LISTS GRAVLOW_JUCE_PATCHES)
        execute_process(
            COMMAND "${GRAVLOW_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    -p1 -d "${GRAVLOW_JUCE_PATCHED_MODULES}" -i "${patch_file}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
            message(FATAL_ERROR
                "The JUCE patch ${patch_file} does not apply to the JUCE modules in "
                "${GRAVLOW_JUCE_ORIGINAL_MODULES}: that JUCE is not the one the patch was made "
                "for. Check whether the fault is still there and update or drop the patch.\n"
                "${patch_output}")
        endif()
        message(STATUS "JUCE patch applied: ${patch_file}")
    endforeach()
    file(WRITE "${stamp_file}" "${stamp_text}")
endif()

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
