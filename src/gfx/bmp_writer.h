#pragma once
// Writing pictures as Windows BMP files: a small file wrapper and the writer of the BMP layout.

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/packed_dib.h"

// An open file for the image writers.
class MmioFile {
 public:
  enum Mode : uint32_t {
    kRead = 0x01,
    kWrite = 0x02,
    kReadWrite = 0x03,
    kCreate = 0x04,
    kOpenAlways = 0x08,  // with kCreate: open an existing file, else create it
    kShareNone = 0x10,
    kShareRead = 0x20,
  };

  MmioFile() = default;
  MmioFile(const MmioFile&) = delete;
  MmioFile& operator=(const MmioFile&) = delete;
  virtual ~MmioFile();

  // Sharing bits are accepted and have no effect here: nothing else opens these files.
  virtual bool Open(const char* name, uint32_t mode);
  int32_t Write(const void* data, int32_t count);
  bool Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  std::FILE* handle_ = nullptr;
  std::string name_;
};

class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  virtual bool Write(MmioFile* file, const PackedDib* src, const Rect* area) = 0;

 protected:
  static bool Check(const MmioFile* file) { return file && file->IsOpen(); }
};

class BmpWriter : public ImageWriter {
 public:
  static constexpr uint32_t kWrite32As24 = 1;

  explicit BmpWriter(uint32_t options) : options_(options) {}
  bool Write(MmioFile* file, const PackedDib* src, const Rect* area) override;

 private:
  uint32_t options_;
};
