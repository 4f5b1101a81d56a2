# All product code, by subsystem folder, in one static library.
set(GRAVLOW_SOURCE_DIRS framework engine display ui editor skins overlays)
set(GRAVLOW_SOURCES)
foreach(dir IN LISTS GRAVLOW_SOURCE_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    list(APPEND GRAVLOW_SOURCES ${dir_sources})
endforeach()

add_library(gravlow STATIC ${GRAVLOW_SOURCES} cmake/gravlow_anchor.cpp)
target_include_directories(gravlow PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(gravlow PUBLIC gravlow_juce_headers gravlow_resources)
target_compile_options(gravlow PRIVATE -Wall -Wextra -Wno-unused-parameter)
