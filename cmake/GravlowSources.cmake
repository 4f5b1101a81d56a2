# Product code: one static library per source folder, linked in the order of the layers.
#
#   framework                     (bottom: processor base, parameters, presets, settings)
#   engine, ui                    (on framework)
#   display                       (on engine and ui)
#   skins                         (on ui)
#   overlays                      (on skins and ui)
#   editor                        (on display, engine, overlays and skins)
#
# Code includes headers by folder ("engine/Gravlow.h"). Each library sees only its own folder and,
# through what it links, the folders below it: its include path is a folder of its own in the
# build tree holding one link to its source folder. An include against the layer order therefore
# fails to compile.
set(GRAVLOW_LAYER_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/layers")

# Each library compiles its files in batches (cmake/GravlowBatches.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/GravlowBatches.cmake")

function(gravlow_add_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "DEPENDS")
    set(target gravlow_${folder})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    # A folder that is still empty keeps its place in the order with an anchor source.
    add_library(${target} STATIC ${sources} "${CMAKE_SOURCE_DIR}/cmake/gravlow_anchor.cpp")

    set(include_dir "${GRAVLOW_LAYER_INCLUDE_ROOT}/${folder}")
    file(MAKE_DIRECTORY "${include_dir}")
    if(NOT EXISTS "${include_dir}/${folder}" AND EXISTS "${CMAKE_SOURCE_DIR}/${folder}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${include_dir}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${include_dir}")

    set(dependencies)
    foreach(dependency IN LISTS layer_DEPENDS)
        list(APPEND dependencies gravlow_${dependency})
    endforeach()
    target_link_libraries(${target} PUBLIC ${dependencies} gravlow_juce)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    gravlow_batch_sources(${target} "${sources}")
endfunction()

gravlow_add_layer(framework)
gravlow_add_layer(engine DEPENDS framework)
gravlow_add_layer(ui DEPENDS framework)
gravlow_add_layer(display DEPENDS engine ui)
gravlow_add_layer(skins DEPENDS ui)
gravlow_add_layer(overlays DEPENDS skins ui)
gravlow_add_layer(editor DEPENDS display engine overlays skins)

# The maker's web site: the product page and the update check's version endpoint. The environment
# variable GRAVLOW_MAKER_URL replaces it at run time (the tests' loopback server).
set(GRAVLOW_MAKER_SITE "https://morveltlabs.invalid" CACHE STRING "The maker's web site (https://host)")
set_source_files_properties("${CMAKE_SOURCE_DIR}/framework/UpdateCheck.cpp" PROPERTIES COMPILE_DEFINITIONS
    "GRAVLOW_MAKER_SITE=\"${GRAVLOW_MAKER_SITE}\";GRAVLOW_PRODUCT_VERSION=\"${PROJECT_VERSION}\"")

# The update check's fetcher drives libcurl (the library under JUCE's web streams here) itself, so
# that a fetch in progress can be cancelled at once.
pkg_check_modules(GRAVLOW_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(gravlow_framework PUBLIC PkgConfig::GRAVLOW_CURL)

# The embedded files: the factory presets (engine), the fonts (ui) and the shaders (display).
target_link_libraries(gravlow_engine PUBLIC gravlow_resources)
target_link_libraries(gravlow_ui PUBLIC gravlow_resources)

# Everything: what the plug-in and the benchmarks link.
add_library(gravlow INTERFACE)
target_link_libraries(gravlow INTERFACE gravlow_editor)
