// Archives with damaged headers, directories and name tables: every lookup, load, stream and
// extraction must stay inside the file and the directory. Half the inputs are raw archive files;
// the other half build a sound archive with the fixture writer and then overwrite words of it, which
// reaches deep into the folder-tree lookup.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "resource/archive.h"
#include "resource/byte_stream.h"
#include "script/errors.h"
#include "support/archive_writer.h"

namespace {

const std::string& ScratchFolder() {
  static testsupport::TempDir dir;
  return dir.Path();
}

void Exercise(Archive* archive, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const char* query = name.c_str();
    if (!ArchiveFileExists(archive, query)) continue;
    uint32_t size = ArchiveOpenEntry(archive, query);
    ArchiveCloseEntry(archive);
    if (size == 0 || size > (1u << 20)) continue;
    try {
      free(ArchiveLoadEntryText(archive, query, nullptr, nullptr));
      ByteStream* stream = ArchiveStream_Create(archive);
      if (stream->Open(query)) {
        char buffer[512];
        while (stream->Read(buffer, sizeof buffer) != 0) {
        }
        stream->Seek(-7, 2);
        stream->Read(buffer, sizeof buffer);
      }
      stream->Release();
      archive->SeekSector(1, 0);
      archive->SeekSector(1, 1);
      std::string raw(size, '\0');
      archive->ReadEntry(query, raw.data(), size, nullptr);
      ArchiveExtract(archive, query, (ScratchFolder() + "/out").c_str());
    } catch (const ExceptionHandle&) {
      // inflate errors are the archive's to raise
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> names = {"a",  "A.TXT", "bg/sky.png", "BG\\SKY.PNG", "bg/night/moon.png", "x/y/z",
                                    "/a", "",      "top.txt",    "bg",          "\x83\x5c/a"};
  std::string bytes;
  if (data[0] & 1) {
    // Structured: files from the input, then (offset, value) overwrites within the directory.
    int version = 3 + (data[0] >> 1) % 4;
    size_t split = size > 9 ? 9 : size;
    std::string content(reinterpret_cast<const char*>(data + 1), split - 1);
    std::vector<testsupport::ArchiveFile> files = {{"top.txt", content},
                                                   {"bg/sky.png", content + content, true},
                                                   {"bg/night/moon.png", "moon", true},
                                                   {"a", ""}};
    testsupport::ArchiveImage image = testsupport::BuildArchive(version, files);
    for (size_t i = split; i + 5 <= size; i += 5) {
      uint32_t offset = (data[i] | data[i + 1] << 8) % image.bytes.size();
      for (int k = 0; k < 3 && offset + k < image.bytes.size(); ++k)
        image.bytes[offset + k] = data[i + 2 + k];
    }
    bytes = image.bytes;
    for (auto& [path, index] : image.recordOf) names.push_back(path);
  } else {
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  std::string path = ScratchFolder() + "/in.kva";
  testsupport::WriteBytes(path, bytes);
  Archive* archive = nullptr;
  try {
    archive = ArchiveOpen(path.c_str());
  } catch (const ExceptionHandle&) {
    return 0;
  }
  if (!archive) return 0;
  Exercise(archive, names);
  ArchiveClose(archive);
  return 0;
}
