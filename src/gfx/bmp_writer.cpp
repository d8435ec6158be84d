#include "gfx/bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/dib_surface.h"

MmioFile::~MmioFile() {
  Close();
}

bool MmioFile::Open(const char* name, uint32_t mode) {
  if (handle_ || !name) return false;
  const uint32_t access = mode & kReadWrite;
  if (access == 0) return false;
  const bool create = (mode & kCreate) != 0, openAlways = create && (mode & kOpenAlways);
  std::FILE* f = nullptr;
  if (create && !openAlways) {
    f = std::fopen(name, access == kRead ? "w+b" : (access == kWrite ? "wb" : "w+b"));
  } else {
    f = std::fopen(name, access == kRead ? "rb" : "r+b");
    if (!f && openAlways) f = std::fopen(name, "w+b");
  }
  if (!f) return false;
  handle_ = f;
  name_ = name;
  return true;
}

int32_t MmioFile::Write(const void* data, int32_t count) {
  if (!handle_ || count < 0) return -1;
  const size_t written = std::fwrite(data, 1, static_cast<size_t>(count), handle_);
  if (written != static_cast<size_t>(count)) return -1;
  return count;
}

bool MmioFile::Close() {
  if (!handle_) return true;
  if (std::fclose(handle_) != 0) {
    handle_ = nullptr;
    return false;
  }
  handle_ = nullptr;
  name_.clear();
  return true;
}

namespace {

void Put16(uint8_t*& p, uint16_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteAll(MmioFile* file, const void* data, size_t count) {
  return count <= INT32_MAX && file->Write(data, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

}  // namespace

bool BmpWriter::Write(MmioFile* file, const PackedDib* src, const Rect* area) {
  if (!Check(file) || !src || !src->Info()) return false;
  Rect r{0, 0, src->Width(), src->Height()};
  if (area) {
    r.left = std::max(r.left, area->left);
    r.top = std::max(r.top, area->top);
    r.right = std::min(r.right, area->right);
    r.bottom = std::min(r.bottom, area->bottom);
  }
  if (r.left >= r.right || r.top >= r.bottom) return false;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;

  const BitmapInfoHeader& sh = src->Header();
  const bool to24 = sh.biBitCount == 32 && (options_ & kWrite32As24);
  const uint32_t bpp = to24 ? 24 : sh.biBitCount;
  // A 24 bpp file has no masks: a 32 bpp source with masks loses them (its pixels are B, G, R, A
  // bytes whatever the masks say) and is written as plain RGB with only its own table entries.
  const bool dropMasks = to24 && sh.biCompression == kBiBitfields;
  const uint32_t entries = dropMasks ? src->ColorCount() - 3 : src->ColorCount();
  const uint64_t stride = PackedDib::RowStride(width, bpp);
  const uint64_t tableBytes = 4ull * entries;
  const uint64_t image = stride * static_cast<uint64_t>(height);
  const uint64_t offBits = BitmapFileHeader::kSize + uint64_t{sh.biSize} + tableBytes;
  if (stride == 0 || offBits + image > UINT32_MAX) return false;

  // The info header is the source's own (biSize bytes), with the written area's geometry, followed
  // by the table: a 16 bpp source's masks stay with it, so its rows are copied unchanged.
  const auto* table = reinterpret_cast<const uint8_t*>(src->Colors()) + (dropMasks ? 12 : 0);
  std::vector<uint8_t> info(reinterpret_cast<const uint8_t*>(src->Info()),
                            reinterpret_cast<const uint8_t*>(src->Info()) + sh.biSize);
  info.insert(info.end(), table, table + tableBytes);
  BitmapInfoHeader h;
  std::memcpy(&h, info.data(), sizeof h);
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = static_cast<uint16_t>(bpp);
  h.biSizeImage = static_cast<uint32_t>(image);
  if (dropMasks) h.biCompression = kBiRgb;
  std::memcpy(info.data(), &h, sizeof h);

  uint8_t fileHeader[BitmapFileHeader::kSize];
  uint8_t* p = fileHeader;
  Put16(p, 0x4D42);  // "BM"
  Put32(p, static_cast<uint32_t>(offBits + image));
  Put16(p, 0);
  Put16(p, 0);
  Put32(p, static_cast<uint32_t>(offBits));
  if (!WriteAll(file, fileHeader, sizeof fileHeader) || !WriteAll(file, info.data(), info.size()))
    return false;

  // The one-row picture has the file's header (masks and table included) with a height of 1.
  h.biHeight = 1;
  std::memcpy(info.data(), &h, sizeof h);
  PackedDib row;
  if (!row.CreateCopy(reinterpret_cast<const BitmapInfo*>(info.data()))) return false;
  for (int32_t y = r.bottom - 1; y >= r.top; --y) {
    const Rect line{r.left, y, r.right, y + 1};
    if (!row.ConvertFrom(0, 0, src, &line)) return false;
    if (!WriteAll(file, row.Bits(), static_cast<size_t>(stride))) return false;
  }
  return true;
}

bool DibSurface::SaveBmp(const char* path, const Rect* area) const {
  MmioFile file;
  if (!file.Open(path, MmioFile::kWrite | MmioFile::kCreate)) return false;
  BmpWriter writer(BmpWriter::kWrite32As24);
  const bool written = writer.Write(&file, &Pixels(), area);
  if (file.Close() && written) return true;
  // A picture that could not be written whole is not left behind as an empty or cut-off file.
  std::remove(path);
  return false;
}
