# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (apt-get install g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# The console programs and suite build; the windowed programs and the tests
# are left out (no X11 or GoogleTest for the target). The programs run under
# qemu-user (apt-get install qemu-user): qemu-aarch64 -L /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How the build machine runs the target's programs, where qemu-user is there.
find_program(BENCH_QEMU_AARCH64 qemu-aarch64)
if(BENCH_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${BENCH_QEMU_AARCH64};-L;/usr/aarch64-linux-gnu")
endif()
