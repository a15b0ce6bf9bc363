# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and
# std::mutex work). Everything links statically: the .exe and the .vst3 need no MinGW DLLs.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DLIRONDO4_WINDOWS_DEPS=<folder with the cross-built libpng, libjpeg and expat>

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LIRONDO4_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LIRONDO4_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LIRONDO4_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LIRONDO4_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LIRONDO4_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LIRONDO4_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The cross-built libraries (libpng, libjpeg, expat) are searched next to MinGW's own headers and libraries.
set(CMAKE_FIND_ROOT_PATH /usr/${LIRONDO4_MINGW_TRIPLE})
if(DEFINED LIRONDO4_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${LIRONDO4_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's (its juceaide helper runs there); the cross search
# does not look in Debian's multiarch folder, so it is named.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB LIRONDO4_JUCE_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(LIRONDO4_JUCE_DIRS)
        list(GET LIRONDO4_JUCE_DIRS 0 LIRONDO4_JUCE_DIR)
        set(JUCE_DIR "${LIRONDO4_JUCE_DIR}" CACHE PATH "JUCE's CMake package")
    endif()
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the cross-built programs, e.g. for try_run.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
