// pad.cpp - PAD_BYTES bytes of code that nothing calls, linked ahead of the
// driver so that it lands elsewhere in the program, as unrelated changes
// to the program would move it.
#define PCD8544_STR2(x) #x
#define PCD8544_STR(x) PCD8544_STR2(x)
asm(".text\n"
    ".globl pcd8544_bench_pad\n"
    "pcd8544_bench_pad:\n"
    ".fill " PCD8544_STR(PAD_BYTES) ", 1, 0\n");
