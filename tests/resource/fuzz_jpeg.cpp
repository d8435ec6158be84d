// JPEG data of any bytes through JpegToDib and JpegToBitmap32.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "fuzz_image_limits.h"
#include "gfx/dib_surface.h"
#include "resource/image_decode.h"
#include "support/image_writer.h"

namespace {

// The libjpeg error manager has to stay the first member: Jump gets a pointer to it and casts that
// back to Errors to reach the jump buffer.
struct Errors {
  jpeg_error_mgr library;
  jmp_buf jump;
};

void Quiet(j_common_ptr) {}
// libjpeg requires that error_exit does not return, and its default ends the process, so this
// jumps back into SmallEnough.
void Jump(j_common_ptr info) {
  longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// Whether the picture declares a size worth decoding.
bool SmallEnough(const uint8_t* data, size_t size) {
  jpeg_decompress_struct info;
  Errors errors;
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = Jump;
  errors.library.output_message = Quiet;
  // The jump target must be set before the first libjpeg call that can fail.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return true;  // let the decoder meet the same error
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // The limit is inclusive: 2048 by 2048 is exactly 4194304 pixels and passes. Only the header has
  // been read by now.
  bool small = uint64_t{info.image_width} * info.image_height <= kFuzzMaxPixels;
  jpeg_destroy_decompress(&info);
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string generated;
  if (size > 0 && (data[0] & 1)) {
    // Odd first byte: a picture written by libjpeg, then damaged.
    if (size < 4) return 0;
    int components = data[1] % 3 == 0 ? 1 : data[1] % 3 == 1 ? 3 : 4;
    // The remainder plus one keeps both sides between 1 and 48, never zero.
    uint32_t width = 1 + data[2] % 48, height = 1 + data[3] % 48;
    std::string samples;
    for (size_t i = 4; i < size; ++i) samples += static_cast<char>(data[i] * 53);
    generated = testsupport::EncodeJpeg(width, height, components, samples, 50 + data[1] % 50);
    // The edits reuse the sample bytes, at most 30 of them, which makes ten overwrites of three
    // bytes each.
    ApplyEdits(generated, data + 4, size - 4 < 30 ? size - 4 : 30);
    data = reinterpret_cast<const uint8_t*>(generated.data());
    size = generated.size();
  }
  // The size check comes after the damage, because an overwrite can change the dimensions in the
  // header.
  if (size == 0 || !SmallEnough(data, size)) return 0;
  JpegToDib(data, static_cast<uint32_t>(size));
  JpegToBitmap32(data, static_cast<uint32_t>(size));
  return 0;
}
