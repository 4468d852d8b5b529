# Build functions shared by every folder: modules, filters and tests each take one line.
include_guard(GLOBAL)

add_library(vistrel_options INTERFACE)
target_include_directories(vistrel_options INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/include")
target_compile_options(vistrel_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false overlaps in std::string concatenation at -O3.
    target_compile_options(vistrel_options INTERFACE -Wno-restrict)
endif()
if(VISTREL_WARNINGS_AS_ERRORS)
    target_compile_options(vistrel_options INTERFACE -Werror)
endif()
if(VISTREL_SANITIZE)
    target_compile_options(vistrel_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                     -fno-omit-frame-pointer)
    target_link_options(vistrel_options INTERFACE -fsanitize=address,undefined)
endif()

if(VISTREL_FUZZ)
    # Coverage for the fuzzer in every module, not only in the fuzz programs.
    target_compile_options(vistrel_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# vistrel_module(NAME [KIND shared|plugin] SOURCES ... [LINKS ...])
# A module is an ELF shared object under its own name (KX70CH.DLL) in lib/vistrel/. Symbols are hidden unless
# exported; every reference must resolve at link time.
function(vistrel_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".DLL" OUTPUT_NAME ${name} NO_SONAME OFF
                                             BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN")
    target_link_libraries(${name} PRIVATE vistrel_options ${ARG_LINKS})
    if(NOT VISTREL_SANITIZE)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION lib/vistrel)
endfunction()

# vistrel_static(NAME SOURCES ... [LINKS ...]): code built into each module that carries it.
function(vistrel_static name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC vistrel_options ${ARG_LINKS})
endfunction()

# vistrel_filter(NAME SOURCES ... [LINKS ...] [SAMPLES folder...]): one line declares a filter module, and
# enrols it in the filter check and the fuzzer. The check runs on every file in tests/fixtures/NAME/ and on the
# shared samples in the folders named (relative to the samples folder, such as wordproc/rtf). Relinking a
# filter removes the stored filter lists of the build tree, so that the next run rebuilds them and finds it.
set_property(GLOBAL PROPERTY VISTREL_FILTERS "")
set_property(GLOBAL PROPERTY VISTREL_FILTER_CHECKS "")
function(vistrel_filter name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;SAMPLES" ${ARGN})
    vistrel_module(${name} SOURCES ${ARG_SOURCES} LINKS vistrel_frame ${ARG_LINKS})
    add_custom_command(TARGET ${name} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E rm -f "${VISTREL_MODULE_DIR}/KX70VW.CA"
                       COMMENT "Dropping the stored filter lists after relinking ${name}")
    set_property(GLOBAL APPEND PROPERTY VISTREL_FILTERS ${name})
    list(JOIN ARG_SAMPLES "," samples)
    set_property(GLOBAL APPEND PROPERTY VISTREL_FILTER_CHECKS "${name}\t${PROJECT_SOURCE_DIR}/tests/fixtures/${name}\t${samples}")
endfunction()

# vistrel_test_module(NAME SOURCES ... [LINKS ...]): a module that only tests load, such as a filter with a
# planted fault. It is built in tests/modules/, outside the module directory, and never installed, so that
# filter access never lists it; tests name it by its path.
set(VISTREL_TEST_MODULE_DIR "${CMAKE_BINARY_DIR}/tests/modules")
function(vistrel_test_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT VISTREL_TESTS)
        return()
    endif()
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".DLL" BUILD_RPATH "${VISTREL_MODULE_DIR}"
                                             LIBRARY_OUTPUT_DIRECTORY "${VISTREL_TEST_MODULE_DIR}")
    target_link_libraries(${name} PRIVATE vistrel_options ${ARG_LINKS})
endfunction()

# vistrel_test(NAME SOURCES ... [LINKS ...] [DEPENDS module...] [COST seconds]): a GoogleTest program registered
# with CTest; DEPENDS names the modules it loads at run time, so that they are built first. COST, the seconds its
# longest test takes in the sanitizer build, starts its tests before shorter ones where CTest has no times of its
# own yet (a fresh clone), so that a long test does not start last and hold up the run.
function(vistrel_test name)
    cmake_parse_arguments(ARG "" "COST" "SOURCES;LINKS;DEPENDS" ${ARGN})
    if(NOT VISTREL_TESTS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
                                             BUILD_RPATH "${VISTREL_MODULE_DIR}")
    target_link_libraries(${name} PRIVATE vistrel_options vistrel_test_support ${ARG_LINKS} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VISTREL_MODULE_DIR="${VISTREL_MODULE_DIR}"
                                               VISTREL_TEST_MODULE_DIR="${VISTREL_TEST_MODULE_DIR}"
                                               VISTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    set(cost)
    if(ARG_COST)
        set(cost COST ${ARG_COST})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "VISTREL_MODULE_DIR=${VISTREL_MODULE_DIR}"
                                    ENVIRONMENT_MODIFICATION "XDG_CONFIG_HOME=set:${VISTREL_TEST_CONFIG_DIR}" ${cost})
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt, in name order, so that a new module is
# one new folder.
function(vistrel_add_subdirectories)
    file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# vistrel_fuzz_target(NAME SOURCES ... [LINKS ...] [SEEDS dir...]): one entry point
#     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
# built as a libFuzzer program in the fuzz preset, and in every build as a CTest test that replays the inputs
# kept in tests/fuzz-regressions/NAME/ (what fuzzing once found, made small).
set_property(GLOBAL PROPERTY VISTREL_FUZZ_TARGETS "")
function(vistrel_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;SEEDS" ${ARGN})
    list(JOIN ARG_SEEDS "," seeds)
    set_property(GLOBAL APPEND PROPERTY VISTREL_FUZZ_TARGETS "${name}\t${seeds}")
    if(VISTREL_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz"
                                                 BUILD_RPATH "${VISTREL_MODULE_DIR}")
        target_link_libraries(${name} PRIVATE vistrel_options ${ARG_LINKS})
    elseif(VISTREL_TESTS)
        add_executable(${name}_replay ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp")
        set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
                                                        BUILD_RPATH "${VISTREL_MODULE_DIR}")
        target_link_libraries(${name}_replay PRIVATE vistrel_options ${ARG_LINKS})
        add_test(NAME ${name}_replay
                 COMMAND ${name}_replay "${PROJECT_SOURCE_DIR}/tests/fuzz-regressions/${name}")
        set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${VISTREL_TEST_ENVIRONMENT}")
    endif()
endfunction()

# vistrel_agreement_test(NAME FOLDERS folder... [LEAST share]): a CTest test that holds `vistrel text` against the
# shared samples of each folder (wordproc/rtf) with the shared agreement tool, each format at the share given
# (0.95 by default). Skipped with a word where ../shared is absent; a failure there under CI.
function(vistrel_agreement_test name)
    cmake_parse_arguments(ARG "" "LEAST" "FOLDERS" ${ARGN})
    if(NOT VISTREL_TESTS)
        return()
    endif()
    if(NOT ARG_LEAST)
        set(ARG_LEAST 0.95)
    endif()
    add_test(NAME ${name}
             COMMAND sh "${PROJECT_SOURCE_DIR}/tests/support/agreement_test.sh" "${PROJECT_SOURCE_DIR}/../shared"
                     $<TARGET_FILE:vistrel> ${ARG_LEAST} ${ARG_FOLDERS})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${VISTREL_TEST_ENVIRONMENT}")
endfunction()
