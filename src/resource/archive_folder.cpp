/*
 * Serves the files of a plain folder through the same interface as the numbered archive formats,
 * and supplies the free functions through which callers use either kind. A folder source holds at
 * most one open entry, described together by file_, position_ and entry_, so opening another
 * replaces it. Callers open an entry, read it and close it in that order; LoadEntry wraps the
 * whole sequence and also closes the entry when a step throws. ArchiveOpen chooses the reader
 * class from a byte of the file's header before handing it the path.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/path_resolver.h"
#include "resource/archive.h"
#include "resource/file_io.h"
#include "resource/mapped_file.h"
#include "script/debug_printf.h"
#include "script/errors.h"

// ---- ArchiveFolder ----

ArchiveFolder::~ArchiveFolder() {
  Close();
}

int32_t ArchiveFolder::Open(const char* folder) {
  // Nothing here checks that the folder exists; a wrong path shows up only when OpenEntry fails.
  Close();
  folder_ = folder ? folder : "";
  open_ = true;
  return 1;
}

void ArchiveFolder::Close() {
  CloseEntry();
  open_ = false;
  folder_.clear();
}

int32_t ArchiveFolder::FindEntry(const void*, uint32_t, const char*) {
  return -1;
}

int32_t ArchiveFolder::OpenEntry(const char* name) {
  // The previous entry is closed even if the new name turns out to be null or missing, so a failed
  // call leaves no entry open.
  CloseEntry();
  if (!open_ || !name) return 0;
  file_ = resource::OpenForReading(EntryPath(name));
  if (file_ >= 0) entry_ = name;
  return file_ >= 0;
}

void ArchiveFolder::CloseEntry() {
  // Close and OpenEntry call this unconditionally, so it also runs when no entry is open.
  // Resetting file_ keeps a later call from closing the same handle twice.
  resource::CloseHandle(file_);
  file_ = resource::kInvalidHandle;
  position_ = 0;
  entry_.clear();
}

// Returns 0 for a failed size query and for an oversized file as well as for an empty one, so
// callers cannot tell these apart.
uint32_t ArchiveFolder::GetStoredSize() {
  uint64_t size = resource::FileSize(file_);
  if (size == UINT64_MAX) return 0;
  if (size > resource::kMaxFileSize) {
    // Sizes are 32-bit everywhere the size of an entry goes; such a file is no usable entry.
    DebugPrintf("ArchiveFolder: '%s' in '%s' is 4 GiB or larger and is not read.\n", entry_.c_str(),
                folder_.c_str());
    return 0;
  }
  return static_cast<uint32_t>(size);
}

int32_t ArchiveFolder::ReadDecode(uint8_t*) {
  return 1;
}

void* ArchiveFolder::ReadEntry(const char*, void*, uint32_t, uint32_t* received) {
  if (received) *received = 0;
  return nullptr;
}

// A count of 0 asks for the whole entry, so the buffer must then hold GetStoredSize() bytes.
// `received` gets the requested length, not the bytes found: asking for 100 of a 60-byte file
// reports 100, with the last 40 zeroed, while position_ becomes 60.
void* ArchiveFolder::ReadEntryRaw(const void*, void* buffer, uint32_t count, uint32_t* received) {
  if (file_ < 0) return nullptr;
  uint32_t n = count ? count : GetStoredSize();
  if (received) *received = n;
  uint32_t got = resource::ReadAt(file_, buffer, n, 0);
  position_ = got;
  if (got < n) {
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, n - got);
    DebugPrintf("ArchiveFolder::ReadEntryRaw: '%s' in '%s' is cut short; the missing bytes read as zero.\n",
                entry_.c_str(), folder_.c_str());
  }
  return buffer;
}

// Origin 0 is absolute and 1 is relative; `sectors` is unsigned, so a relative move goes forward.
// From the start of sector 5, a relative move by 3 returns 8. The factor is widened first so the
// product does not wrap at 32 bits.
int32_t ArchiveFolder::SeekSector(uint32_t sectors, int32_t from) {
  if (file_ < 0) return 0;
  if (from == 0) {
    position_ = static_cast<uint64_t>(sectors) * kSectorSize;
  } else if (from == 1) {
    position_ += static_cast<uint64_t>(sectors) * kSectorSize;
  } else {
    return 0;
  }
  return static_cast<int32_t>(position_ / kSectorSize);
}

const void* ArchiveFolder::GetDirectory(uint32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

// Returns 0 on success, 1 when the entry cannot be opened and 2 when the output cannot be made or
// filled. It works on handles of its own, leaving the currently open entry and its position alone.
int32_t ArchiveFolder::Extract(const char* name, const char* outPath) {
  if (!open_ || !name) return 1;
  int input = resource::OpenForReading(EntryPath(name));
  if (input < 0) return 1;
  int out = resource::CreateForWriting(outPath, input);
  if (out < 0) {
    resource::CloseHandle(input);
    return 2;
  }
  uint64_t size = resource::FileSize(input);
  bool written = false;
  // This also turns away a failed size query, which yields UINT64_MAX. The block ends the lifetime
  // of both mappings before their handles are closed below.
  if (size <= resource::kMaxFileSize) {
    MappedFile source, destination;
    source.Attach(input, 0);
    destination.Attach(out, 1);
    const uint8_t* from = source.Map(0, static_cast<uint32_t>(size));
    uint8_t* to = from ? destination.Map(0, static_cast<uint32_t>(size)) : nullptr;
    if (from && to) {
      std::memcpy(to, from, static_cast<size_t>(size));
      written = true;
    }
  }
  resource::CloseHandle(input);
  resource::CloseHandle(out);
  if (!written) {
    // A partly made output file is removed, so failure leaves no truncated copy behind.
    resource::DeleteFile(outPath);
    return 2;
  }
  return 0;
}

ArchiveFolder* ArchiveFolder_Create() {
  return new (std::nothrow) ArchiveFolder;
}

// ---- Factory and helpers ----

Archive* ArchiveOpen(const char* path) {
  if (!path) return nullptr;
  std::string resolved = platform::ResolvePath(path);
  FILE* file = std::fopen(resolved.c_str(), "rb");
  if (!file) return nullptr;
  uint8_t header[4];
  size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got != sizeof header) return nullptr;
  // The count is little-endian: bytes 0x34 0x12 give 0x1234. Only the 0x03 format uses it, to size
  // its directory before Open runs.
  uint32_t count = header[2] | header[3] << 8;
  Archive* archive = nullptr;
  switch (header[1]) {
    case 0x03:
      archive = Archive3_Create();
      break;
    case 0x04:
      archive = Archive4_Create();
      break;
    case 0x05:
      archive = Archive5_Create();
      break;
    case 0x06:
      archive = Archive6_Create();
      break;
    default:
      return nullptr;
  }
  if (!archive) return nullptr;
  if (header[1] == 0x03) archive->SetDirectory(std::vector<ArchiveEntry3>(count));
  int32_t opened;
  try {
    opened = archive->Open(path);
  } catch (...) {
    // The new object has no other owner yet, so it must be released here before the exception
    // travels on.
    archive->Release();
    throw;
  }
  if (!opened) {
    archive->Release();
    return nullptr;
  }
  return archive;
}

// With a null folder the source is returned unopened, and its OpenEntry then fails for each name.
ArchiveFolder* ArchiveOpenFolder(const char* folder) {
  ArchiveFolder* source = ArchiveFolder_Create();
  if (source && folder) source->Open(folder);
  return source;
}

void ArchiveClose(Archive* source) {
  if (!source) return;
  source->Close();
  source->Release();
}

// The test really opens the entry, so on a folder source it closes whichever entry was open
// before.
int32_t ArchiveFileExists(Archive* source, const char* name) {
  if (!source || !source->OpenEntry(name)) return 0;
  source->CloseEntry();
  return 1;
}

// A nonzero unpacked size marks a packed entry and wins over the stored size. On success the entry
// stays open until ArchiveCloseEntry.
uint32_t ArchiveOpenEntry(Archive* source, const char* name) {
  if (!source || !source->OpenEntry(name)) return 0;
  uint32_t unpacked = source->GetUnpackedSize();
  return unpacked ? unpacked : source->GetStoredSize();
}

void ArchiveCloseEntry(Archive* source) {
  if (source) source->CloseEntry();
}

int32_t ArchiveRead(Archive* source, void* buffer, uint32_t count) {
  if (!source) {
    std::memset(buffer, 0, count);
    return 0;
  }
  // ReadDecode takes no count, so for a packed entry the buffer must hold the full size
  // ArchiveOpenEntry returned.
  if (source->GetUnpackedSize() != 0) return source->ReadDecode(static_cast<uint8_t*>(buffer));
  return source->Read(buffer, count);
}

const void* ArchiveGetDirectory(Archive* source, uint32_t* count) {
  if (!source) {
    if (count) *count = 0;
    return nullptr;
  }
  return source->GetDirectory(count);
}

int ArchiveGetHandle(Archive* source) {
  return source ? source->GetHandle() : resource::kInvalidHandle;
}

uint32_t ArchiveTell(Archive* source) {
  return source ? source->Tell() : 0;
}

const char* ArchiveGetFolderPath(Archive* source) {
  // An archive with no entries has no directory either, so ask for the class.
  auto* folder = dynamic_cast<ArchiveFolder*>(source);
  return folder ? folder->FolderPath() : nullptr;
}

namespace {

void* LoadEntry(Archive* source, const char* name, void* buffer, uint32_t* size, int32_t line, bool text) {
  uint32_t length = ArchiveOpenEntry(source, name);
  // An empty file opens but has length 0, hence the close before throwing. Text of UINT32_MAX
  // bytes is refused because length + 1 would wrap to 0.
  if (length == 0 || (text && length == UINT32_MAX)) {
    ArchiveCloseEntry(source);
    ThrowFatal("archive", line, 0, "File not found '%s'.", name ? name : "");
  }
  MallocPtr<void> owned;
  if (!buffer) {
    owned.reset(std::malloc(text ? length + 1 : length));
    if (!owned) {
      ArchiveCloseEntry(source);
      throw std::bad_alloc();
    }
    buffer = owned.get();
  }
  int32_t complete;
  try {
    complete = ArchiveRead(source, buffer, length);
  } catch (...) {
    ArchiveCloseEntry(source);
    throw;
  }
  ArchiveCloseEntry(source);
  if (!complete) DebugPrintf("ArchiveLoadEntry: '%s' is cut short; the missing bytes read as zero.\n", name);
  // The terminator is counted in the size: a 10-byte text gets buffer[10] = 0 and reports 11. A
  // caller's own buffer needs that extra byte too.
  if (text) static_cast<uint8_t*>(buffer)[length] = 0;
  if (size) *size = text ? length + 1 : length;
  // Until here `owned` frees the block if reading throws; now the caller must free it. With a
  // caller's buffer it holds nothing.
  owned.release();
  return buffer;
}

}  // namespace

void* ArchiveLoadEntry(Archive* source, const char* name, void* buffer, uint32_t* size) {
  return LoadEntry(source, name, buffer, size, 2385, false);
}

void* ArchiveLoadEntryText(Archive* source, const char* name, void* buffer, uint32_t* size) {
  return LoadEntry(source, name, buffer, size, 2407, true);
}

int32_t ArchiveExtract(Archive* source, const char* name, const char* outPath) {
  return source ? source->Extract(name, outPath) : 1;
}
