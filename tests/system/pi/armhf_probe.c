/*
 * armhf_probe.c - the smallest program that shows whether a build starts:
 * make test-pi links it statically with Debian's armhf toolchain for ARMv6
 * (-march=armv6+fp -mfpu=vfp -mfloat-abi=hard -marm, as
 * cmake/toolchain-armhf.cmake compiles our code) and runs it on the
 * emulated Pi Zero. Its own code is ARMv6; what the linker adds from
 * Debian's armhf C library and start-up files is ARMv7 with Thumb-2.
 */
#include <stdio.h>

int main(void) {
  puts("armhf probe started");
  return 0;
}
