# Included by the main build when it builds its tests. With clang present, the fuzzers are built in
# their own tree (fuzz/CMakeLists.txt) as part of the normal build, and the test run replays the
# committed corpus and then fuzzes each target for a bounded number of runs under the sanitizers.
include(${PROJECT_SOURCE_DIR}/cmake/ClangTree.cmake)
option(LIRONDO4_FUZZ "Build and run the fuzzers (needs clang)" ON)

if(NOT LIRONDO4_FUZZ OR NOT LIRONDO4_CLANG OR NOT LIRONDO4_CLANGXX)
    message(STATUS "Fuzzers: off (clang not found or LIRONDO4_FUZZ=OFF)")
    return()
endif()

set(LIRONDO4_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LIRONDO4_FUZZ_BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz)
lirondo4_add_clang_tree(lirondo4_fuzzers ${LIRONDO4_FUZZ_DIR} ${LIRONDO4_FUZZ_BINARY_DIR})

# halt_on_error turns every sanitizer report into a failed run; the suppressions name the reports
# that come from JUCE's own sources and cannot be fixed here.
set(LIRONDO4_FUZZ_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${LIRONDO4_FUZZ_DIR}/ubsan.supp")

foreach(target patch_reader state)
    set(fuzzer ${LIRONDO4_FUZZ_BINARY_DIR}/${target}_fuzzer)
    set(corpus ${LIRONDO4_FUZZ_DIR}/corpus/${target})

    add_test(NAME fuzz_${target}_corpus
        COMMAND ${CMAKE_COMMAND} -DFUZZER=${fuzzer} -DCORPUS=${corpus} -DMODE=replay
                -P ${LIRONDO4_FUZZ_DIR}/RunFuzzer.cmake)
    add_test(NAME fuzz_${target}_runs
        COMMAND ${CMAKE_COMMAND} -DFUZZER=${fuzzer} -DCORPUS=${corpus} -DMODE=fuzz
                -DSCRATCH=${LIRONDO4_FUZZ_BINARY_DIR}/scratch/${target}
                -P ${LIRONDO4_FUZZ_DIR}/RunFuzzer.cmake)
    set_tests_properties(fuzz_${target}_corpus fuzz_${target}_runs PROPERTIES
        ENVIRONMENT "${LIRONDO4_FUZZ_ENV}"
        TIMEOUT 240
        LABELS fuzz)
endforeach()
