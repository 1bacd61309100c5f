// driver_fixture.h - every driver test starts from the state at program
// start: frame buffer clear, text state and pins zero, no GPIO events.
#ifndef PCD8544_TESTS_DRIVER_FIXTURE_H
#define PCD8544_TESTS_DRIVER_FIXTURE_H

#include <gtest/gtest.h>

#include "PCD8544.h"
#include "PCD8544_probe.h"
#include "gpio_recorder.h"
#include "picture.h"

namespace pcd8544::test {

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pcd8544_probe_reset();
    gpio_reset();
  }
  // The text state LCDInit leaves: cursor (0, 0), size 1, colour 1.
  static void as_after_init() { pcd8544_probe_set_text_state({0, 0, 1, 1}); }
  static pcd8544_text_state text_state() { return pcd8544_probe_get_text_state(); }
};

}  // namespace pcd8544::test

#endif
