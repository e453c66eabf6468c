# Cross-building for 64-bit Windows with MinGW-w64 from a Debian host:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZANSO_MINGW_PREFIX x86_64-w64-mingw32)

# Debian's packages offer each compiler with the win32 and the posix thread model; the
# program has one thread, and the win32 model links no thread library into it.
find_program(CMAKE_C_COMPILER NAMES ${ZANSO_MINGW_PREFIX}-gcc-win32 ${ZANSO_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZANSO_MINGW_PREFIX}-g++-win32 ${ZANSO_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZANSO_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ZANSO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
