# Libraries follow the Layout's folders where the dependencies allow.
#
# zel_dsp      dsp/ with its models under dsp/models/: the effect registry builds every
#              model by type id, so the models live in the library that owns the
#              registry. Links no UI.
# zel_util     framework/core/util/: checked text, Base64 and number helpers that the presets
#              and the rest of the framework share. Links no UI.
# zel_presets  framework/presets/: the preset database and exchange format. Links no UI.
# zel_app      framework/core/, framework/ui/, product/engine/, product/editor/: the
#              framework calls the product through its factory functions, so they share
#              one library.

function(zel_glob_sources out)
    set(result "")
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${dir}/*.cpp
            ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(zel_add_library name)
    cmake_parse_arguments(arg "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
    zel_glob_sources(sources ${arg_DIRS})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    foreach(excluded IN LISTS arg_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${excluded}/")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE) # folder not started yet
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} ${scope} juce_static ${arg_LINKS})
endfunction()

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_package(SQLite3 REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)

zel_add_library(zel_dsp DIRS dsp LINKS PkgConfig::FFTW3F)
zel_add_library(zel_util DIRS framework/core/util)
zel_add_library(zel_presets DIRS framework/presets LINKS zel_util zel_dsp SQLite::SQLite3)
zel_add_library(zel_app DIRS framework/core framework/ui product EXCLUDE framework/core/util
    LINKS zel_util zel_dsp zel_presets PNG::PNG Freetype::Freetype)

# The product's identity, for the application shell and the version texts.
target_compile_definitions(zel_app PUBLIC
    ZEL_PRODUCT_NAME="Zel MIRVANE"
    ZEL_PRODUCT_VERSION="${PROJECT_VERSION}")
