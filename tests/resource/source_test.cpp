// The helpers and streams over every kind of source: one suite, run over an archive of each
// version and over the same files in a folder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/debug_output.h"
#include "resource/archive.h"
#include "resource/byte_stream.h"
#include "script/errors.h"
#include "support/archive_writer.h"

using testsupport::ArchiveFile;
using testsupport::TempDir;

namespace {

// Byte i is (i * 31 + seed) % 253, so seed 1 starts 1, 32, 63. As 31 and 253 share no factor, the
// sequence repeats only after 253 bytes, and seeds 1 and 2 differ at every index, so bytes from
// the wrong entry show up in a plain comparison.
std::string Pattern(size_t size, int seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 253);
  return data;
}

// Built on the first call, then shared. The third field marks entries that an archive holds
// packed. SetUp writes the folder and the archives from this one list, so a new entry reaches
// every source.
const std::vector<ArchiveFile>& Files() {
  static const std::vector<ArchiveFile> files = {
      {"ten.txt", "0123456789"},
      {"empty.txt", ""},
      {"music/voice.ogg", Pattern(10000, 1)},
      {"music/packed.wav", Pattern(9000, 2), true},
      {"script/_start.txt", "PRINT \"hello\"\n", true},
  };
  return files;
}

// 0 = a folder; 4 to 6 = an archive of that version (version 3 is flat and tested on its own).
class AnySource : public testing::TestWithParam<int> {
 protected:
  // If opening fails, ASSERT_NE keeps the test body from running, but gtest still calls TearDown,
  // which then closes a null source. NullSource checks that this is allowed.
  void SetUp() override {
    if (GetParam() == 0) {
      testsupport::WriteFolderTree(dir_ / "data", Files());
      source_ = ArchiveOpenFolder((dir_ / "data").c_str());
    } else {
      testsupport::WriteBytes(dir_ / "a.kva", testsupport::BuildArchive(GetParam(), Files()).bytes);
      source_ = ArchiveOpen((dir_ / "a.kva").c_str());
    }
    ASSERT_NE(source_, nullptr);
  }
  void TearDown() override { ArchiveClose(source_); }

  // The string is built from the reported size, because the patterns contain zero bytes and a
  // plain text constructor would stop at the first one. MallocPtr releases the loaded buffer. A
  // failed load leaves as an ExceptionHandle.
  std::string Load(const char* name) {
    uint32_t size = 0;
    MallocPtr<char> data(static_cast<char*>(ArchiveLoadEntry(source_, name, nullptr, &size)));
    return std::string(data.get(), size);
  }

  TempDir dir_;
  Archive* source_ = nullptr;
};

// Streams end through Release, not delete. In the AnySource tests each StreamPtr is local to the
// test body, so its stream is released before TearDown closes the source.
struct StreamDeleter {
  void operator()(ByteStream* stream) const { stream->Release(); }
};
using StreamPtr = std::unique_ptr<ByteStream, StreamDeleter>;

TEST_P(AnySource, ExistsAndLoadsInSubFoldersIgnoringCase) {
  EXPECT_EQ(ArchiveFileExists(source_, "ten.txt"), 1);
  EXPECT_EQ(ArchiveFileExists(source_, "MUSIC\\Voice.OGG"), 1);
  EXPECT_EQ(ArchiveFileExists(source_, "music/none.ogg"), 0);
  EXPECT_EQ(Load("ten.txt"), "0123456789");
  EXPECT_EQ(Load("music/voice.ogg"), Pattern(10000, 1));
  EXPECT_EQ(Load("Music/Packed.wav"), Pattern(9000, 2));
}

// Loading treats an empty entry as missing, although the file was written. Extracting the same
// entry succeeds, as ExtractWritesTheEntry checks, so the two paths differ on purpose in these
// expectations.
TEST_P(AnySource, MissingAndEmptyEntriesAreNotFound) {
  for (const char* name : {"none.txt", "empty.txt"}) {
    try {
      Load(name);
      ADD_FAILURE() << name;
    } catch (const ExceptionHandle& e) {
      EXPECT_STREQ(e.Source, "archive");
      // The number is fixed for each load function: 2385 for ArchiveLoadEntry and 2407 for
      // ArchiveLoadEntryText.
      EXPECT_EQ(e.Line, 2385);
      EXPECT_EQ(std::string(e.Message), std::string("File not found '") + name + "'.");
    }
  }
  try {
    ArchiveLoadEntryText(source_, "none.txt", nullptr, nullptr);
    ADD_FAILURE();
  } catch (const ExceptionHandle& e) {
    EXPECT_EQ(e.Line, 2407);
  }
}

TEST_P(AnySource, LoadEntryTextAddsAZero) {
  uint32_t size = 0;
  MallocPtr<char> text(static_cast<char*>(ArchiveLoadEntryText(source_, "ten.txt", nullptr, &size)));
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(std::string(text.get(), 11), std::string("0123456789\0", 11));
  // The script has 14 characters, so 15 bytes are just enough with the added zero. The 'Z' fill
  // shows that the terminator was written by the call. The caller's own pointer comes back, so
  // nothing has to be freed.
  char given[15];
  std::memset(given, 'Z', sizeof given);
  EXPECT_EQ(ArchiveLoadEntryText(source_, "script/_start.txt", given, &size), given);
  EXPECT_EQ(size, 15u);
  EXPECT_STREQ(given, "PRINT \"hello\"\n");
}

// The result is 0 for a written file, 1 for a missing entry, which must leave no output behind,
// and 2 for an output that cannot be written.
TEST_P(AnySource, ExtractWritesTheEntry) {
  EXPECT_EQ(ArchiveExtract(source_, "music/packed.wav", (dir_ / "out.wav").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "out.wav"), Pattern(9000, 2));
  EXPECT_EQ(ArchiveExtract(source_, "empty.txt", (dir_ / "empty.out").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "empty.out"), "");
  EXPECT_EQ(ArchiveExtract(source_, "none", (dir_ / "none.out").c_str()), 1);
  EXPECT_FALSE(testsupport::FileExists(dir_ / "none.out"));
  EXPECT_EQ(ArchiveExtract(source_, "ten.txt", (dir_ / "missing/ten.out").c_str()), 2);
}

TEST_P(AnySource, ExtractOntoTheFileBeingReadIsRefused) {
  // The output would be emptied before the copy: the entry (or the whole archive) would be lost.
  std::string own = GetParam() == 0 ? dir_ / "data/ten.txt" : dir_ / "a.kva";
  std::string before = testsupport::ReadBytes(own);
  EXPECT_EQ(ArchiveExtract(source_, "ten.txt", own.c_str()), 2);
  EXPECT_EQ(testsupport::ReadBytes(own), before);
  EXPECT_EQ(Load("ten.txt"), "0123456789");
}

TEST_P(AnySource, StreamReadSeekTell) {
  for (const char* name : {"music/voice.ogg", "music/packed.wav"}) {
    std::string expected = Load(name);
    StreamPtr stream(ArchiveStream_Create(source_));
    ASSERT_EQ(stream->Open(name), 1) << name;
    uint32_t size = static_cast<uint32_t>(expected.size());
    EXPECT_EQ(stream->GetSize(), size);
    std::string buffer(100, '\0');
    EXPECT_EQ(stream->Read(buffer.data(), 100), 100u);
    EXPECT_EQ(buffer, expected.substr(0, 100));
    EXPECT_EQ(stream->Tell(), 100u);

    // Seek results are only compared with each other here, as their zero point need not be the
    // start of the entry. Tell does count from that start.
    uint64_t absoluteEnd = stream->Seek(0, 2);
    EXPECT_EQ(stream->Tell(), size);
    EXPECT_EQ(stream->Read(buffer.data(), 10), 0u);  // at the end
    uint64_t absoluteEndMinus4 = stream->Seek(-4, 2);
    EXPECT_EQ(absoluteEnd - absoluteEndMinus4, 4u);
    buffer.assign(100, 'Z');
    EXPECT_EQ(stream->Read(buffer.data(), 100), 4u);  // crossing the end delivers the rest
    EXPECT_EQ(buffer.substr(0, 4), expected.substr(size - 4));
    EXPECT_EQ(buffer[4], 'Z');  // nothing past what was delivered
    EXPECT_EQ(stream->Tell(), size);

    stream->Seek(50, 0);
    stream->Seek(25, 1);
    EXPECT_EQ(stream->Tell(), 75u);
    EXPECT_EQ(stream->Read(buffer.data(), 5), 5u);
    EXPECT_EQ(buffer.substr(0, 5), expected.substr(75, 5));
    stream->Seek(-1, 0);  // before the start: the distance is taken unsigned
    // Taken unsigned, -1 is a huge distance past the end, so the read delivers nothing.
    EXPECT_EQ(stream->Read(buffer.data(), 5), 0u);
    uint64_t before = stream->Seek(0, 1);
    EXPECT_EQ(stream->Seek(10, 7), before);  // unknown origin
  }
}

TEST_P(AnySource, StreamOpenFailsOnMissingOrEmptyEntries) {
  StreamPtr stream(ArchiveStream_Create(source_));
  EXPECT_EQ(stream->Open("none.ogg"), 0);
  EXPECT_EQ(stream->Open("empty.txt"), 0);
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_EQ(stream->Close(), 1);
  EXPECT_EQ(stream->Close(), 1);
}

TEST_P(AnySource, InterleavedStreamsReturnTheirOwnBytes) {
  // One stored and one packed entry read alternately, with the source selecting other entries in
  // between: each stream must keep delivering its own entry.
  StreamPtr stored(ArchiveStream_Create(source_));
  StreamPtr packed(ArchiveStream_Create(source_));
  ASSERT_EQ(stored->Open("music/voice.ogg"), 1);
  ASSERT_EQ(packed->Open("music/packed.wav"), 1);
  std::string storedGot, packedGot;
  char buffer[700];
  // With full reads the stored entry ends in its 15th read (14 * 700 = 9800, then 200) and the
  // packed one in its 28th (27 * 333 = 8991, then 9). The loop runs until both return 0 in one
  // pass, so the finished stream must keep returning 0. The shared buffer is copied out before the
  // other stream fills it.
  for (;;) {
    uint32_t a = stored->Read(buffer, sizeof buffer);
    storedGot.append(buffer, a);
    EXPECT_EQ(Load("ten.txt"), "0123456789");
    uint32_t b = packed->Read(buffer, 333);
    packedGot.append(buffer, b);
    if (a == 0 && b == 0) break;
  }
  EXPECT_EQ(storedGot, Pattern(10000, 1));
  EXPECT_EQ(packedGot, Pattern(9000, 2));
}

INSTANTIATE_TEST_SUITE_P(Sources, AnySource, testing::Values(0, 4, 5, 6), [](const auto& info) {
  return info.param == 0 ? std::string("Folder") : "Version" + std::to_string(info.param);
});

TEST(FolderSource, KeepsOneFileOpenAndStreamsKeepTheirOwn) {
  TempDir dir;
  testsupport::WriteFolderTree(dir.Path(), Files());
  ArchiveFolder* folder = ArchiveOpenFolder(dir.Path().c_str());
  EXPECT_STREQ(ArchiveGetFolderPath(folder), dir.Path().c_str());
  uint32_t count = 5;
  EXPECT_EQ(ArchiveGetDirectory(folder, &count), nullptr);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(folder->OpenEntry("ten.txt"), 1);
  int first = folder->GetHandle();
  EXPECT_GE(first, 0);
  EXPECT_EQ(folder->GetStoredSize(), 10u);
  EXPECT_EQ(folder->GetUnpackedSize(), 0u);
  // One sector is 2048 bytes. The seek succeeds although ten.txt holds only 10 bytes, while origin
  // 3 is refused with 0.
  EXPECT_EQ(folder->SeekSector(1, 0), 1);
  EXPECT_EQ(folder->Tell(), 2048u);
  EXPECT_EQ(folder->SeekSector(1, 3), 0);

  StreamPtr stream(ArchiveStream_Create(folder));
  ASSERT_EQ(stream->Open("music/voice.ogg"), 1);
  ASSERT_EQ(folder->OpenEntry("ten.txt"), 1);  // the folder moves on; the stream's file stays open
  char buffer[4];
  EXPECT_EQ(stream->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), Pattern(10000, 1).substr(0, 4));

  char raw[10];
  uint32_t received = 0;
  // A null name reads the entry that is open, and a size of 0 asks for its whole length.
  EXPECT_EQ(folder->ReadEntryRaw(nullptr, raw, 0, &received), raw);
  EXPECT_EQ(received, 10u);
  EXPECT_EQ(std::string(raw, 10), "0123456789");
  {
    // More than the file holds: the rest reads as zero, and the debug output names the entry.
    platform::DebugCapture debug;
    char longer[15];
    std::memset(longer, 'Z', sizeof longer);
    EXPECT_EQ(folder->ReadEntryRaw(nullptr, longer, 15, &received), longer);
    EXPECT_EQ(received, 15u);
    EXPECT_EQ(std::string(longer, 15), std::string("0123456789\0\0\0\0\0", 15));
    EXPECT_NE(debug.Text().find("'ten.txt'"), std::string::npos) << debug.Text();
  }
  // ReadEntry gives null for the file that ReadEntryRaw just delivered, and sets received back
  // from 15 to 0.
  EXPECT_EQ(folder->ReadEntry("ten.txt", raw, 0, &received), nullptr);
  EXPECT_EQ(received, 0u);

  ArchiveClose(folder);  // closes the open file; the stream still reads
  EXPECT_EQ(stream->Read(buffer, 4), 4u);
}

TEST(NullSource, IsNotFoundEverywhere) {
  EXPECT_EQ(ArchiveFileExists(nullptr, "x"), 0);
  EXPECT_EQ(ArchiveOpenEntry(nullptr, "x"), 0u);
  EXPECT_EQ(ArchiveExtract(nullptr, "x", "/tmp/never"), 1);
  EXPECT_EQ(ArchiveGetFolderPath(nullptr), nullptr);
  EXPECT_THROW(ArchiveLoadEntry(nullptr, "x", nullptr, nullptr), ExceptionHandle);
  ArchiveClose(nullptr);
  StreamPtr stream(ArchiveStream_Create(nullptr));
  EXPECT_EQ(stream->Open("x"), 0);
  // The pointer itself is not checked, only that it can be queried and closed like any other
  // source.
  ArchiveFolder* closed = ArchiveOpenFolder(nullptr);
  EXPECT_EQ(ArchiveFileExists(closed, "x"), 0);
  ArchiveClose(closed);
}

TEST(FileStreamTest, ReadsSeeksAndReportsSize) {
  TempDir dir;
  testsupport::WriteBytes(dir / "f.bin", "abcdefghij");
  StreamPtr stream(FileStream_Create());
  EXPECT_EQ(stream->Open((dir / "missing").c_str()), 0);
  EXPECT_EQ(stream->Read(nullptr, 0), 0u);
  ASSERT_EQ(stream->Open((dir / "F.BIN").c_str()), 1);  // case ignored through the resolver
  EXPECT_EQ(stream->GetSize(), 10u);
  char buffer[8];
  EXPECT_EQ(stream->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(stream->Seek(-3, 2), 7u);
  EXPECT_EQ(stream->Read(buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "hij");
  EXPECT_EQ(stream->Tell(), 10u);
  // From position 10, going back 20 would land before the start. A file stream reports that with
  // UINT64_MAX and stays where it was, unlike the archive streams above, whose next read gets
  // nothing.
  EXPECT_EQ(stream->Seek(-20, 1), UINT64_MAX);
  EXPECT_EQ(stream->Tell(), 10u);
  stream->Close();
  EXPECT_EQ(stream->GetSize(), 0u);
}

}  // namespace
