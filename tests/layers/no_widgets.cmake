# cmake -DEXECUTABLE=FILE -P no_widgets.cmake
# Fails when the executable loads Qt Widgets or Qt Gui, directly or through any library
# it loads; it must load Qt Core, which shows that its libraries were read at all.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${EXECUTABLE}
     RESOLVED_DEPENDENCIES_VAR loaded UNRESOLVED_DEPENDENCIES_VAR missing)
list(FILTER loaded INCLUDE REGEX "libQt6")
message(STATUS "Qt libraries loaded by ${EXECUTABLE}: ${loaded}")
if(missing)
    message(FATAL_ERROR "libraries not found: ${missing}")
endif()
if(NOT loaded MATCHES "libQt6Core")
    message(FATAL_ERROR "Qt Core is not among the libraries loaded: the check read nothing")
endif()
if(loaded MATCHES "libQt6(Widgets|Gui)")
    message(FATAL_ERROR "the logic tests load ${CMAKE_MATCH_0}")
endif()
