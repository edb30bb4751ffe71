# Adds every immediate subfolder of the current source folder that has a
# CMakeLists.txt, in name order, so new folders join the build without edits here.
# The installer's folder joins only when the installer is built.
function(kx_add_subdirectories)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(child STREQUAL "setup" AND NOT KRONODEX_SETUP)
            continue()
        endif()
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Includes name files from the source root ("platform/dialog.h"). There is no
# global include directory: a target reaches another's headers only through the
# libraries it links, each of which passes the root on (PUBLIC), or through its
# own sources (PRIVATE).
function(kx_include_source_root target scope)
    target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
endfunction()

# A static library of every .cpp file of the current folder.
function(kx_folder_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    kx_include_source_root(${name} PUBLIC)
    target_link_libraries(${name} ${ARGN})
endfunction()

# One GoogleTest program of every *_test.cpp file of the current folder, linked
# with the shared test main and the given libraries; CTest learns its cases.
# The main starts no Qt application unless asked: QT for a QCoreApplication,
# WIDGETS for a QApplication (only programs that test widgets link Qt Widgets).
function(kx_test_folder name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QT;WIDGETS" "" "")
    set(main test_main)
    if(arg_QT)
        set(main test_main_qt)
    elseif(arg_WIDGETS)
        set(main test_main_widgets)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${main} ${arg_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # NO_PRETTY_VALUES: a parameterised case is named by its index or the name
    # its generator gives, never by its printed value, whose pointer bytes
    # differ between builds. Typed cases keep their type's name.
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)
endfunction()
