#pragma once
// The drawing library.
//
//   bitmap_types.h     DIB header, colour-table and BMP file-header layouts; Rect, Color32
//   packed_dib.h       PackedDib: a DIB in memory, conversion between pixel formats
//   dib_surface.h      DibSurface: 8 and 32 bpp surfaces, clipping, stretch set-up, BlitParams, Blt
//   pixel_ops.h        the two pixel-operation drivers (19 slots each)
//   blend_tables.h     the blend tables and RGB <-> HLS
//   gfx_environment.h  GfxEnvironment: arithmetic form, vector level, the text work surface
//   bmp_writer.h       MmioFile and BmpWriter

#include "gfx/bitmap_types.h"
#include "gfx/blend_tables.h"
#include "gfx/bmp_writer.h"
#include "gfx/dib_surface.h"
#include "gfx/gfx_environment.h"
#include "gfx/packed_dib.h"
#include "gfx/pixel_ops.h"
