// The Win32 kernel layer under another name, so that the delayed layer can
// call it: the types come from the header first, then the definitions.
#include "exchange_kernel.h"
#define kernel win32_kernel
#include "kernel_win32.cpp"
