const uint8_t t[6] = {1, 2, 3, 0x10, 0x20, 255}; // 3 x 12
