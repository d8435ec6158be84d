#pragma once
// Encoded pictures in memory to packed DIB blocks (see dib.h), and the surfaces made from them.
// Every decoder reports failure by returning null.

#include <cstdint>
#include <memory>

#include "resource/dib.h"

class Archive;
class DibSurface;

// 24 bits per pixel, no colour table. Greyscale and CMYK pictures are converted to RGB; corrupt
// data gives null (libjpeg's text goes to the standard error stream).
DibBlock JpegToDib(const uint8_t* data, uint32_t size);
std::unique_ptr<DibSurface> JpegToBitmap32(const uint8_t* data, uint32_t size);

// 1, 4, 8, 24 or 32 bits per pixel by the picture's layout; palette, greyscale and bilevel pictures
// come with their colour table. Tiled, planar-separate and more-than-four-sample pictures give null.
DibBlock TiffToDib(const uint8_t* data, uint32_t size);

// 1, 4, 8, 24 or 32 bits per pixel by the picture's colour type (pictures with transparency and
// grey-alpha pictures as 32 bits B, G, R, A). A library error shows the "libpng error" box and gives
// null; library warnings go to the debug output.
DibBlock PngToDib(const uint8_t* data, uint32_t size);
// PngToDib of an entry of `source`; a missing entry throws "File not found '%s'.".
DibBlock PngLoadFromArchive(Archive* source, const char* name);

std::unique_ptr<DibSurface> CloneDibSurface32(const DibSurface* source);
