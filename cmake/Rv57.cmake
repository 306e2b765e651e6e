# Shared build settings and helpers for the project's targets.

set(RV57_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

if(RV57_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz tree (clang): every library and program is coverage-instrumented for libFuzzer and runs
# under AddressSanitizer and UndefinedBehaviorSanitizer, so that the fuzzer can steer into the
# parsers the targets call and a fault anywhere below a target stops it. Qt itself is not
# instrumented.
if(RV57_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "RV57_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # `cmake --build ... --target fuzz_targets` builds them all; fuzz/targets.txt lists their names.
    add_custom_target(fuzz_targets)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt
         CONTENT "$<JOIN:$<TARGET_PROPERTY:fuzz_targets,RV57_FUZZ_NAMES>,\n>\n")
endif()

# rv57_target_defaults(TARGET): warnings everywhere, errors in Debug.
function(rv57_target_defaults target)
    target_compile_options(${target} PRIVATE ${RV57_WARNINGS} $<$<CONFIG:Debug>:-Werror>)
endfunction()

# rv57_library(NAME SOURCES ... DEPS ...): one static library per subsystem.
function(rv57_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    rv57_target_defaults(${name})
endfunction()

# The test programs' shared part: the executable with the project's definitions, in the tests
# folder, and its ctest entry (TIMEOUT 300 s unless given) with the sanitizers' options and
# ENVIRONMENT. rv57_test and rv57_x11_test add their main and their platform.
set(RV57_TEST_SANITIZER_OPTIONS
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
function(rv57_test_program name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINK;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    target_compile_definitions(${name} PRIVATE RV57_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               RV57_PROGRAM_DIR="${RV57_PROGRAM_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    rv57_target_defaults(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    list(APPEND ARG_ENVIRONMENT ${RV57_TEST_SANITIZER_OPTIONS})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${ARG_ENVIRONMENT}" LABELS "${ARG_LABELS}")
endfunction()

# rv57_test(NAME SOURCES ... DEPS ... [LABELS ...]): a GoogleTest executable run by ctest on
# Qt's offscreen platform.
function(rv57_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
    rv57_test_program(${name} SOURCES ${ARG_SOURCES} TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_LABELS}
        LINK ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Qt6::Test
        ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# rv57_x11_test(NAME SOURCES ... DEPS ... [TIMEOUT]): a GoogleTest executable whose main
# (tests/support/x11main.cpp) starts an Xvfb of its own and runs the tests on Qt's X11 platform
# with the skins built.
function(rv57_x11_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    rv57_test_program(${name} TIMEOUT ${ARG_TIMEOUT}
        SOURCES ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/x11main.cpp
        LINK ${ARG_DEPS} GTest::gtest Qt6::Test Qt6::Widgets X11::X11)
    add_dependencies(${name} rv57_skins)
endfunction()

# rv57_fuzz(NAME SOURCES ... DEPS ...): a fuzz target named fuzz_<subject> whose seeds live in
# tests/fuzz/seeds/NAME. With RV57_FUZZ=ON (clang) it is a libFuzzer program; otherwise the same
# entry point is linked with a small driver that replays the seeds and a fixed number of
# deterministic mutations of them, and runs as a test.
function(rv57_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT name MATCHES "^fuzz_[a-z0-9_]+$")
        message(FATAL_ERROR "fuzz target ${name}: fuzz targets are named fuzz_<subject>")
    endif()
    set(seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
    if(NOT IS_DIRECTORY ${seeds})
        message(FATAL_ERROR "fuzz target ${name}: no seed folder ${seeds}")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    rv57_target_defaults(${name})
    if(RV57_FUZZ)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzz_targets ${name})
        set_property(TARGET fuzz_targets APPEND PROPERTY RV57_FUZZ_NAMES ${name})
    else()
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
        add_test(NAME ${name} COMMAND ${name} ${seeds})
        set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${RV57_TEST_SANITIZER_OPTIONS}")
    endif()
endfunction()

# rv57_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (built, not run by ctest).
function(rv57_bench name)
    if(NOT RV57_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
