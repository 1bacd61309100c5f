# Cross build for 32-bit Raspberry Pi OS / Debian armhf with Debian's cross
# compiler (g++-arm-linux-gnueabihf) and multiarch libraries
# (dpkg --add-architecture armhf; libpng-dev:armhf, libgpiod-dev:armhf).
#
# Our code is compiled for ARMv6 with VFP, hard float (the ARM1176 of the
# Pi 1 and Pi Zero), which later boards run as well. Debian's armhf
# toolchain and libraries target ARMv7 (Thumb-2) though, and the parts of
# them linked into the program (the C start-up files, libgcc's helpers) keep
# it from starting on an ARMv6 board: a cross-built program serves the Pi 2,
# 3, 4, 5 and Zero 2 W on a 32-bit OS. For the Pi 1 and Zero, build on the
# board itself (Raspberry Pi OS's compiler and libraries are ARMv6). See
# docs/install.md.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(PCD8544_TRIPLET arm-linux-gnueabihf)
set(PCD8544_DEBIAN_ARCH armhf)

set(CMAKE_C_COMPILER ${PCD8544_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PCD8544_TRIPLET}-g++)
set(_pcd8544_armv6 "-march=armv6+fp -mfpu=vfp -mfloat-abi=hard -marm")
set(CMAKE_C_FLAGS_INIT "${_pcd8544_armv6}")
set(CMAKE_CXX_FLAGS_INIT "${_pcd8544_armv6}")
set(PCD8544_ARMV6 ON)  # checked by the test objects_are_armv6

set(PCD8544_QEMU qemu-arm)
set(PCD8544_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
