/*
 * Maps file ranges into memory, growing writable files on demand, and separately decodes LZSS data
 * between plain buffers. Attach must come before Map, since it supplies the descriptor, mode and
 * size that Map checks against. An object holds one view at a time, so an address from Map dies at
 * the next Map, Attach or Close.
 */
#include "resource/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "resource/file_io.h"

namespace {

constexpr uint32_t kZeroBlockSize = 32768;

// Allocated on first use, shared by all callers and kept until the process ends.
const uint8_t* ZeroBlock() {
  static const uint8_t* const block = new uint8_t[kZeroBlockSize]();
  return block;
}

uint32_t PageSize() {
  static const uint32_t size = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Marks a zero-length view. Unmap recognises this address and must not hand it to munmap, as it
// never came from mmap.
uint8_t g_emptyView[1];

}  // namespace

uint64_t ZeroWriter(int handle, uint64_t count) {
  const uint8_t* zeros = ZeroBlock();
  uint64_t written = 0;
  while (written < count) {
    uint64_t left = count - written;
    size_t chunk = left >= kZeroBlockSize ? kZeroBlockSize : static_cast<size_t>(left);
    ssize_t done = write(handle, zeros, chunk);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    written += static_cast<uint64_t>(done);
  }
  return written;
}

MappedFile::MappedFile(uint32_t granularity) : granularity_(granularity ? granularity : PageSize()) {
  ZeroBlock();
}

MappedFile::~MappedFile() {
  Close();
}

int32_t MappedFile::Attach(int handle, int32_t mode) {
  if (mode != 0 && mode != 1) return 0;
  Close();
  file_ = handle;
  writable_ = mode == 1;
  uint64_t size = resource::FileSize(handle);
  // The size is sampled once here and later changed only by Map's growth. An unreadable size
  // counts as 0, so a read-only Map of any bytes then fails.
  size_ = size == UINT64_MAX ? 0 : size;
  return 1;
}

void MappedFile::Unmap() {
  if (view_ && view_ != g_emptyView) munmap(view_, viewLength_);
  view_ = nullptr;
  viewLength_ = 0;
}

uint8_t* MappedFile::Map(uint32_t offset, uint32_t length) {
  Unmap();
  // mmap needs an aligned file offset, so the view starts early and the caller's address is moved
  // forward. With granularity 4096, offset 5000 and length 100, the base is 4096, delta is 904 and
  // 1004 bytes are mapped.
  viewBase_ = offset - offset % granularity_;
  if (file_ < 0) return nullptr;
  if (length == 0) {
    // mmap refuses empty views; an empty range needs no bytes behind it.
    view_ = g_emptyView;
    return view_;
  }
  uint64_t end = static_cast<uint64_t>(offset) + length;
  if (end > size_) {
    if (!writable_) return nullptr;
    // Grow the output to the length about to be written; a short growth would leave pages of the
    // view without a file behind them, which fault when touched.
    if (lseek(file_, 0, SEEK_END) < 0) return nullptr;
    uint64_t wanted = end - size_;
    if (grow_(file_, wanted) != wanted) {
      // A partial growth may have lengthened the file, so the size is read afresh for the next
      // attempt.
      size_ = resource::FileSize(file_);
      return nullptr;
    }
    if (ftruncate(file_, static_cast<off_t>(end)) != 0) return nullptr;
    size_ = end;
  }
  size_t delta = offset - static_cast<size_t>(viewBase_);
  size_t mapLength = delta + length;
  int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = mmap(nullptr, mapLength, protection, MAP_SHARED, file_, static_cast<off_t>(viewBase_));
  if (view == MAP_FAILED) return nullptr;
  view_ = static_cast<uint8_t*>(view);
  viewLength_ = mapLength;
  return view_ + delta;
}

int32_t MappedFile::Close() {
  Unmap();
  return 1;
}

uint32_t LzssDecode(uint8_t* destination, uint32_t capacity, const uint8_t* source, uint32_t sourceLength) {
  constexpr uint32_t kRingSize = 4096;
  constexpr uint32_t kStart = 4078;
  // Positions 4078 to 4095 keep what the previous decode left there, as streams of this kind expect.
  static uint8_t ring[kRingSize];
  for (uint32_t i = 0; i < kStart; ++i) ring[i] = 0;
  uint32_t r = kStart;
  uint32_t in = 0, out = 0;
  uint32_t flags = 0;
  while (out < capacity) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      if (in >= sourceLength) break;
      // The high bits count the items: each shift moves them down, and bit 8 becomes clear after
      // eight shifts, which triggers loading the next flag byte.
      flags = source[in++] | 0xFF00u;
    }
    if (flags & 1) {
      if (in >= sourceLength) break;
      uint8_t c = source[in++];
      destination[out++] = c;
      ring[r] = c;
      r = (r + 1) % kRingSize;
      continue;
    }
    // A pair cut off by the end of the input stops the decode, keeping the bytes already written.
    if (in + 2 > sourceLength) break;
    uint32_t b0 = source[in++];
    uint32_t b1 = source[in++];
    // The second byte's high nibble supplies position bits 8 to 11 and its low nibble the length
    // less 3. Bytes 0xEE, 0xF0 give position 4078 and length 3.
    uint32_t position = b0 | ((b1 & 0xF0) << 4);
    uint32_t length = (b1 & 0x0F) + 3;
    // Copying one byte at a time lets a run read what it has just written. If the first item is
    // the literal A, stored at 4078, the pair 0xEE, 0xF0 then yields AAA.
    for (uint32_t k = 0; k < length && out < capacity; ++k) {
      uint8_t c = ring[(position + k) % kRingSize];
      destination[out++] = c;
      ring[r] = c;
      r = (r + 1) % kRingSize;
    }
  }
  return out;
}
