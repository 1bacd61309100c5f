# Cross build for the ARMv6 boards (Raspberry Pi 1, Zero, Zero W) with
# Debian's armel toolchain (g++-arm-linux-gnueabi): ARMv6, ARM state, soft
# float, so that every object linked in, Debian's C start-up files and
# libgcc's helpers included, runs on the ARM1176. This is the userland of
# Debian's armel port, whose "rpi" kernel flavour serves these boards.
#
# The target's libraries (libgpiod) cannot be installed beside this
# machine's through multiarch (Debian 12's armel libc lags the security
# suite's amd64 one), so they come from a sysroot of unpacked packages:
# apt-get download libgpiod-dev:armel libgpiod2:armel, then dpkg-deb -x each
# into PCD8544_ARMEL_SYSROOT (by default build/pi/armel/sysroot, which
# make test-pi makes). The C and C++ libraries are the toolchain's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(PCD8544_TRIPLET arm-linux-gnueabi)
set(PCD8544_DEBIAN_ARCH armel)

set(CMAKE_C_COMPILER ${PCD8544_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PCD8544_TRIPLET}-g++)
set(_pcd8544_armv6 "-march=armv6 -marm -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${_pcd8544_armv6}")
set(CMAKE_CXX_FLAGS_INIT "${_pcd8544_armv6}")

if(NOT PCD8544_ARMEL_SYSROOT)
  get_filename_component(PCD8544_ARMEL_SYSROOT
                         "${CMAKE_CURRENT_LIST_DIR}/../build/pi/armel/sysroot" ABSOLUTE)
endif()
set(PCD8544_ARMEL_SYSROOT "${PCD8544_ARMEL_SYSROOT}" CACHE PATH
    "unpacked armel -dev packages (libgpiod-dev:armel, libgpiod2:armel)")
set(_pcd8544_libs ${PCD8544_ARMEL_SYSROOT}/usr/lib/${PCD8544_TRIPLET})
# CMake reads this file again for each try-compile project, without the
# cache: the sysroot is carried there, or those runs would point pkg-config's
# environment (set below, shared by the whole process) back at the default.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PCD8544_ARMEL_SYSROOT)

set(CMAKE_LIBRARY_ARCHITECTURE ${PCD8544_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${PCD8544_ARMEL_SYSROOT} /usr/${PCD8544_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${_pcd8544_libs}/pkgconfig:${PCD8544_ARMEL_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PCD8544_ARMEL_SYSROOT})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_pcd8544_libs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_pcd8544_libs}")
set(CMAKE_INSTALL_LIBDIR lib/${PCD8544_TRIPLET})
