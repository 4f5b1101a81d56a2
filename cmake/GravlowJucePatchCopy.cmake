# The patched copy of JUCE's modules: made from the installed modules and the patches, and made
# again whenever either has changed. Used at configure time (cmake/GravlowJucePatches.cmake) and
# by the test of this file (tests/cmake/JucePatchCopyTest.cmake), so it runs in script mode too.
#
# The copy is stamped with what it was made from:
#   - each patch's content;
#   - the content of every installed file a patch touches (an update that changes a patched file
#     must be compiled, and the patch checked against it again);
#   - every installed file's path, size and modification time (an update of any other file would
#     leave the copy stale too; hashing all 28 MB at each configure would take seconds).
# A configure that finds the same stamp keeps the copy, so it rebuilds nothing.

# The installed files (relative to the modules folder) that patch_file changes: the names of its
# "+++ b/..." lines, as patch -p1 reads them.
function(gravlow_juce_patch_targets patch_file out_var)
    file(STRINGS "${patch_file}" target_lines REGEX "^\\+\\+\\+ ")
    set(targets)
    foreach(line IN LISTS target_lines)
        string(REGEX REPLACE "^\\+\\+\\+ [^/]*/([^\t]*).*$" "\\1" target "${line}")
        list(APPEND targets "${target}")
    endforeach()
    list(REMOVE_DUPLICATES targets)
    set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# gravlow_prepare_patched_juce(ORIGINAL dir COPY_ROOT dir PATCH_PROGRAM path PATCHES files...
#                              [TOUCHED_FILES_VAR var])
# Makes COPY_ROOT/modules from ORIGINAL with PATCHES applied in the order given, unless the copy
# there carries the stamp of exactly these inputs. Stops with an error when a patch does not apply
# or names a file that is not there. TOUCHED_FILES_VAR receives the installed files the patches
# touch (absolute paths), for the configure to depend on.
function(gravlow_prepare_patched_juce)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "ORIGINAL;COPY_ROOT;PATCH_PROGRAM;TOUCHED_FILES_VAR" "PATCHES")
    set(copy "${arg_COPY_ROOT}/modules")
    set(stamp_file "${arg_COPY_ROOT}/applied.txt")

    set(stamp_text "${arg_ORIGINAL}\n")
    set(touched_files)
    foreach(patch_file IN LISTS arg_PATCHES)
        file(SHA256 "${patch_file}" patch_hash)
        get_filename_component(patch_name "${patch_file}" NAME)
        string(APPEND stamp_text "patch ${patch_name} ${patch_hash}\n")
        gravlow_juce_patch_targets("${patch_file}" targets)
        foreach(target IN LISTS targets)
            if(NOT EXISTS "${arg_ORIGINAL}/${target}")
                message(FATAL_ERROR "The JUCE patch ${patch_file} changes ${target}, which is not in "
                    "the JUCE modules in ${arg_ORIGINAL}. Check the patch against this JUCE.")
            endif()
            file(SHA256 "${arg_ORIGINAL}/${target}" target_hash)
            string(APPEND stamp_text "patched ${target} ${target_hash}\n")
            list(APPEND touched_files "${arg_ORIGINAL}/${target}")
        endforeach()
    endforeach()

    file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${arg_ORIGINAL}" "${arg_ORIGINAL}/*")
    list(SORT installed)
    set(tree_text "")
    foreach(name IN LISTS installed)
        file(SIZE "${arg_ORIGINAL}/${name}" size)
        file(TIMESTAMP "${arg_ORIGINAL}/${name}" time "%Y-%m-%dT%H:%M:%S" UTC)
        string(APPEND tree_text "${name} ${size} ${time}\n")
    endforeach()
    string(SHA256 tree_hash "${tree_text}")
    list(LENGTH installed installed_count)
    string(APPEND stamp_text "tree ${installed_count} files ${tree_hash}\n")

    if(arg_TOUCHED_FILES_VAR)
        list(REMOVE_DUPLICATES touched_files)
        set(${arg_TOUCHED_FILES_VAR} "${touched_files}" PARENT_SCOPE)
    endif()

    set(previous_stamp "")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" previous_stamp)
    endif()
    if(previous_stamp STREQUAL stamp_text AND EXISTS "${copy}")
        return()
    endif()

    file(REMOVE_RECURSE "${arg_COPY_ROOT}")
    file(MAKE_DIRECTORY "${arg_COPY_ROOT}")
    file(COPY "${arg_ORIGINAL}/" DESTINATION "${copy}")
    foreach(patch_file IN LISTS arg_PATCHES)
        execute_process(
            COMMAND "${arg_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    -p1 -d "${copy}" -i "${patch_file}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${arg_COPY_ROOT}")
            message(FATAL_ERROR
                "The JUCE patch ${patch_file} does not apply to the JUCE modules in "
                "${arg_ORIGINAL}: that JUCE is not the one the patch was made "
                "for. Check whether the fault is still there and update or drop the patch.\n"
                "${patch_output}")
        endif()
        message(STATUS "JUCE patch applied: ${patch_file}")
    endforeach()
    # Written last: a copy that a failure or an interruption left half made carries no stamp.
    file(WRITE "${stamp_file}" "${stamp_text}")
endfunction()
