include_guard(GLOBAL)

# A build tree of its own, compiled by clang as part of the normal build: the fuzzers and the
# ThreadSanitizer tests each build the whole plug-in library, JUCE's sources included, again with
# their instrumentation in such a tree.
find_program(LIRONDO4_CLANG clang)
find_program(LIRONDO4_CLANGXX clang++)
include(ExternalProject)

function(lirondo4_add_clang_tree target source_dir binary_dir)
    ExternalProject_Add(${target}
        SOURCE_DIR ${source_dir}
        BINARY_DIR ${binary_dir}
        CMAKE_GENERATOR ${CMAKE_GENERATOR}
        CMAKE_ARGS
            -DCMAKE_C_COMPILER=${LIRONDO4_CLANG}
            -DCMAKE_CXX_COMPILER=${LIRONDO4_CLANGXX}
            -DCMAKE_BUILD_TYPE=Release
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        USES_TERMINAL_BUILD ON)
endfunction()
