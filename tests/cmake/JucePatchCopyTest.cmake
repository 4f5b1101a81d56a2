# The patched copy of JUCE is made again exactly when what it is made from changes: a patched
# file (also one whose size and time stay the same), any other file of the modules, a patch; and
# kept when nothing did. Runs as a script: cmake -DWORK=<empty folder> -DPATCH=<patch program>
# -P JucePatchCopyTest.cmake. Each step runs the copy in a process of its own (RUN_ONE), so that
# a step that must stop with an error can be checked too.

set(copy_script "${CMAKE_CURRENT_LIST_DIR}/../../cmake/GravlowJucePatchCopy.cmake")

if(RUN_ONE)
    include("${copy_script}")
    file(GLOB patches "${WORK}/patches/*.patch")
    list(SORT patches)
    gravlow_prepare_patched_juce(ORIGINAL "${WORK}/modules" COPY_ROOT "${WORK}/copy" PATCH_PROGRAM "${PATCH}"
        PATCHES ${patches})
    return()
endif()

if(NOT WORK OR NOT PATCH)
    message(FATAL_ERROR "usage: cmake -DWORK=<folder> -DPATCH=<patch program> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# expect(condition what): condition as if() reads it, written as text.
function(expect condition what)
    cmake_language(EVAL CODE "if(NOT (${condition}))\n message(SEND_ERROR [==[FAILED: ${what}]==])\nendif()")
endfunction()

function(run_copy out_result)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DRUN_ONE=1 "-DWORK=${WORK}" "-DPATCH=${PATCH}"
                            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(last_output "${output}" PARENT_SCOPE)
endfunction()

# A mark left in the copy: gone once the copy is made again.
function(mark_copy)
    file(WRITE "${WORK}/copy/modules/mark" "kept")
endfunction()

function(expect_copy_made step)
    run_copy(result)
    expect("result EQUAL 0" "${step}: the copy is made (${last_output})")
    expect("NOT EXISTS \"${WORK}/copy/modules/mark\"" "${step}: the copy is made again")
    file(READ "${WORK}/copy/modules/juce_core/memory/block.cpp" patched)
    expect("patched MATCHES \"checked\"" "${step}: the patch is applied")
endfunction()

function(expect_copy_kept step)
    run_copy(result)
    expect("result EQUAL 0" "${step}: the configure goes on (${last_output})")
    expect("EXISTS \"${WORK}/copy/modules/mark\"" "${step}: the copy is kept")
endfunction()

set(block_lines "line 1\nline 2\nline 3\nsize = read()\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10\n")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/modules/juce_core/juce_core.h" "// JUCE 7.0.5\n")
file(WRITE "${WORK}/modules/juce_core/memory/block.cpp" "${block_lines}")
file(WRITE "${WORK}/modules/juce_events/events.cpp" "events\n")
file(WRITE "${WORK}/patches/10-block.patch"
    "--- a/juce_core/memory/block.cpp\n+++ b/juce_core/memory/block.cpp\n"
    "@@ -2,5 +2,5 @@\n line 2\n line 3\n-size = read()\n+size = checked (read())\n line 5\n line 6\n")

expect_copy_made("the first configure")
mark_copy()
expect_copy_kept("a configure with nothing changed")

# A patched file changed beyond the patch's context (the patch still applies), keeping its size
# and modification time: only its content tells.
string(REPLACE "line 9" "LINE 9" changed_lines "${block_lines}")
file(TIMESTAMP "${WORK}/modules/juce_core/memory/block.cpp" old_time "%s" UTC)
file(WRITE "${WORK}/modules/juce_core/memory/block.cpp" "${changed_lines}")
execute_process(COMMAND touch -d "@${old_time}" "${WORK}/modules/juce_core/memory/block.cpp")
expect_copy_made("a patched file changed, same size and time")
file(READ "${WORK}/copy/modules/juce_core/memory/block.cpp" copied)
expect("copied MATCHES \"LINE 9\"" "the new content of the patched file is in the copy")
mark_copy()

# A file no patch touches.
file(WRITE "${WORK}/modules/juce_events/events.cpp" "events, updated\n")
expect_copy_made("a file no patch touches changed")
file(READ "${WORK}/copy/modules/juce_events/events.cpp" copied)
expect("copied MATCHES \"updated\"" "the updated file is in the copy")
mark_copy()

# A patch changed.
file(APPEND "${WORK}/patches/10-block.patch" "")
file(WRITE "${WORK}/patches/20-events.patch"
    "--- a/juce_events/events.cpp\n+++ b/juce_events/events.cpp\n@@ -1 +1 @@\n-events, updated\n+events, patched\n")
expect_copy_made("a patch added")
file(READ "${WORK}/copy/modules/juce_events/events.cpp" copied)
expect("copied MATCHES \"patched\"" "the added patch is applied")
mark_copy()
expect_copy_kept("again with nothing changed")

# A patched file changed where the patch works: the configure stops, and leaves no copy that a
# later configure could take for a good one.
string(REPLACE "size = read()" "size = readSize()" broken_lines "${block_lines}")
file(WRITE "${WORK}/modules/juce_core/memory/block.cpp" "${broken_lines}")
run_copy(result)
expect("NOT result EQUAL 0" "a patch that no longer applies stops the configure")
expect("NOT EXISTS \"${WORK}/copy\"" "no copy is left after a patch failed")
run_copy(result)
expect("NOT result EQUAL 0" "the next configure stops too")

file(REMOVE_RECURSE "${WORK}")
