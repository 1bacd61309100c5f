/* Uses the driver and provides no GPIO calls: must not link. */
#include "PCD8544.h"

int main(void) {
  LCDInit(0, 1, 2, 3, 4, 45);
  return 0;
}
