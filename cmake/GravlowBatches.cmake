# The product libraries and the test executables compile their files in batches (a unity build):
# the JUCE module headers, which cost more than our own code, are parsed and their inline code
# compiled once per batch instead of once per file, which takes the libraries' compile time to
# under half and the tests' to under a third. The files of a batch share one unit, so file-local
# names (anonymous namespaces, statics) must not repeat within a library or a test executable.
# Compiled on their own: a file that sets an instruction set (#pragma GCC target would reach the
# files after it), one that defines a macro before its first include (the JUCE module header it
# asks for may have been read already), one that includes Xlib, itself or through a header beside
# it (its macros None, Bool and KeyPress would reach the files after it), and one with compile
# definitions of its own. Precompiled headers of the JUCE modules were slower: with debug
# information they are 450 MB, which every unit has to load. -DGRAVLOW_UNITY_BUILD=OFF compiles
# every file on its own.
option(GRAVLOW_UNITY_BUILD "Compile the files of each library and test executable in batches" ON)

# Batches of eight files by default; BATCH_SIZE sets another size.
function(gravlow_batch_sources target sources)
    if(NOT GRAVLOW_UNITY_BUILD)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 batch "" "BATCH_SIZE" "")
    if(NOT batch_BATCH_SIZE)
        set(batch_BATCH_SIZE 8)
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_BATCH_SIZE})
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        file(STRINGS "${source}" target_pragmas
            REGEX "^[ \t]*#[ \t]*pragma[ \t]+(GCC[ \t]+target|clang[ \t]+attribute)")
        file(STRINGS "${source}" first_directive LIMIT_COUNT 1
            REGEX "^[ \t]*#[ \t]*(include|define)[ \t]")
        get_filename_component(source_dir "${source}" DIRECTORY)
        set(scanned "${source}")
        file(STRINGS "${source}" local_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(include IN LISTS local_includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${include}")
            if(EXISTS "${source_dir}/${header}")
                list(APPEND scanned "${source_dir}/${header}")
            endif()
        endforeach()
        set(x11_includes)
        foreach(file IN LISTS scanned)
            file(STRINGS "${file}" x11_include REGEX "^[ \t]*#[ \t]*include[ \t]*<X11/")
            list(APPEND x11_includes ${x11_include})
        endforeach()
        if(target_pragmas OR first_directive MATCHES "define" OR x11_includes)
            set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
