#pragma once
// The 16-bit blitter library: software pixel operations on 5:5:5 pixels whose bit 15 is a mark.
//
//   tables.h      BuildBlendTables and the lookup tables it fills (run once at start-up)
//   operations.h  BltParam, BltFunc, the fourteen operations in their integer and SIMD forms and
//                 four bit-15 policies, and the eight operation tables
//
// The rest of the runtime draws through the 32 bpp drawing library; start-up only builds these tables.

#include "blit16/operations.h"
#include "blit16/tables.h"
