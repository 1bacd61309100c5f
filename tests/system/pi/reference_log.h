// reference_log.h - what the reference builds of the status program share
// (reference_gpio.cpp, spi/reference_spi.cpp): the log of their calls, the
// readings from the environment and the GPIO calls in the test recorder's
// words (reference_log.cpp).
#pragma once

#include <stdio.h>

// The log named by PCD8544_REFERENCE_LOG, opened at the first call.
FILE *reference_log();

// The whole number in the environment variable NAME; the run ends with
// status 99 where it is not set or not a number.
unsigned long reference_number(const char *name);
