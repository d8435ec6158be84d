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
//   display_node.h     DisplayNode, ImageNode: the display tree and its dirty rectangles
//   tile_screen.h      TileScreen, DirtyTileMap: dirty cells painted in runs
//   window_screen.h    WindowScreen: the tree's root bound to a window, painted through a back strip
//   text_font.h        TextFont: a font at the normal and the four-times size
//   text_render.h      Downsample4x4 of the anti-aliased text

#include "gfx/bitmap_types.h"
#include "gfx/blend_tables.h"
#include "gfx/bmp_writer.h"
#include "gfx/dib_surface.h"
#include "gfx/display_node.h"
#include "gfx/gfx_environment.h"
#include "gfx/packed_dib.h"
#include "gfx/pixel_ops.h"
#include "gfx/text_font.h"
#include "gfx/text_render.h"
#include "gfx/tile_screen.h"
#include "gfx/window_screen.h"
