# Included by the tests' build. The tests of code that threads share (a host saving and restoring
# while the editor writes and the audio thread plays, the editor holding the processor's locks, two
# auditions at once) run once more under ThreadSanitizer: with clang present, tests/threads is built
# as its own tree during the normal build, and CTest runs the tests named below there.
include(${PROJECT_SOURCE_DIR}/cmake/ClangTree.cmake)
option(LIRONDO4_TSAN "Build and run the thread tests under ThreadSanitizer (needs clang)" ON)

if(NOT LIRONDO4_TSAN OR NOT LIRONDO4_CLANG OR NOT LIRONDO4_CLANGXX)
    message(STATUS "Thread tests under ThreadSanitizer: off (clang not found or LIRONDO4_TSAN=OFF)")
    return()
endif()

set(LIRONDO4_THREADS_BINARY_DIR ${CMAKE_BINARY_DIR}/threads)
lirondo4_add_clang_tree(lirondo4_thread_tests ${CMAKE_CURRENT_LIST_DIR}/threads ${LIRONDO4_THREADS_BINARY_DIR})

# Every thread test, by name; a new one is added here and to the sources in threads/CMakeLists.txt.
set(LIRONDO4_THREAD_TESTS
    StateThreads.*
    StateBlob.HostSavesWhileTheEditorChangesTheSound
    BlockHandoff.NewShapeIsTakenOnceTheLockIsFree
    BlockHandoff.BlockReturnsWhileTheEditorHoldsItsLocks
    AuditionJudge.RepeatableAndIdenticalOnTwoThreadsAtOnce
    AuditionStop.*
    AuditionChainReuse.AStoppedRenderEndsAtOnceAndLeavesTheChainFitForTheNext)
list(JOIN LIRONDO4_THREAD_TESTS ":" filter)

add_test(NAME Threads.UnderThreadSanitizer
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/threads/run-under-tsan.sh
            ${LIRONDO4_THREADS_BINARY_DIR}/lirondo4_thread_tests --gtest_filter=${filter})
set_tests_properties(Threads.UnderThreadSanitizer PROPERTIES
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
    TIMEOUT 600
    LABELS threads)

add_test(NAME Threads.RandomiserUnderThreadSanitizer
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/support/with-xvfb.sh bash ${CMAKE_CURRENT_LIST_DIR}/threads/run-under-tsan.sh
            ${LIRONDO4_THREADS_BINARY_DIR}/lirondo4_thread_ui_tests --gtest_filter=Randomiser.*)
set_tests_properties(Threads.RandomiserUnderThreadSanitizer PROPERTIES
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
    TIMEOUT 600
    LABELS threads)
