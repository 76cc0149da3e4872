# Build for the GP2X itself: its ARM920T (ARMv4T, ARM state only) and its
# Linux 2.4 kernel (old system-call ABI only, no futex, no kernel user
# helpers). Debian's bare-metal compiler (gcc-arm-none-eabi with
# libstdc++-arm-none-eabi-newlib) is made for ARMv4T in ARM state by default;
# the C library is newlib, and platform/gp2x_system is the layer that turns
# it into a program of Linux 2.4: start-up, system calls, threads.
#
#   cmake -S . -B build-gp2x -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x.cmake
#
# Every program is linked statically. Programs built here run on a PC under
# scripts/gp2x-emulator (qemu-arm as an ARMv4T under Linux 2.4.25), which
# CMAKE_CROSSCOMPILING_EMULATOR names for the build and the tests.

# Not "Linux": CMake's Linux platform assumes a shared C library and glibc.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Read by the project: link each program with the device's system layer.
set(GP2X_SYSTEM ON)

if(NOT GP2X_TOOLCHAIN_PREFIX)
  set(GP2X_TOOLCHAIN_PREFIX arm-none-eabi-)
endif()
set(GP2X_TOOLCHAIN_PREFIX "${GP2X_TOOLCHAIN_PREFIX}" CACHE STRING "Prefix of the bare-metal compiler's programs")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GP2X_TOOLCHAIN_PREFIX)

set(CMAKE_C_COMPILER ${GP2X_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_TOOLCHAIN_PREFIX}g++)
set(CMAKE_ASM_COMPILER ${GP2X_TOOLCHAIN_PREFIX}gcc)
# Without the system layer nothing links yet; the compiler checks build
# archives instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The CPU, in ARM state, with software floating point (the ARM920T has no
# FPU). The bare-metal compiler's enums are one byte where values allow: its
# libstdc++ was built so, and everything linked with it must agree (never
# -fno-short-enums). Sections per function let the linker drop what no
# program calls.
set(gp2x_cpu "-mcpu=arm920t -marm -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${gp2x_cpu} -ffunction-sections -fdata-sections")
# _GNU_SOURCE: g++ sets it by itself for glibc, so that standard C++ still
# sees POSIX's declarations; newlib needs it said.
# -Wno-psabi: GCC's notes that version 7.1 changed how ARM passes some
# iterators matter only across compilers; all C++ here is built by one.
set(CMAKE_CXX_FLAGS_INIT "${gp2x_cpu} -ffunction-sections -fdata-sections -D_GNU_SOURCE -Wno-psabi")
set(CMAKE_ASM_FLAGS_INIT "${gp2x_cpu}")
# The system layer brings its own start-up code (newlib's crt0 talks to a
# debugger, not to Linux).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nostartfiles -Wl,--gc-sections -Wl,-z,noexecstack")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_ARM qemu-arm)
if(NOT QEMU_ARM)
  message(FATAL_ERROR "qemu-arm is missing (apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/gp2x-emulator")
