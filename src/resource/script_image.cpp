#include "resource/script_image.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "gfx/dib_surface.h"
#include "gfx/packed_dib.h"
#include "resource/archive.h"
#include "resource/image_decode.h"
#include "script/errors.h"
#include "script/search_path.h"

namespace {

constexpr const char* kSource = "script\\scr_gui";
constexpr size_t kMaxCandidate = 259;  // the name buffer of the script side holds 260 bytes

PicHistoryRecorder& Recorder() {
  static PicHistoryRecorder recorder;
  return recorder;
}

// The extension of the last path component, with its dot ("" when there is none).
std::string Extension(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

MallocPtr<uint8_t> LoadBytes(Archive* source, const char* name, uint32_t* size, size_t lead = 0) {
  // The loader sizes the block itself: a loose file that grows between a size query and the read
  // must not overrun a block sized beforehand.
  MallocPtr<uint8_t> block(static_cast<uint8_t*>(ArchiveLoadEntry(source, name, nullptr, size)));
  if (lead) {
    // `lead` spare bytes before the data let a caller align what follows a file header.
    auto* grown = static_cast<uint8_t*>(std::realloc(block.get(), *size + lead));
    if (!grown) throw std::bad_alloc();
    static_cast<void>(block.release());
    block.reset(grown);
    std::memmove(grown + lead, grown, *size);
  }
  return block;
}

}  // namespace

PicHistoryRecorder SetPicHistoryRecorder(PicHistoryRecorder recorder) {
  PicHistoryRecorder previous = std::move(Recorder());
  Recorder() = std::move(recorder);
  return previous;
}

std::unique_ptr<DibSurface> LoadSurfaceArchive_Qv(Archive* source, const char* name, int32_t bpp) {
  std::string extension = Extension(name);
  bool png = EqualsIgnoringAsciiCase(extension, ".PNG");
  uint32_t size = 0;
  // A BMP file image is loaded two bytes in, so its BITMAPINFO after the 14-byte file header sits on
  // a 4-byte boundary.
  size_t lead = png ? 0 : 2;
  MallocPtr<uint8_t> bytes = LoadBytes(source, name, &size, lead);
  if (!bytes) ThrowFatal(kSource, 269, 0, "LoadSurfaceArchive_Qv: File not found '%s'.\n", name);
  auto surface = std::make_unique<DibSurface>(static_cast<uint32_t>(bpp));
  if (png) {
    DibBlock dib = PngToDib(bytes.get(), size);
    if (!dib) ThrowFatal(kSource, 269, 0, "Script Error: PNG decode error '%s'.", name);
    surface->CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
    return surface;
  }
  uint8_t* file = bytes.get() + lead;
  BitmapInfo* info = DibGetInfo(file, size, nullptr, nullptr);
  PackedDib pixels;
  if (!info || !pixels.Attach(info, size - 14, nullptr)) {
    ThrowFatal(kSource, 269, 0, "Script Error: BMP decode error '%s'.", name);
  }
  surface->CreateFromPackedDib(&pixels);
  return surface;
}

std::unique_ptr<DibSurface> LoadScriptImage(Archive* source, const char* baseName, int32_t quiet,
                                            int32_t record) {
  static const char* const kExtensions[] = {".jpg", ".tif", ".png", ".bmp"};
  std::string base = baseName ? baseName : "";
  auto exists = [source](const std::string& name) { return ArchiveFileExists(source, name.c_str()) != 0; };
  std::string resolved;
  const char* extension = nullptr;
  for (const char* candidateExtension : kExtensions) {
    std::string candidate = base + candidateExtension;
    if (candidate.size() > kMaxCandidate) continue;  // refused: longer than a name may be
    if (ResolveScriptPath(exists, candidate, &resolved)) {
      extension = candidateExtension;
      break;
    }
  }
  if (!extension) {
    if (quiet) return nullptr;
    ThrowFatal(kSource, 342, 0, "Script Error: file not found '%s'.", base.c_str());
  }
  if (record && Recorder()) Recorder()(resolved.c_str());

  if (std::strcmp(extension, ".jpg") == 0) {
    uint32_t size = 0;
    MallocPtr<uint8_t> bytes = LoadBytes(source, resolved.c_str(), &size);
    std::unique_ptr<DibSurface> surface = JpegToBitmap32(bytes.get(), size);
    if (!surface) ThrowFatal(kSource, 304, 0, "Script Error: JPEG decode error '%s'.", base.c_str());
    return surface;
  }
  if (std::strcmp(extension, ".tif") == 0) {
    uint32_t size = 0;
    MallocPtr<uint8_t> bytes = LoadBytes(source, resolved.c_str(), &size);
    DibBlock dib = TiffToDib(bytes.get(), size);
    if (!dib) ThrowFatal(kSource, 316, 0, "Script Error: file not found '%s'.", resolved.c_str());
    auto surface = std::make_unique<DibSurface>(32);
    surface->CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
    return surface;
  }
  return LoadSurfaceArchive_Qv(source, resolved.c_str(), 32);
}
