# Fuzz target helpers.
#
# sysopkit_fuzz_checks_uninstrumented(target): the target's own sources (the
# harness and the checks of each result) get no coverage instrumentation, so
# the fuzzer spends its time and its feedback on the code under test.
#
# Seed programs: sysopkit_seed_program(seed_NAME SAMPLES laston.cpp ...
#   SOURCES seed_name.cpp [LIBS lib...]) builds a generator of a fuzz
# target's starting corpus from the sample board writers named under
# SAMPLES (files of samples/) and the target's own MakeSeeds.
include_guard(GLOBAL)

function(sysopkit_seed_program name)
  cmake_parse_arguments(SEED "" "" "SAMPLES;SOURCES;LIBS" ${ARGN})
  list(TRANSFORM SEED_SAMPLES PREPEND ${PROJECT_SOURCE_DIR}/samples/)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/fuzz/support/seed_main.cpp ${SEED_SAMPLES} ${SEED_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE files console_core sysopkit_warnings ${SEED_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

function(sysopkit_fuzz_checks_uninstrumented target)
  target_compile_options(${target} PRIVATE
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/support/coverage-ignore.txt)
endfunction()
