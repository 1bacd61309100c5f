#!/usr/bin/env python3
"""One change to qemu's register log (the SPI proof's tamper tests).

  tamper.py byte N IN OUT   the Nth SPI FIFO byte (from 1) changed
  tamper.py dc N IN OUT     the Nth GPIO write that touches D/C (GPIO 27)
                            made the other way (GPSET0 <-> GPCLR0)
  tamper.py cut N IN OUT    the Nth FIFO byte and the rest of its transfer
                            dropped (chip-enable still rises at its end)
  tamper.py stray N IN OUT  the Nth FIFO byte sent once more after its
                            transfer, with chip-enable high
  tamper.py clock N IN OUT  the Nth write of the clock divider (CLK) halved:
                            the clock twice as fast
Exit status 2 when the change would change nothing.
"""
import re
import sys

how, n, source, target = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
WRITE = re.compile(r" addr 0x([0-9a-f]+) value 0x([0-9a-f]+) .*name '([^']+)'")


def parse(line):
    m = WRITE.search(line)
    if not m or "memory_region_ops_write" not in line:
        return None
    return int(m.group(1), 16) & 0xFFF, int(m.group(2), 16), m.group(3)


out, fifo, dc_writes, cutting, stray, clocks = [], 0, 0, False, None, 0
with open(source) as f:
    lines = f.readlines()
for line in lines:
    w = parse(line)
    if w and w[2] == "bcm2835-spi" and w[0] == 0x04:
        fifo += 1
        if how == "byte" and fifo == n:
            line = line.replace(" value 0x%x " % w[1], " value 0x%x " % (w[1] ^ 1))
        if how == "cut" and fifo == n:
            cutting = True
        if how == "stray" and fifo == n:
            stray = line
        if cutting:
            continue
    elif w and w[2] == "bcm2835-spi" and w[0] == 0x08:
        clocks += 1
        if how == "clock" and clocks == n:
            line = line.replace(" value 0x%x " % w[1], " value 0x%x " % (w[1] // 2))
    elif w and w[2] in ("bcm2835_gpio", "bcm2838_gpio") and w[0] in (0x1C, 0x28):
        if w[0] == 0x1C and w[1] >> 8 & 1:  # chip-enable up: a transfer's end
            cutting = False
            out.append(line)
            if stray:
                out.append(stray)
                stray = None
            continue
        if w[1] >> 27 & 1:
            dc_writes += 1
            if how == "dc" and dc_writes == n:
                other = "28" if w[0] == 0x1C else "1c"
                line = re.sub(r" addr 0x([0-9a-f]*?)(1c|28) ", r" addr 0x\g<1>%s " % other, line)
    out.append(line)
with open(target, "w") as f:
    f.writelines(out)
sys.exit(2 if out == lines else 0)
