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
    kx_test_program(${name})
    target_link_libraries(${name} PRIVATE ${main} ${arg_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # NO_PRETTY_VALUES: a parameterised case is named by its index or the name
    # its generator gives, never by its printed value, whose pointer bytes
    # differ between builds. Typed cases keep their type's name.
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)
endfunction()

# The simulated face (platform_simulated) is for tests: a program the build ships
# must never run on it. Tests, benchmarks and the tools that draw pictures for the
# documentation say so of themselves with kx_test_program; kx_check_test_faces,
# called once every target exists, refuses the configuration when any other
# executable or shared library links the face, directly or through its libraries.
function(kx_test_program target)
    set_property(TARGET ${target} PROPERTY KX_TEST_PROGRAM ON)
endfunction()

# Every target defined in `dir` and the folders below it, into `out`.
function(kx_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        kx_targets_below(${child} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of the build that `target` links, directly or through the link
# interfaces of the libraries it links (a static library's private links too).
function(kx_linked_targets target out)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen "")
    while(pending)
        list(POP_FRONT pending item)
        # A static library's private link reaches its users as $<LINK_ONLY:name>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET "${item}" OR item IN_LIST seen)
            continue()
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(imported)
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The faces of the platform layer, and the libraries of the programs, which alone
# pick faces and wire them together.
set(KX_FACES platform_posix platform_qt platform_x11 platform_widgets platform_simulated)
set(KX_PROGRAM_LIBRARIES meter_app setup_app)

# A library of the product below the programs (meter/, setup/) links no face,
# directly or through its libraries: the faces are the programs' choice.
function(kx_check_faces_only_in_programs targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        if(NOT type STREQUAL "STATIC_LIBRARY" OR target IN_LIST KX_PROGRAM_LIBRARIES
           OR target IN_LIST KX_FACES
           OR NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/(meter|setup)(/|$)")
            continue()
        endif()
        kx_linked_targets(${target} linked)
        foreach(face ${KX_FACES})
            if(face IN_LIST linked)
                message(FATAL_ERROR "${target} links ${face}, a face of the platform layer: "
                        "only the programs (${KX_PROGRAM_LIBRARIES}) pick faces; put what "
                        "${target} needs behind an interface of platform/.")
            endif()
        endforeach()
    endforeach()
endfunction()

function(kx_check_test_faces)
    kx_targets_below(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(testProgram ${target} KX_TEST_PROGRAM)
        if(testProgram OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        kx_linked_targets(${target} linked)
        if("platform_simulated" IN_LIST linked)
            message(FATAL_ERROR "${target} links platform_simulated, the test face: a program "
                    "takes the real faces (or a face of its own, as setup/unattended is); a test "
                    "or a picture tool says so with kx_test_program(${target}).")
        endif()
    endforeach()
    kx_check_faces_only_in_programs("${targets}")
endfunction()
