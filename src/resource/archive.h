#pragma once
// Sources of the title's data: packed archives of versions 3 to 6 and folders on disk that answer
// the same interface, with the factory and the helpers through which everything else reads them.
//
// File format (little-endian): u16 version (high byte 3 to 6; a low byte of 1 marks a scrambled
// directory), u16 entry count, in version 6 a u32 name-table size, then the directory records, the
// version-6 name table, and each entry's bytes from a 2048-byte sector. Versions 4 to 6 hold a folder
// tree: record 0 is the root, a folder's sector field is the index of its first child and its
// unpacked-size field the number of its children.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resource/malloc_ptr.h"
#include "resource/ref_object.h"

struct ArchiveEntry3 {  // versions 3 and 4
  char name[12];        // space-padded; versions 4 and 5 mark a folder by bit 7 of name[0]
  uint32_t sector;
  uint32_t storedSize;
  uint32_t unpackedSize;  // 0 = stored as is
};
struct ArchiveEntry5 {
  char name[20];
  uint32_t sector;
  uint32_t storedSize;
  uint32_t unpackedSize;
};
struct ArchiveEntry6 {
  uint32_t nameOffset;  // bits 0 to 30 into the name table; bit 31 = folder
  uint32_t sector;
  uint32_t storedSize;
  uint32_t unpackedSize;
};
static_assert(sizeof(ArchiveEntry3) == 24);
static_assert(sizeof(ArchiveEntry5) == 32);
static_assert(sizeof(ArchiveEntry6) == 16);

inline constexpr uint32_t kSectorSize = 2048;

// The interface every source answers. The current entry and the file position are shared by all
// users of one object: select-then-read sequences must not interleave between users.
class Archive : public RefObject {
 public:
  // Hands a version-3 archive its directory storage before Open (the factory sizes it from the
  // header); the archive owns it from then on and frees it at Close. Versions 4 to 6 ignore it.
  virtual void SetDirectory(std::vector<ArchiveEntry3> directory);
  virtual int32_t Open(const char* path) = 0;
  virtual void Close();
  virtual uint32_t Tell();
  virtual int GetHandle();
  // The index of the record named `name` or -1. This base is the flat lookup of version 3 over
  // `count` 24-byte records.
  virtual int32_t FindEntry(const void* directory, uint32_t count, const char* name);
  virtual int32_t OpenEntry(const char* name);
  virtual void CloseEntry();
  virtual uint32_t GetStoredSize();
  virtual uint32_t GetUnpackedSize();
  // Decodes the current entry into `destination` (which holds its unpacked size); returns 1 when
  // every byte was produced, 0 when the rest had to be zeroed. This base decodes LZSS.
  virtual int32_t ReadDecode(uint8_t* destination);
  // Reads at the current position; 1 when `count` bytes came, else 0 with the rest zeroed.
  virtual int32_t Read(void* buffer, uint32_t count);
  virtual void* ReadEntry(const char* name, void* buffer, uint32_t count, uint32_t* received);
  virtual void* ReadEntryRaw(const void* record, void* buffer, uint32_t count, uint32_t* received);
  virtual int32_t SeekSector(uint32_t sectors, int32_t from);
  virtual const void* GetDirectory(uint32_t* count);
  virtual const void* GetCurrentEntry();
  // 0 written, 1 no such entry, 2 output not creatable, 3 not decodable. This base decodes LZSS.
  virtual int32_t Extract(const char* name, const char* outPath);

 protected:
  struct Fields {
    uint32_t sector = 0, storedSize = 0, unpackedSize = 0;
  };

  Archive() = default;
  ~Archive() override;

  // The three data fields of record `index` (which the caller has checked).
  virtual Fields FieldsAt(int32_t index) const;
  virtual const void* RecordAt(int32_t index) const;
  virtual Fields FieldsOf(const void* record) const;
  template <class Record>
  static Fields FieldsOfRecord(const void* record) {
    auto* entry = static_cast<const Record*>(record);
    return {entry->sector, entry->storedSize, entry->unpackedSize};
  }
  virtual std::string PadQuery(const char* name) const { return name; }

  // The record's name for debug lines.
  virtual std::string RecordName(const void* record) const;

  // Opens the file and reads the header, the `recordSize`-byte directory records and (when `names`
  // is given) the version-6 name table; false for a file that is not a readable archive, with a
  // debug line saying why. Throws when the file cannot be opened at all.
  bool OpenFile(const char* path, int32_t line, uint32_t recordSize, std::vector<uint8_t>& directory,
                std::vector<char>* names);
  // Decodes a zlib entry at `offset` into `destination`; throws `format` (with the stream's
  // message) from `line` on an inflate error. Returns true when every byte was produced.
  bool InflateEntry(uint64_t offset, const Fields& fields, uint8_t* destination, const char* format,
                    int32_t line);
  // Extraction shared by the zlib versions; `padded` is the name as the lookup wants it.
  int32_t ExtractZlib(const std::string& padded, const char* outPath);
  // The record's data range lies inside the file: a lookup keeps only such records.
  bool DataInsideFile(const Fields& fields) const;
  // The stored bytes of an entry at `offset` that the file holds (fewer when it is cut short).
  uint32_t StoredBytesAt(uint64_t offset, uint32_t storedSize) const;

  uint32_t entryCount_ = 0;
  const void* directory_ = nullptr;
  int32_t current_ = -1;
  int file_ = -1;
  uint64_t position_ = 0;  // where the next Read reads; every read is positional
  uint64_t fileSize_ = 0;
  std::string path_;
};

class Archive3 : public Archive {
 public:
  void SetDirectory(std::vector<ArchiveEntry3> directory) override;
  int32_t Open(const char* path) override;
  void Close() override;
  int32_t ReadDecode(uint8_t* destination) override;
  int32_t Extract(const char* name, const char* outPath) override;

 protected:
  std::string PadQuery(const char* name) const override;
  bool LoadRecords3(const char* path, int32_t line);
  // The message and line of an inflate error, per version.
  virtual const char* InflateErrorFormat() const { return "Archive3::ReadDecode: inflate error '%s'."; }
  virtual int32_t InflateErrorLine() const { return 693; }

  std::vector<ArchiveEntry3> records_;
};

class Archive4 : public Archive3 {
 public:
  void SetDirectory(std::vector<ArchiveEntry3>) override {}
  int32_t Open(const char* path) override;
  // The tree lookup from the root; `directory` and `count` are ignored.
  int32_t FindEntry(const void* directory, uint32_t count, const char* name) override;

 protected:
  // Whether record `index` is named `component`; `folderPart` for a component of the folder part
  // of a query, else for the file name.
  virtual bool NameMatches(int32_t index, const std::string& component, bool folderPart) const;
  std::string PadQuery(const char* name) const override { return name; }
};

// The record storage of versions 5 and 6, whose records are not the 24-byte ones of versions 3
// and 4.
template <class Record>
class ArchiveRecords : public Archive4 {
 public:
  void Close() override {
    Archive3::Close();
    entries_.clear();
    entries_.shrink_to_fit();
  }
  int32_t Extract(const char* name, const char* outPath) override {
    return name ? ExtractZlib(name, outPath) : 1;
  }

 protected:
  Fields FieldsAt(int32_t index) const override { return FieldsOfRecord<Record>(&entries_[index]); }
  const void* RecordAt(int32_t index) const override { return &entries_[index]; }
  Fields FieldsOf(const void* record) const override { return FieldsOfRecord<Record>(record); }

  std::vector<Record> entries_;
};

class Archive5 : public ArchiveRecords<ArchiveEntry5> {
 public:
  int32_t Open(const char* path) override;

 protected:
  const char* InflateErrorFormat() const override { return "Archive5::ReadDecode: inflate error '%s'."; }
  int32_t InflateErrorLine() const override { return 1293; }
  bool NameMatches(int32_t index, const std::string& component, bool folderPart) const override;
  std::string RecordName(const void* record) const override;
};

class Archive6 : public ArchiveRecords<ArchiveEntry6> {
 public:
  int32_t Open(const char* path) override;
  void Close() override;

 protected:
  const char* InflateErrorFormat() const override { return "Archive6::ReadDecode: inflate error '%s'."; }
  int32_t InflateErrorLine() const override { return 1697; }
  bool NameMatches(int32_t index, const std::string& component, bool folderPart) const override;
  std::string RecordName(const void* record) const override;

  std::vector<char> names_;
};

// A folder on disk answering the archive interface; it holds at most one open file at a time.
class ArchiveFolder : public Archive {
 public:
  ~ArchiveFolder() override;
  void SetDirectory(std::vector<ArchiveEntry3>) override {}
  int32_t Open(const char* folder) override;
  void Close() override;
  int32_t FindEntry(const void* directory, uint32_t count, const char* name) override;
  int32_t OpenEntry(const char* name) override;
  void CloseEntry() override;
  uint32_t GetStoredSize() override;
  uint32_t GetUnpackedSize() override { return 0; }
  int32_t ReadDecode(uint8_t* destination) override;
  void* ReadEntry(const char* name, void* buffer, uint32_t count, uint32_t* received) override;
  void* ReadEntryRaw(const void* record, void* buffer, uint32_t count, uint32_t* received) override;
  int32_t SeekSector(uint32_t sectors, int32_t from) override;
  const void* GetDirectory(uint32_t* count) override;
  const void* GetCurrentEntry() override { return nullptr; }
  int32_t Extract(const char* name, const char* outPath) override;

  // Null when closed.
  const char* FolderPath() const { return open_ ? folder_.c_str() : nullptr; }

 private:
  std::string EntryPath(const char* name) const { return folder_ + "/" + name; }

  bool open_ = false;
  std::string folder_;
  std::string entry_;  // the name the open file was opened by, for debug lines
};

Archive* Archive3_Create();
Archive* Archive4_Create();
Archive* Archive5_Create();
Archive* Archive6_Create();
ArchiveFolder* ArchiveFolder_Create();

// The factory: opens an archive file and picks the class by its version; null when the file cannot
// be opened, its version is unknown, or it is not a readable archive.
Archive* ArchiveOpen(const char* path);
ArchiveFolder* ArchiveOpenFolder(const char* folder);
void ArchiveClose(Archive* source);

// The helpers take any source; a null source finds nothing.
int32_t ArchiveFileExists(Archive* source, const char* name);
uint32_t ArchiveOpenEntry(Archive* source, const char* name);
void ArchiveCloseEntry(Archive* source);
// Reads the current entry: decoded whole when packed (whatever `count`), else `count` bytes at the
// position. Returns 1 when every byte came, 0 when the rest was zeroed.
int32_t ArchiveRead(Archive* source, void* buffer, uint32_t count);
const void* ArchiveGetDirectory(Archive* source, uint32_t* count);
int ArchiveGetHandle(Archive* source);
uint32_t ArchiveTell(Archive* source);
const char* ArchiveGetFolderPath(Archive* source);

// Loads a whole entry into `buffer`, or into a new malloc block when `buffer` is null (the caller
// frees it). Throws "File not found '%s'." for a missing or empty entry.
void* ArchiveLoadEntry(Archive* source, const char* name, void* buffer, uint32_t* size);
// As ArchiveLoadEntry with a zero byte after the data, reporting size + 1.
void* ArchiveLoadEntryText(Archive* source, const char* name, void* buffer, uint32_t* size);
int32_t ArchiveExtract(Archive* source, const char* name, const char* outPath);
