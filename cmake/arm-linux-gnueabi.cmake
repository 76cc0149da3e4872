# Cross build for the GP2X's ARM920T with Debian's arm-linux-gnueabi compiler
# (package g++-arm-linux-gnueabi), against the armel sysroot that
# scripts/make-arm-sysroot makes. Programs built here run under qemu-arm.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
#
# ARM_SYSROOT picks another sysroot (default: build-arm/sysroot in the source
# tree, shared by every ARM build directory); ARM_TOOLCHAIN_PREFIX another
# compiler, such as one made for the device's own C library.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

if(NOT ARM_SYSROOT)
  get_filename_component(ARM_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-arm/sysroot" ABSOLUTE)
endif()
set(ARM_SYSROOT "${ARM_SYSROOT}" CACHE PATH "armel sysroot made by scripts/make-arm-sysroot")
if(NOT ARM_TOOLCHAIN_PREFIX)
  set(ARM_TOOLCHAIN_PREFIX arm-linux-gnueabi-)
endif()
set(ARM_TOOLCHAIN_PREFIX "${ARM_TOOLCHAIN_PREFIX}" CACHE STRING "Prefix of the cross compiler's programs")
# try_compile projects read this file again and need the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARM_SYSROOT ARM_TOOLCHAIN_PREFIX)

if(NOT IS_DIRECTORY "${ARM_SYSROOT}/usr/include")
  message(FATAL_ERROR "No ARM sysroot at ${ARM_SYSROOT}: run scripts/make-arm-sysroot first")
endif()

set(CMAKE_C_COMPILER ${ARM_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ARM_TOOLCHAIN_PREFIX}g++)

set(CMAKE_SYSROOT "${ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Our own objects use only what the ARM920T has. Debian's armel libraries are
# built for ARMv5TE, which qemu-arm runs but the device does not.
# -Wno-psabi: GCC's notes that version 7.1 changed how ARM passes some
# iterators matter only across compilers; all C++ here is built by one.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t -marm -Wno-psabi")

# pkg-config (for ddjvuapi and the like) reads the sysroot's .pc files only.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${ARM_SYSROOT}/usr/lib/pkgconfig:${ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ARM_SYSROOT}")

# Test programs, test discovery and build-time generators run through this.
find_program(QEMU_ARM qemu-arm)
if(NOT QEMU_ARM)
  message(FATAL_ERROR "qemu-arm is missing (apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_ARM};-L;${ARM_SYSROOT}")
