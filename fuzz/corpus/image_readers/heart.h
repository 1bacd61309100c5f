// heart: 9 x 8 bitmap, made by img2bitmap from heart.pbm.
const uint8_t heart[] = {
    /* bank 0, rows 0-7 */
    0x0e, 0x1f, 0x3f, 0x7e, 0xfc, 0x7e, 0x3f, 0x1f, 0x0e,
}; // 9 x 8
