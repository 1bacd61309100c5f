// bitmap_image.h - pictures for the panel: reading PNG and PBM/PGM/PPM files
// (picture_read.h), scaling them down and turning them into 1-bit images by
// a threshold or by dithering, in the banded layout of LCDdrawbitmap() and
// the frame buffer (one_bit.h), and writing and reading the C tables that
// hold such bitmaps (c_table.h).
//
// Used by tools/img2bitmap and tools/logogen, and by the tests.
#ifndef PCD8544_TOOLS_BITMAP_IMAGE_H
#define PCD8544_TOOLS_BITMAP_IMAGE_H

#include "c_table.h"
#include "one_bit.h"
#include "picture_read.h"

#endif
