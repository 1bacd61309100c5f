// emulated.cpp - the four GPIO calls driving a PCD8544 model instead of pins.
#include "emulated.h"

#include <chrono>
#include <thread>

#include "gpio.h"

namespace pcd8544::emu {

Controller &emulated_panel() {
  static Controller panel;
  return panel;
}

}  // namespace pcd8544::emu

namespace {

// Default wiring, the GPIO library's pins 0-4.
bool line_for_pin(int pin, pcd8544::emu::Line *line) {
  using pcd8544::emu::Line;
  static const Line kLines[5] = {Line::kSclk, Line::kSdin, Line::kDc, Line::kSce, Line::kRes};
  if (pin < 0 || pin > 4) return false;
  *line = kLines[pin];
  return true;
}

}  // namespace

extern "C" {

int wiringPiSetup(void) {
  return 0;
}

void pinMode(int, int) {}

void digitalWrite(int pin, int value) {
  pcd8544::emu::Line line;
  if (line_for_pin(pin, &line)) pcd8544::emu::emulated_panel().set_line(line, value != 0);
}

void delay(unsigned int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}
