# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686).
# The win32 thread model is preferred: the program makes its own threads with
# CreateThread, so nothing should pull in winpthreads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SNOWFIELD_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${SNOWFIELD_MINGW_PREFIX}-gcc-win32 ${SNOWFIELD_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SNOWFIELD_MINGW_PREFIX}-g++-win32 ${SNOWFIELD_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SNOWFIELD_MINGW_PREFIX}-windres REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${SNOWFIELD_MINGW_PREFIX}-objdump)
find_program(CMAKE_STRIP NAMES ${SNOWFIELD_MINGW_PREFIX}-strip)

# Headers and libraries come from the MinGW sysroot only; programs (the host
# tools) are found on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SNOWFIELD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
