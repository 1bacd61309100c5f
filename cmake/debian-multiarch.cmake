# Finding the target's libraries in a Debian multiarch cross build: headers
# in /usr/include (and /usr/include/<triplet>), libraries in
# /usr/lib/<triplet>, pkg-config files beside them; never the build
# machine's own libraries.
set(CMAKE_LIBRARY_ARCHITECTURE ${PCD8544_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${PCD8544_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PCD8544_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Installed the multiarch way, as GNUInstallDirs does for native builds.
set(CMAKE_INSTALL_LIBDIR lib/${PCD8544_TRIPLET})

# Tests run under qemu-user. With the target's C library installed through
# multiarch (libc6:<arch>, which libpng-dev:<arch> brings), qemu needs no
# prefix. The cross toolchain's own copy (libc6-<arch>-cross, 2.36-8cross1 on
# Debian 12) is the fallback; under qemu its fork() child crashes, which the
# tests that start a program of their own would show.
if(EXISTS /lib/${PCD8544_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PCD8544_QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PCD8544_QEMU} -L /usr/${PCD8544_TRIPLET})
endif()
