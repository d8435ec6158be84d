#pragma once
// Sequential reads for the sound sources: over a file on disk (FileStream) or over one entry of an
// archive or folder source (ArchiveStream).

#include <cstdint>
#include <vector>

#include "resource/ref_object.h"

class Archive;

class ByteStream : public RefObject {
 public:
  virtual int32_t Open(const char* name) = 0;  // 1 or 0
  virtual int32_t Close() = 0;                 // 1
  // The number of bytes delivered into `buffer`.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Origin 0 from the start, 1 from the current position, 2 from the end; the new position.
  virtual uint64_t Seek(int32_t offset, uint32_t origin) = 0;
  virtual uint64_t Tell() = 0;
  virtual uint64_t GetSize() = 0;
};

class FileStream : public ByteStream {
 public:
  int32_t Open(const char* path) override;
  int32_t Close() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  // A seek before the start fails and leaves the position unchanged (returning UINT64_MAX).
  uint64_t Seek(int32_t offset, uint32_t origin) override;
  uint64_t Tell() override { return position_; }
  uint64_t GetSize() override { return size_; }

 protected:
  ~FileStream() override;

 private:
  int file_ = -1;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

// Positions are absolute offsets in the source's file, as the entry's records give them; Tell
// counts from the entry's start. The stream keeps its own entry's offset and sizes from Open, so
// several streams on one source read their own bytes; a packed entry is inflated once, at Open,
// into the stream's own buffer.
class ArchiveStream : public ByteStream {
 public:
  explicit ArchiveStream(Archive* source);
  int32_t Open(const char* name) override;
  int32_t Close() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  // Not clipped to the entry; returns the new absolute position.
  uint64_t Seek(int32_t offset, uint32_t origin) override;
  uint64_t Tell() override { return static_cast<uint32_t>(current_ - start_); }
  uint64_t GetSize() override { return size_; }

 protected:
  ~ArchiveStream() override;

 private:
  Archive* source_;
  int file_ = -1;
  uint64_t size_ = 0;
  uint32_t current_ = 0;
  uint32_t start_ = 0;
  bool ownsSource_ = false;
  std::vector<uint8_t> unpacked_;  // the whole entry, when it is packed
  bool packed_ = false;
};

ByteStream* FileStream_Create();
ByteStream* ArchiveStream_Create(Archive* source);
