#pragma once
// A view of a byte range of a file through the system's file mapping: read-only for the packed data
// of an archive entry, read-write for an extraction's output, where mapping past the end first grows
// the file with zero bytes. The caller opens and closes the file; the object owns only the view.

#include <cstddef>
#include <cstdint>

// Appends `count` zero bytes at the file's end; returns the bytes written.
using GrowFunction = uint64_t (*)(int handle, uint64_t count);

// The standard grow function: writes from a shared block of 32768 zero bytes, a full block at a time
// and then the rest, stopping early when a write fails or writes nothing.
uint64_t ZeroWriter(int handle, uint64_t count);

class MappedFile {
 public:
  // `granularity` is the alignment of view offsets; it must be a multiple of the page size (the
  // default is the page size).
  explicit MappedFile(uint32_t granularity = 0);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Mode 0 read-only, 1 read-write; 0 for any other mode. Unmaps whatever was mapped before.
  int32_t Attach(int handle, int32_t mode);

  // The address of the file's byte at `offset`, valid for `length` bytes, or null when the range
  // cannot be mapped (beyond a read-only file's end, growth that failed, no address space). A
  // length of 0 gives a valid address that must not be read.
  uint8_t* Map(uint32_t offset, uint32_t length);

  // Unmaps the view; the file stays open. Returns 1.
  int32_t Close();

  void SetGrowFunction(GrowFunction grow) { grow_ = grow; }
  uint64_t Size() const { return size_; }
  // The file offset at which the current view begins (Map's offset rounded down to the granularity).
  uint64_t ViewBase() const { return viewBase_; }

 private:
  void Unmap();

  uint8_t* view_ = nullptr;
  size_t viewLength_ = 0;
  uint64_t viewBase_ = 0;
  int file_ = -1;
  uint64_t size_ = 0;
  bool writable_ = false;
  GrowFunction grow_ = ZeroWriter;
  uint32_t granularity_;
};

// Decodes an LZSS stream (4096-byte ring, 12-bit positions, lengths 3 to 18, eight items per flag
// byte, least significant bit first) into `destination`, writing at most `capacity` bytes. Returns
// the bytes written. The ring is shared by all calls, so decodes must not run at the same time.
uint32_t LzssDecode(uint8_t* destination, uint32_t capacity, const uint8_t* source, uint32_t sourceLength);
