# Cross build for 32-bit Windows with Debian's mingw-w64; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix thread model by default: GoogleTest and the tests need std::mutex
# and std::thread, which the win32 one lacks. Its runtime, winpthread, calls
# functions that Windows XP does not have (GetTickCount64), so sorvane.exe
# itself is built with the win32 model: mingw-i686-win32.cmake.
if(NOT SORVANE_THREAD_MODEL)
  set(SORVANE_THREAD_MODEL posix)
endif()
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${SORVANE_THREAD_MODEL})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${SORVANE_THREAD_MODEL})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(SORVANE_WINE wine PATHS /usr/bin /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SORVANE_WINE})
endif()
