// emulated.h - the panel model behind the emulated GPIO backend.
#ifndef PCD8544_GPIO_EMULATED_H
#define PCD8544_GPIO_EMULATED_H

#include "pcd8544_emulator.h"

namespace pcd8544::emu {

// The one process-wide controller that digitalWrite() drives.
Controller &emulated_panel();

}  // namespace pcd8544::emu

#endif
