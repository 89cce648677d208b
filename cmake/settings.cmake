# The compiler settings of all our code, and the guard that keeps the logic libraries
# away from the window toolkit.

# The properties below are set for every target made after the variable of the same name
# is set in a folder (tests/ and bench/ set GAL_TEST_CODE).
define_property(TARGET PROPERTY GAL_TEST_CODE INITIALIZE_FROM_VARIABLE GAL_TEST_CODE
    BRIEF_DOCS "Test or benchmark code: writes the texts it expects as string literals")

# A warning stops a Debug build and the build of ./scripts/test (which sets the option); a
# Release or package build of a later compiler, which may warn of new things, goes on.
option(GAL_WARNINGS_AS_ERRORS "Fail the build on a warning in our code, in any build type" OFF)

# The sanitizers, for the tests: "address,undefined" or "thread" (./scripts/test builds
# both in folders of their own). The libraries of the system are not instrumented.
set(GAL_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address,undefined or thread")
set_property(CACHE GAL_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")
if(NOT GAL_SANITIZE STREQUAL "" AND NOT GAL_SANITIZE STREQUAL "address,undefined"
   AND NOT GAL_SANITIZE STREQUAL "thread")
  message(FATAL_ERROR "GAL_SANITIZE is \"${GAL_SANITIZE}\": use address,undefined or thread")
endif()

# Linked by every target of ours (the top-level CMakeLists.txt does it for each folder).
add_library(gal_settings INTERFACE)
target_compile_options(gal_settings INTERFACE
    -Wall -Wextra -Wshadow -Woverloaded-virtual -Wnon-virtual-dtor -Wformat=2 -Wcast-qual
    -Wimplicit-fallthrough -Wmissing-declarations -Wundef
    $<$<OR:$<CONFIG:Debug>,$<BOOL:${GAL_WARNINGS_AS_ERRORS}>>:-Werror>)
if(GAL_SANITIZE)
  # A report stops the test that made it, so that CTest names that test.
  target_compile_options(gal_settings INTERFACE -fsanitize=${GAL_SANITIZE} -fno-omit-frame-pointer
      -fno-sanitize-recover=all)
  target_link_options(gal_settings INTERFACE -fsanitize=${GAL_SANITIZE})
endif()
target_compile_definitions(gal_settings INTERFACE
    # No text is made from bytes of an unknown encoding, nor bytes from text, unawares: a
    # file name is bytes (platform/native_path.h) and a page line is bytes.
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    # The program turns no char pointer into text; tests and benchmarks still write the
    # texts they expect as string literals, which become text as UTF-8.
    $<IF:$<BOOL:$<TARGET_PROPERTY:GAL_TEST_CODE>>,QT_RESTRICTED_CAST_FROM_ASCII,QT_NO_CAST_FROM_ASCII>
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_JAVA_STYLE_ITERATORS
    # "signals" and "slots" are names in glib's headers, which libvips includes.
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# Linked by platform, medialist and generation: their files cannot include a header of
# Qt Gui or Qt Widgets by any path. Each such header includes its module's global header
# by its full name, and the folder below is searched before Qt's own (an -I folder comes
# before the -isystem folders of an imported target), so the #error there stops it.
add_library(gal_core_only INTERFACE)
target_include_directories(gal_core_only INTERFACE ${CMAKE_CURRENT_LIST_DIR}/core_only)

# Makes each header of a target compile on its own, with the target's settings: a
# header of a logic library that reached for a widget would fail here even where no
# file of that library includes it.
function(gal_check_headers target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.h$")
            string(MAKE_C_IDENTIFIER ${source} stem)
            set(check ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${target}/${stem}.cpp)
            file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${folder}/${source}\"\n")
            target_sources(${target} PRIVATE ${check})
        endif()
    endforeach()
endfunction()
