# Cross build for 64-bit Raspberry Pi OS / Debian arm64 (Pi 3, 4, 5, Zero 2 W,
# Compute Modules 3 and later) with Debian's cross compiler
# (g++-aarch64-linux-gnu) and multiarch libraries (dpkg --add-architecture
# arm64; libpng-dev:arm64, libgpiod-dev:arm64). Tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PCD8544_TRIPLET aarch64-linux-gnu)
set(PCD8544_DEBIAN_ARCH arm64)

set(CMAKE_C_COMPILER ${PCD8544_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PCD8544_TRIPLET}-g++)

set(PCD8544_QEMU qemu-aarch64)
set(PCD8544_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
