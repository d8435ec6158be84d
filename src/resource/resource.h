#pragma once
// Resource files and media decoding: what the rest of the runtime reads the title's data with.
//
//   archive.h      archives of versions 3 to 6, folder sources, the factory and the loading helpers
//   byte_stream.h  FileStream and ArchiveStream, the sequential reads of the sound sources
//   mapped_file.h  file views for packed entries and extraction; the LZSS decoder
//   def_parse.h    DEF files (DefParse, DEFELEM)
//   chunk_list.h   the tagged-chunk framing of the save data
//   dib.h          packed DIB blocks and the BMP helpers
//   image_decode.h JPEG, TIFF and PNG data to packed DIBs
//   script_image.h the script-side picture loader

#include "resource/archive.h"
#include "resource/byte_stream.h"
#include "resource/chunk_list.h"
#include "resource/def_parse.h"
#include "resource/dib.h"
#include "resource/image_decode.h"
#include "resource/mapped_file.h"
#include "resource/script_image.h"
