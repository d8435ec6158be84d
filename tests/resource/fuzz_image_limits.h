#pragma once
// The image fuzzers skip pictures that declare more pixels than this: the decoders lay out what a
// picture declares (up to 4 GiB), which is right for a title's pictures but would only measure the
// fuzzer's memory limit here.
#include <cstdint>

inline constexpr uint64_t kFuzzMaxPixels = 1u << 22;

#include <cstddef>
#include <string>

// Overwrites bytes of an encoded picture with (offset, value) pairs from `edits`: a valid picture
// damaged in a few places reaches much deeper into a decoder than random bytes do.
inline void ApplyEdits(std::string& encoded, const uint8_t* edits, size_t size) {
  if (encoded.empty()) return;
  for (size_t i = 0; i + 3 <= size; i += 3) {
    size_t offset = (size_t{edits[i]} << 8 | edits[i + 1]) % encoded.size();
    encoded[offset] = static_cast<char>(edits[i + 2]);
  }
}
