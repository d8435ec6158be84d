/*
 * Reads entries out of packed archive files: Open parses the header and directory into memory, a
 * lookup turns a name into a record index, and the record's sector times 2048 gives the byte
 * offset of the data. OpenFile does the loading for the four concrete classes, which then parse
 * the raw records into their own vector and point directory_ at it, so that pointer lives only as
 * long as the vector is unchanged. OpenEntry stores the selection in current_ and position_; Read,
 * ReadDecode and SeekSector work from these, so it must come first. ReadEntry and Extract look
 * names up themselves and leave current_ alone, though ReadEntry moves position_. The base decodes
 * LZSS, while versions 3 to 6 override this with zlib.
 */
#include "resource/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_encoding.h"
#include "resource/file_io.h"
#include "resource/mapped_file.h"
#include "script/debug_printf.h"
#include "script/errors.h"

namespace {

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift, because p[3] << 24 on a plain int could run into the sign
// bit. The bytes 00 08 00 00 give 0x800, that is 2048.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Independent of the locale: only A to Z change, and bytes from 0x80 up come back as they were.
char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares `width` characters of a space-padded record name with the query padded with spaces to
// the same width; a longer query takes part with its first `width` characters only.
bool PaddedNameEquals(const char* record, size_t width, const std::string& query) {
  for (size_t i = 0; i < width; ++i) {
    // Past the end of the query a space stands in, so "a.txt" matches the 12-byte record "A.TXT"
    // followed by seven spaces.
    char q = i < query.size() ? query[i] : ' ';
    if (FoldAscii(record[i]) != FoldAscii(q)) return false;
  }
  return true;
}

bool WholeNameEquals(const char* name, size_t length, const std::string& query) {
  // Without padding the lengths must agree first; otherwise "DATA" would match "DATA2" on its
  // first four characters.
  if (length != query.size()) return false;
  for (size_t i = 0; i < length; ++i) {
    if (FoldAscii(name[i]) != FoldAscii(query[i])) return false;
  }
  return true;
}

// Splits a query into its folder components and its file name. A drive ("X:") is dropped; '/' and
// '\' both separate, except a '\' that is the second byte of a double-byte character.
void SplitQuery(const char* name, std::vector<std::string>& folders, std::string& file) {
  std::string_view path(name);
  // "X:DATA\a.bin" becomes "DATA\a.bin", which splits into the folder "DATA" and the file "a.bin".
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // This test has to come before the separator test: in the pair 0x83 0x5C the second byte
    // equals '\' but belongs to the character. A lead byte that ends the string has no partner and
    // is taken as a single byte.
    if (platform::IsCp932LeadByte(c) && i + 1 < path.size()) {
      part += path.substr(i, 2);
      ++i;
    } else if (c == '/' || c == '\\') {
      // Empty components are kept, so "A//B" gives the folders "A" and "" and the file "B".
      folders.push_back(std::move(part));
      // A moved-from string has unspecified contents, so it is emptied explicitly before the next
      // component is collected.
      part.clear();
    } else {
      part += static_cast<char>(c);
    }
  }
  file = std::move(part);
}

// Directory records with a space-padded name of `Width` bytes (versions 3 to 5), field by field.
template <class Record, size_t Width>
void ParsePaddedRecords(const std::vector<uint8_t>& bytes, std::vector<Record>& records) {
  // OpenFile sizes the bytes as entry count times record size, so the division leaves no
  // remainder. A record is Width + 12 bytes: 24 for a width of 12, 32 for a width of 20.
  records.resize(bytes.size() / sizeof(Record));
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t* p = bytes.data() + i * sizeof(Record);
    std::memcpy(records[i].name, p, Width);
    records[i].sector = Le32(p + Width);
    records[i].storedSize = Le32(p + Width + 4);
    records[i].unpackedSize = Le32(p + Width + 8);
  }
}

// A folder-tree component against a padded record name: versions 4 and 5 clear the folder bit
// first for the folder part, and compare the name as stored for the file name.
bool PaddedRecordMatches(const char* stored, size_t width, const std::string& component, bool folderPart) {
  // Sized for the widest padded name, the 20 characters of version 5; a larger width would overrun
  // it.
  char name[20];
  std::memcpy(name, stored, width);
  // A folder stored as 0xC4 'A' 'T' 'A' becomes "DATA" here, since 0xC4 & 0x7F is 0x44, 'D'. The
  // work is done on a copy, so the record keeps its mark.
  if (folderPart) name[0] = static_cast<char>(name[0] & 0x7F);
  return PaddedNameEquals(name, width, component);
}

// One inflate call over the whole input into the whole output, without flushing, as the archives'
// writers expect; returns zlib's result and tells how much came out and zlib's message, if any.
int InflateOnce(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength, uint32_t* produced,
                std::string* message) {
  // Zeroed fields select zlib's default allocator, and keep total_out at 0 and msg null should
  // inflateInit fail.
  z_stream stream{};
  int result = inflateInit(&stream);
  if (result == Z_OK) {
    stream.next_in = const_cast<Bytef*>(in);
    // A null input counts as empty, so inflate reports an error code instead of reading through
    // the pointer.
    stream.avail_in = in ? inLength : 0;
    stream.next_out = out;
    stream.avail_out = outLength;
    result = inflate(&stream, Z_NO_FLUSH);
  }
  *produced = static_cast<uint32_t>(stream.total_out);
  *message = stream.msg ? stream.msg : "???";
  // Also reached when inflateInit failed; inflateEnd then finds no state and merely returns an
  // error code. The byte count and message have been copied out by now.
  inflateEnd(&stream);
  return result;
}

// The field carries no terminating NUL when all its characters are used, hence the explicit width.
// Spaces inside the name stay.
std::string SpaceTrimmed(const char* name, size_t width) {
  std::string text(name, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// ---- Archive: the base, with the flat lookup of version 3 and the LZSS decoder ----

Archive::~Archive() {
  resource::CloseHandle(file_);
}

void Archive::SetDirectory(std::vector<ArchiveEntry3>) {}

// Dropping the selection makes the size queries return 0 until the next successful OpenEntry. The
// directory is left to the derived classes, which own its storage.
void Archive::Close() {
  resource::CloseHandle(file_);
  file_ = resource::kInvalidHandle;
  current_ = -1;
}

// Counted from the start of the archive file, not from the start of the current entry.
uint32_t Archive::Tell() {
  return static_cast<uint32_t>(position_);
}

int Archive::GetHandle() {
  return file_;
}

Archive::Fields Archive::FieldsAt(int32_t index) const {
  return FieldsOf(RecordAt(index));
}

// The pointer steps by 24 bytes per index, so a class with another record layout must override
// this together with FieldsOf and FieldsAt.
const void* Archive::RecordAt(int32_t index) const {
  return static_cast<const ArchiveEntry3*>(directory_) + index;
}

Archive::Fields Archive::FieldsOf(const void* record) const {
  return FieldsOfRecord<ArchiveEntry3>(record);
}

std::string Archive::RecordName(const void* record) const {
  return SpaceTrimmed(static_cast<const ArchiveEntry3*>(record)->name, 12);
}

// Only the start of the data is compared: sector 3 starts at 6144, which a file of 6144 bytes
// accepts and one of 6143 does not. An entry whose tail is missing is therefore still found, and
// StoredBytesAt shortens it later. The product is formed in 64 bits because a large sector number
// would overflow 32.
bool Archive::DataInsideFile(const Fields& fields) const {
  return static_cast<uint64_t>(fields.sector) * kSectorSize <= fileSize_;
}

int32_t Archive::FindEntry(const void* directory, uint32_t count, const char* name) {
  if (!directory || !name) return -1;
  auto* records = static_cast<const ArchiveEntry3*>(directory);
  std::string query = name;
  uint32_t limit = std::min(count, entryCount_);
  for (uint32_t i = 0; i < limit; ++i) {
    if (!PaddedNameEquals(records[i].name, 12, query)) continue;
    // The first record with a matching name decides; if its data starts beyond the file, the
    // search ends with -1 and later duplicates are not tried.
    return DataInsideFile(FieldsOf(&records[i])) ? static_cast<int32_t>(i) : -1;
  }
  return -1;
}

int32_t Archive::OpenEntry(const char* name) {
  if (!name) return 0;
  std::string query = PadQuery(name);
  // A failed lookup stores -1 and so deselects the previous entry, while position_ stays where it
  // was. A null name returns earlier and changes neither.
  current_ = FindEntry(directory_, entryCount_, query.c_str());
  if (current_ < 0) return 0;
  position_ = static_cast<uint64_t>(FieldsAt(current_).sector) * kSectorSize;
  return 1;
}

// Entries share the one open archive file, so there is nothing to release; the entry stays
// selected.
void Archive::CloseEntry() {}

uint32_t Archive::GetStoredSize() {
  return current_ < 0 ? 0 : FieldsAt(current_).storedSize;
}

uint32_t Archive::GetUnpackedSize() {
  return current_ < 0 ? 0 : FieldsAt(current_).unpackedSize;
}

int32_t Archive::ReadDecode(uint8_t* destination) {
  if (current_ < 0) return 1;
  Fields fields = FieldsAt(current_);
  // Decoding starts at position_, not at the record's sector, so a Read or SeekSector since
  // OpenEntry would shift the start. The position itself is not advanced.
  uint32_t length = StoredBytesAt(position_, fields.storedSize);
  MappedFile view;
  view.Attach(file_, 0);
  const uint8_t* source = view.Map(static_cast<uint32_t>(position_), length);
  // A failed mapping counts as zero bytes produced, so the whole destination is zeroed and the
  // result is 0.
  uint32_t produced = source ? LzssDecode(destination, fields.unpackedSize, source, length) : 0;
  std::memset(destination + produced, 0, fields.unpackedSize - produced);
  return produced == fields.unpackedSize;
}

// Bounded by the file, not by the entry: a count beyond the entry's end runs on into whatever
// follows it. With 60 bytes left in the file and a count of 100, 60 are copied, 40 are zeroed,
// position_ advances by 60 and the result is 0.
int32_t Archive::Read(void* buffer, uint32_t count) {
  uint32_t got = file_ < 0 ? 0 : resource::ReadAt(file_, buffer, count, position_);
  position_ += got;
  if (got == count) return 1;
  std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
  return 0;
}

void* Archive::ReadEntry(const char* name, void* buffer, uint32_t count, uint32_t* received) {
  int32_t index = name ? FindEntry(directory_, entryCount_, PadQuery(name).c_str()) : -1;
  if (index >= 0) return ReadEntryRaw(RecordAt(index), buffer, count, received);
  if (received) *received = 0;
  return nullptr;
}

// Delivers the stored bytes without decoding them. A count of 0 means the whole stored size, so
// the buffer must then hold that much.
void* Archive::ReadEntryRaw(const void* record, void* buffer, uint32_t count, uint32_t* received) {
  if (!record) {
    if (received) *received = 0;
    return nullptr;
  }
  Fields fields = FieldsOf(record);
  uint32_t n = count ? count : fields.storedSize;
  // Reports the length asked for, including bytes that are zero-filled below when the file is cut
  // short.
  if (received) *received = n;
  uint64_t offset = static_cast<uint64_t>(fields.sector) * kSectorSize;
  uint32_t got = file_ < 0 ? 0 : resource::ReadAt(file_, buffer, n, offset);
  // This moves the shared position, so a following Read continues behind this data and not in the
  // entry chosen by OpenEntry.
  position_ = offset + got;
  if (got < n) {
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, n - got);
    DebugPrintf("Archive::ReadEntryRaw: '%s' in '%s' is cut short; the missing bytes read as zero.\n",
                RecordName(record).c_str(), path_.c_str());
  }
  return buffer;
}

// Moves by whole sectors, from the entry's start (from 0) or from the current position (from 1),
// and returns the distance from the entry's start. With a first sector of 10, two sectors from the
// start set position_ to 12 * 2048 = 24576 and return 2. A 0 can mean the entry's start as well as
// a refused call.
int32_t Archive::SeekSector(uint32_t sectors, int32_t from) {
  if (current_ < 0) return 0;
  uint32_t first = FieldsAt(current_).sector;
  if (from == 0) {
    position_ = (static_cast<uint64_t>(first) + sectors) * kSectorSize;
  } else if (from == 1) {
    position_ += static_cast<uint64_t>(sectors) * kSectorSize;
  } else {
    return 0;
  }
  return static_cast<int32_t>(position_ / kSectorSize - first);
}

const void* Archive::GetDirectory(uint32_t* count) {
  if (count) *count = entryCount_;
  return directory_;
}

// Points into the archive's own records, so it is valid only until the next Open or Close.
const void* Archive::GetCurrentEntry() {
  return current_ < 0 ? nullptr : RecordAt(current_);
}

int32_t Archive::Extract(const char* name, const char* outPath) {
  // The lookup precedes the creation of the output, so an unknown name leaves no file behind.
  int32_t index = name ? FindEntry(directory_, entryCount_, PadQuery(name).c_str()) : -1;
  if (index < 0) return 1;
  int out = resource::CreateForWriting(outPath, file_);
  if (out < 0) return 2;
  Fields fields = FieldsAt(index);
  uint64_t offset = static_cast<uint64_t>(fields.sector) * kSectorSize;
  uint32_t length = StoredBytesAt(offset, fields.storedSize);
  MappedFile input, output;
  input.Attach(file_, 0);
  output.Attach(out, 1);
  const uint8_t* source = input.Map(static_cast<uint32_t>(offset), length);
  uint8_t* destination = output.Map(0, fields.unpackedSize);
  bool written = source && destination;
  if (written) LzssDecode(destination, fields.unpackedSize, source, length);
  // Both views work on the handles, so they are closed before the output handle is, and before the
  // file may be deleted.
  input.Close();
  output.Close();
  resource::CloseHandle(out);
  if (!written) {
    resource::DeleteFile(outPath);
    return 2;
  }
  return 0;
}

// ---- Shared steps of the zlib versions ----

bool Archive::OpenFile(const char* path, int32_t line, uint32_t recordSize, std::vector<uint8_t>& directory,
                       std::vector<char>* names) {
  // A virtual call: the derived Close also empties the old records and names, so reopening an
  // object starts from an empty directory.
  Close();
  file_ = resource::OpenForReading(path);
  if (file_ < 0) ThrowFatal("archive", line, 0, "ArchiveOpen: File not found '%s'.", path);
  path_ = path;
  fileSize_ = resource::FileSize(file_);
  if (fileSize_ == UINT64_MAX || fileSize_ > resource::kMaxFileSize) {
    DebugPrintf("ArchiveOpen: '%s' is not readable as an archive (4 GiB or larger).\n", path);
    return false;
  }
  uint32_t headerSize = names ? 8 : 4;
  uint8_t header[8];
  if (resource::ReadAt(file_, header, headerSize, 0) != headerSize) {
    DebugPrintf("ArchiveOpen: '%s' is not readable as an archive (header cut short).\n", path);
    return false;
  }
  uint16_t version = Le16(header);
  // At most 65535 entries, so even 32-byte records need no more than 2097120 bytes and the size
  // fits the 32-bit read length below. The high byte of the version is not compared here; the
  // class in use must already suit the file.
  uint32_t count = Le16(header + 2);
  if ((version & 0xFF) == 0x01) {
    // No descrambling routine is known for these; inventing one would read nobody's files.
    DebugPrintf("ArchiveOpen: '%s' has a scrambled directory (version 0x%04X), which cannot be read.\n", path,
                version);
    return false;
  }
  directory.resize(static_cast<size_t>(count) * recordSize);
  if (resource::ReadAt(file_, directory.data(), static_cast<uint32_t>(directory.size()), headerSize) !=
      directory.size()) {
    DebugPrintf("ArchiveOpen: '%s' is not readable as an archive (directory cut short).\n", path);
    return false;
  }
  if (names) {
    uint32_t nameSize = Le32(header + 4);
    uint64_t nameOffset = headerSize + directory.size();
    // The min keeps the subtraction from wrapping when the table would start past the end. In a
    // 1000-byte file with ten 16-byte records the table starts at 168, so a size of 832 passes and
    // 833 is refused, before any memory is allocated for it.
    if (nameSize > fileSize_ - std::min(fileSize_, nameOffset)) {
      DebugPrintf("ArchiveOpen: '%s' is not readable as an archive (name table cut short).\n", path);
      return false;
    }
    names->resize(nameSize);
    if (resource::ReadAt(file_, names->data(), nameSize, nameOffset) != nameSize) {
      DebugPrintf("ArchiveOpen: '%s' is not readable as an archive (name table cut short).\n", path);
      return false;
    }
  }
  // Set only after every read succeeded: after a failed open the count is still the 0 left by
  // Close, and lookups find nothing.
  entryCount_ = count;
  position_ = 0;
  return true;
}

// For a file of 10000 bytes, an entry at 8192 with a stored size of 5000 yields 1808; an offset at
// or past the end yields 0.
uint32_t Archive::StoredBytesAt(uint64_t offset, uint32_t storedSize) const {
  uint64_t available = offset < fileSize_ ? fileSize_ - offset : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(storedSize, available));
}

// Meant for packed entries: an unpacked size of 0 is not treated as a plain copy here, as it is in
// ExtractZlib.
bool Archive::InflateEntry(uint64_t offset, const Fields& fields, uint8_t* destination, const char* format,
                           int32_t line) {
  uint32_t length = StoredBytesAt(offset, fields.storedSize);
  MappedFile view;
  view.Attach(file_, 0);
  const uint8_t* source = view.Map(static_cast<uint32_t>(offset), length);
  uint32_t produced = 0;
  std::string message;
  int result = InflateOnce(source, length, destination, fields.unpackedSize, &produced, &message);
  // Z_OK is accepted beside Z_STREAM_END because inflate returns it when the output fills, or the
  // input runs out, before the stream's end. The byte count then tells a complete entry from one
  // to be zero-filled.
  if (result != Z_OK && result != Z_STREAM_END) ThrowFatal("archive", line, 0, format, message.c_str());
  if (produced == fields.unpackedSize) return true;
  std::memset(destination + produced, 0, fields.unpackedSize - produced);
  return false;
}

int32_t Archive::ExtractZlib(const std::string& padded, const char* outPath) {
  int32_t index = FindEntry(directory_, entryCount_, padded.c_str());
  if (index < 0) return 1;
  int out = resource::CreateForWriting(outPath, file_);
  if (out < 0) return 2;
  Fields fields = FieldsAt(index);
  uint64_t offset = static_cast<uint64_t>(fields.sector) * kSectorSize;
  uint32_t length = StoredBytesAt(offset, fields.storedSize);
  // An entry stored as is has an unpacked size of 0, so its output takes the stored size.
  uint32_t outLength = fields.unpackedSize ? fields.unpackedSize : fields.storedSize;
  int32_t result = 0;
  {
    // The inner scope ends both mappings before the output handle is closed and a failed output is
    // deleted.
    MappedFile input, output;
    input.Attach(file_, 0);
    output.Attach(out, 1);
    const uint8_t* source = input.Map(static_cast<uint32_t>(offset), length);
    uint8_t* destination = output.Map(0, outLength);
    if (!source || !destination) {
      result = 2;  // the output could not be grown to the entry's length
    } else if (fields.unpackedSize == 0) {
      // Copies only the bytes the file really holds, which can be fewer than outLength.
      std::memcpy(destination, source, length);
    } else {
      uint32_t produced = 0;
      std::string message;
      int status = InflateOnce(source, length, destination, outLength, &produced, &message);
      if (status != Z_OK && status != Z_STREAM_END) result = 3;
    }
  }
  resource::CloseHandle(out);
  if (result != 0) resource::DeleteFile(outPath);
  return result;
}

// ---- Version 3: flat directory of 24-byte records ----

void Archive3::SetDirectory(std::vector<ArchiveEntry3> directory) {
  records_ = std::move(directory);
}

bool Archive3::LoadRecords3(const char* path, int32_t line) {
  std::vector<uint8_t> bytes;
  if (!OpenFile(path, line, sizeof(ArchiveEntry3), bytes, nullptr)) return false;
  ParsePaddedRecords<ArchiveEntry3, 12>(bytes, records_);
  // Taken after the vector has its final size; resizing records_ later would leave directory_
  // dangling.
  directory_ = records_.data();
  return true;
}

int32_t Archive3::Open(const char* path) {
  return LoadRecords3(path, 353);
}

// Versions 4 to 6 pass through here as well. The pointer and the count are reset along with the
// storage, so no lookup can reach freed records.
void Archive3::Close() {
  Archive::Close();
  records_.clear();
  records_.shrink_to_fit();
  directory_ = nullptr;
  entryCount_ = 0;
}

std::string Archive3::PadQuery(const char* name) const {
  std::string padded = name;
  if (padded.size() < 12) padded.resize(12, ' ');
  return padded;
}

// Versions 4 to 6 inherit this method; the virtual format and line make an error name the right
// version.
int32_t Archive3::ReadDecode(uint8_t* destination) {
  if (current_ < 0) return 1;
  return InflateEntry(position_, FieldsAt(current_), destination, InflateErrorFormat(), InflateErrorLine());
}

int32_t Archive3::Extract(const char* name, const char* outPath) {
  // The qualified call pads even for version 4, whose own PadQuery does not. The added spaces end
  // up in the last component, where the padded comparison ignores them.
  return name ? ExtractZlib(Archive3::PadQuery(name), outPath) : 1;
}

// ---- Version 4: the folder tree over 24-byte records ----

int32_t Archive4::Open(const char* path) {
  return LoadRecords3(path, 831);
}

bool Archive4::NameMatches(int32_t index, const std::string& component, bool folderPart) const {
  return PaddedRecordMatches(records_[index].name, 12, component, folderPart);
}

// Walks from the root one folder per component. If record 0 gives first 1 and count 2,
// "DATA\A.BIN" looks for DATA in records 1 and 2; if DATA holds sector 3 and unpacked size 4,
// A.BIN is sought in records 3 to 6. Each component takes one step, so even a tree that points
// back at itself cannot loop forever.
int32_t Archive4::FindEntry(const void*, uint32_t, const char* name) {
  // The root is read without a further check, so an empty directory must stop here.
  if (!name || entryCount_ == 0) return -1;
  std::vector<std::string> folders;
  std::string file;
  SplitQuery(name, folders, file);
  // A child range must lie inside the directory; a damaged one finds nothing.
  auto rangeOf = [this](int32_t index, uint32_t& first, uint32_t& count) {
    Fields fields = FieldsAt(index);
    first = fields.sector;
    count = fields.unpackedSize;
    // Written as a subtraction because first + count could wrap in 32 bits. With 10 entries, first
    // 8 allows a count of 2 but not 3.
    return first <= entryCount_ && count <= entryCount_ - first;
  };
  auto findIn = [this](uint32_t first, uint32_t count, const std::string& part, bool folderPart) {
    for (uint32_t i = 0; i < count; ++i) {
      if (NameMatches(static_cast<int32_t>(first + i), part, folderPart))
        return static_cast<int32_t>(first + i);
    }
    return -1;
  };
  uint32_t first, count;
  if (!rangeOf(0, first, count)) return -1;
  for (const std::string& folder : folders) {
    int32_t found = findIn(first, count, folder, true);
    // On success rangeOf overwrites first and count, which moves the search down into the folder
    // just found.
    if (found < 0 || !rangeOf(found, first, count)) return -1;
  }
  int32_t found = findIn(first, count, file, false);
  if (found < 0 || !DataInsideFile(FieldsAt(found))) return -1;
  return found;
}

// ---- Version 5: 32-byte records with 20-character names ----

int32_t Archive5::Open(const char* path) {
  std::vector<uint8_t> bytes;
  if (!OpenFile(path, 1051, sizeof(ArchiveEntry5), bytes, nullptr)) return 0;
  // These records go into entries_, while the inherited records_ stays empty; that is why the name
  // and field accessors are overridden for this layout.
  ParsePaddedRecords<ArchiveEntry5, 20>(bytes, entries_);
  directory_ = entries_.data();
  return 1;
}

std::string Archive5::RecordName(const void* record) const {
  return SpaceTrimmed(static_cast<const ArchiveEntry5*>(record)->name, 20);
}

bool Archive5::NameMatches(int32_t index, const std::string& component, bool folderPart) const {
  return PaddedRecordMatches(entries_[index].name, 20, component, folderPart);
}

// ---- Version 6: 16-byte records and a name table ----

int32_t Archive6::Open(const char* path) {
  std::vector<uint8_t> bytes;
  // Passing names_ selects the 8-byte header and loads the name table. The Close inside OpenFile
  // empties names_ before it is filled.
  if (!OpenFile(path, 1459, sizeof(ArchiveEntry6), bytes, &names_)) return 0;
  entries_.resize(entryCount_);
  for (uint32_t i = 0; i < entryCount_; ++i) {
    const uint8_t* p = bytes.data() + i * sizeof(ArchiveEntry6);
    entries_[i] = {Le32(p), Le32(p + 4), Le32(p + 8), Le32(p + 12)};
  }
  directory_ = entries_.data();
  return 1;
}

void Archive6::Close() {
  ArchiveRecords::Close();
  names_.clear();
  names_.shrink_to_fit();
}

std::string Archive6::RecordName(const void* record) const {
  uint32_t offset = static_cast<const ArchiveEntry6*>(record)->nameOffset & 0x7FFFFFFF;
  // Keeps debug lines printable when a damaged record points outside the table.
  if (offset >= names_.size()) return "?";
  return std::string(names_.data() + offset, strnlen(names_.data() + offset, names_.size() - offset));
}

bool Archive6::NameMatches(int32_t index, const std::string& component, bool) const {
  // A name offset outside the table names nothing; a name without its NUL ends with the table.
  uint32_t offset = entries_[index].nameOffset & 0x7FFFFFFF;
  if (offset >= names_.size()) return false;
  const char* name = names_.data() + offset;
  return WholeNameEquals(name, strnlen(name, names_.size() - offset), component);
}

// ---- Factories ----

Archive* Archive3_Create() {
  // Returns null when memory runs out instead of throwing, as do the factories below. The new
  // object is still closed and needs Open before use.
  return new (std::nothrow) Archive3;
}
Archive* Archive4_Create() {
  return new (std::nothrow) Archive4;
}
Archive* Archive5_Create() {
  return new (std::nothrow) Archive5;
}
Archive* Archive6_Create() {
  return new (std::nothrow) Archive6;
}
