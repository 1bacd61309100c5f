/*
 * python_launcher.c - the Python interpreter's own main(), built for the
 * target of a cross build against the target's libpython, so that the
 * Python tests run under qemu-user too. Debian cannot install python3:<arch>
 * beside the build machine's python3, but libpython3.X:<arch> (multiarch,
 * with the standard library) it can; pytest itself is architecture-free.
 */
#include <Python.h>

int main(int argc, char **argv) { return Py_BytesMain(argc, argv); }
