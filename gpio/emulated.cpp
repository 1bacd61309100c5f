// emulated.cpp - the four GPIO calls (and wiringPi's two SPI calls) driving the emulated panel
// instead of pins: the process-wide EmulatedPanel (emulator/emulated_panel.h) does the work;
// delay() is the program's once-per-cycle point, where the panel ends a frame (view, captures)
// before it sleeps.
#include <cstdlib>

#include "emulated_panel.h"
#include "gpio.h"

using pcd8544::emu::EmulatedPanel;

extern "C" {

int wiringPiSetup(void) { return EmulatedPanel::instance().setup() ? 0 : -1; }

void pinMode(int pin, int mode) { EmulatedPanel::instance().pin_mode(pin, mode); }

void digitalWrite(int pin, int value) { EmulatedPanel::instance().write(pin, value); }

int wiringPiSPISetup(int channel, int speed) {
  return EmulatedPanel::instance().spi_setup(channel, speed);
}

int wiringPiSPIDataRW(int channel, unsigned char *data, int len) {
  return EmulatedPanel::instance().spi_transfer(channel, data, len);
}

void delay(unsigned int howLong) {
  EmulatedPanel &panel = EmulatedPanel::instance();
  if (panel.end_frame(howLong)) std::exit(0);
  panel.sleep(howLong);
}
}
