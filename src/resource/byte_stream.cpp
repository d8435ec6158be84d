/*
 * Implements two byte streams that each keep their own position, one over a disk file and one over
 * an archive entry. The archive stream opens its entry through the archive functions, notes the
 * handle, start offset and size, and then reads either from that handle or from an inflated copy.
 * In both, Read delivers nothing until Open has succeeded, and Open first closes what was open.
 */
#include "resource/byte_stream.h"

#include <cstring>
#include <new>

#include "resource/archive.h"
#include "resource/file_io.h"

// ---- FileStream ----

FileStream::~FileStream() {
  Close();
}

int32_t FileStream::Open(const char* path) {
  Close();
  if (!path) return 0;
  int file = resource::OpenForReading(path);
  if (file < 0) return 0;
  // The members are set only after the size is known, so a failure leaves the stream closed.
  uint64_t size = resource::FileSize(file);
  if (size == UINT64_MAX) {
    resource::CloseHandle(file);
    return 0;
  }
  file_ = file;
  size_ = size;
  position_ = 0;
  return 1;
}

int32_t FileStream::Close() {
  resource::CloseHandle(file_);
  file_ = resource::kInvalidHandle;
  size_ = 0;
  position_ = 0;
  return 1;
}

uint32_t FileStream::Read(void* buffer, uint32_t count) {
  if (file_ < 0) return 0;
  uint32_t got = resource::ReadAt(file_, buffer, count, position_);
  position_ += got;
  return got;
}

uint64_t FileStream::Seek(int32_t offset, uint32_t origin) {
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<int64_t>(position_);
      break;
    case 2:
      base = static_cast<int64_t>(size_);
      break;
    default:
      return UINT64_MAX;
  }
  // Signed 64-bit arithmetic lets a negative target be detected: with size_ 100, offset -10 from
  // origin 2 gives 90, but from origin 0 it fails.
  int64_t target = base + offset;
  if (target < 0) return UINT64_MAX;
  position_ = static_cast<uint64_t>(target);
  return position_;
}

// ---- ArchiveStream ----

ArchiveStream::ArchiveStream(Archive* source) : source_(source) {
  // A folder source holds one open file; the stream's file must stay open beside the others, so the
  // stream reads through a folder source of its own.
  if (source && !ArchiveGetDirectory(source, nullptr) && dynamic_cast<ArchiveFolder*>(source)) {
    source_ = ArchiveOpenFolder(ArchiveGetFolderPath(source));
    // A null result from ArchiveOpenFolder is tolerated, since the archive functions accept a null
    // source. A source that is not owned must outlive the stream.
    ownsSource_ = true;
  }
}

ArchiveStream::~ArchiveStream() {
  Close();
  if (ownsSource_) ArchiveClose(source_);
}

int32_t ArchiveStream::Open(const char* name) {
  Close();
  uint32_t size = ArchiveOpenEntry(source_, name);
  if (size == 0) return 0;
  file_ = ArchiveGetHandle(source_);
  start_ = current_ = ArchiveTell(source_);
  packed_ = source_->GetUnpackedSize() != 0;
  if (packed_) {
    unpacked_.resize(size);
    try {
      ArchiveRead(source_, unpacked_.data(), size);
    } catch (...) {
      // size_ is still 0 here, so Close would not close the entry; it has to be done now.
      ArchiveCloseEntry(source_);
      unpacked_.clear();
      throw;
    }
  }
  size_ = size;
  return 1;
}

int32_t ArchiveStream::Close() {
  // A nonzero size_ doubles as the mark that an entry is open.
  if (size_ != 0) {
    ArchiveCloseEntry(source_);
    size_ = 0;
  }
  unpacked_.clear();
  unpacked_.shrink_to_fit();
  packed_ = false;
  return 1;
}

uint32_t ArchiveStream::Read(void* buffer, uint32_t count) {
  // A position before the entry wraps to a huge value: start_ 1000 and current_ 990 give
  // 4294967286, so with size_ 500 nothing is read.
  uint32_t relative = current_ - start_;
  if (size_ == 0 || relative >= size_) return 0;
  uint32_t n = static_cast<uint32_t>(size_ - relative < count ? size_ - relative : count);
  uint32_t got;
  if (packed_) {
    std::memcpy(buffer, unpacked_.data() + relative, n);
    got = n;
  } else {
    got = resource::ReadAt(file_, buffer, n, current_);
  }
  current_ += got;
  return got;
}

uint64_t ArchiveStream::Seek(int32_t offset, uint32_t origin) {
  // Negative offsets work through 32-bit wraparound: start_ 1000, size 500 and offset -10 from
  // origin 2 give 1490. An unknown origin leaves the position unchanged.
  uint32_t delta = static_cast<uint32_t>(offset);
  switch (origin) {
    case 0:
      current_ = start_ + delta;
      break;
    case 1:
      current_ += delta;
      break;
    case 2:
      current_ = start_ + static_cast<uint32_t>(size_) + delta;
      break;
    default:
      break;
  }
  return current_;
}

ByteStream* FileStream_Create() {
  return new (std::nothrow) FileStream;
}

ByteStream* ArchiveStream_Create(Archive* source) {
  return new (std::nothrow) ArchiveStream(source);
}
