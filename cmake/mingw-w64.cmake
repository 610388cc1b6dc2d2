# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads
# variant: the win32 one has no std::thread). Test programs run under Wine.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VENDARO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VENDARO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VENDARO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VENDARO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VENDARO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: no libstdc++, libgcc or winpthread DLLs to ship
# or to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test programs through Wine's 64-bit loader.
find_program(VENDARO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VENDARO_WINE64)
  find_program(VENDARO_WINE64 NAMES wine64 wine)
endif()
if(VENDARO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VENDARO_WINE64})
endif()
