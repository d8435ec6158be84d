// Archive classes: lookup per version, stored and packed reads, inflate errors, extraction, sector
// seeking and damaged directories.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/debug_output.h"
#include "resource/archive.h"
#include "script/errors.h"
#include "support/archive_writer.h"

using testsupport::ArchiveFile;
using testsupport::ArchiveImage;
using testsupport::BuildArchive;
using testsupport::TempDir;

namespace {

// Builds small archive images in a temporary folder, opens them through the archive interface and
// compares what comes back with the bytes put in. BuildArchive lays out the image and records
// where each record and field lies, so a test can damage one exact value before OpenImage writes
// and opens the file. Lookup, loading and extraction then run on the opened object, and failures
// show as a null archive, a return code, a thrown ExceptionHandle or captured debug text. An
// ArchivePtr closes its archive through this deleter, and since it is declared after the TempDir,
// the archive is closed before the folder object is destroyed.
struct Closer {
  void operator()(Archive* archive) const { ArchiveClose(archive); }
};
using ArchivePtr = std::unique_ptr<Archive, Closer>;

// Gives an empty pointer when ArchiveOpen refuses the image, so a caller that expects success must
// assert on it before use. unique_ptr does not run Closer on null.
ArchivePtr OpenImage(const TempDir& dir, const ArchiveImage& image, const char* name = "test.kva") {
  testsupport::WriteBytes(dir / name, image.bytes);
  return ArchivePtr(ArchiveOpen((dir / name).c_str()));
}

// Passing a null destination makes ArchiveLoadEntry supply the block itself; MallocPtr owns it and
// the string copies it. The explicit size keeps NUL bytes inside the data.
std::string Load(Archive* archive, const char* name) {
  uint32_t size = 0;
  MallocPtr<char> data(static_cast<char*>(ArchiveLoadEntry(archive, name, nullptr, &size)));
  return std::string(data.get(), size);
}

// The third member marks a file to be stored packed. The paths imply three folders (bg, bg/night
// and longfoldername123), and the 17 characters of the last one exceed a 12-character name field
// but fit one of 20.
const std::vector<ArchiveFile> kTreeFiles = {
    {"top.txt", "top level"},
    {"bg/sky.png", "blue sky", true},
    {"bg/night/moon.png", "the moon"},
    {"longfoldername123/deep.txt", "deep"},
};

struct LookupCase {
  int version;
  const char* query;
  const char* expected;  // null: not found
};

class ArchiveLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ArchiveLookup, FindsWhatTheVersionsRulesFind) {
  const LookupCase& c = GetParam();
  TempDir dir;
  // Version 3 has no folders, so it gets its own flat list. "sub\x.txt" is there as one whole name
  // that happens to hold a backslash, which is why the query with a forward slash must miss.
  std::vector<ArchiveFile> files = c.version == 3 ? std::vector<ArchiveFile>{{"A.TXT", "flat a"},
                                                                             {"ABCDEFGHIJKL", "twelve"},
                                                                             {"sub\\x.txt", "backslash"}}
                                                  : kTreeFiles;
  ArchivePtr archive = OpenImage(dir, BuildArchive(c.version, files));
  ASSERT_TRUE(archive);
  EXPECT_EQ(ArchiveFileExists(archive.get(), c.query), c.expected ? 1 : 0) << c.query;
  if (c.expected) {
    EXPECT_EQ(Load(archive.get(), c.query), c.expected);
  }
}

// The near misses pin down the name length. In version 4 "longfoldername123" is kept as
// "longfolderna", so "longfoldernb" differs in the last kept character. In version 5 all 17
// characters count, so the 16 of "longfoldername12" are not enough.
INSTANTIATE_TEST_SUITE_P(
    Versions, ArchiveLookup,
    testing::Values(
        // Version 3: flat, 12 characters, case ignored, a separator is an ordinary character.
        LookupCase{3, "a.txt", "flat a"}, LookupCase{3, "A.TXT", "flat a"},
        LookupCase{3, "abcdefghijklMN", "twelve"}, LookupCase{3, "sub\\x.txt", "backslash"},
        LookupCase{3, "sub/x.txt", nullptr}, LookupCase{3, "b.txt", nullptr},
        // Version 4: a tree; folders marked by bit 7; a folder is not a file.
        LookupCase{4, "bg/sky.png", "blue sky"}, LookupCase{4, "BG\\SKY.PNG", "blue sky"},
        LookupCase{4, "bg/night/moon.png", "the moon"}, LookupCase{4, "bg", nullptr},
        LookupCase{4, "/top.txt", nullptr}, LookupCase{4, "top.txt", "top level"},
        LookupCase{4, "C:top.txt", "top level"},
        // 12-character components: "longfoldername123" is stored as its first 12 characters.
        LookupCase{4, "longfoldername123/deep.txt", "deep"}, LookupCase{4, "longfoldernb/deep.txt", nullptr},
        LookupCase{4, "sky.png", nullptr},
        // Version 5: 20 characters.
        LookupCase{5, "Bg/Night/Moon.PNG", "the moon"}, LookupCase{5, "longfoldername123/deep.txt", "deep"},
        LookupCase{5, "longfoldername12/deep.txt", nullptr}, LookupCase{5, "bg", nullptr},
        LookupCase{5, "/top.txt", nullptr},
        // Version 6: whole names; both separators; a folder record matches as a file name.
        LookupCase{6, "Bg\\Sky.PNG", "blue sky"}, LookupCase{6, "bg/night/moon.png", "the moon"},
        LookupCase{6, "longfoldername123/deep.txt", "deep"},
        LookupCase{6, "longfoldername12/deep.txt", nullptr}, LookupCase{6, "/top.txt", nullptr},
        LookupCase{6, "top", nullptr}));

TEST(ArchiveVersion6, FolderRecordMatchesAsAFileName) {
  TempDir dir;
  ArchivePtr archive = OpenImage(dir, BuildArchive(6, kTreeFiles));
  ASSERT_TRUE(archive);
  // The folder bit is cleared before the final comparison, so the folder itself is "found".
  EXPECT_EQ(archive->OpenEntry("bg"), 1);
  // The match selects the folder's record, but it has no stored data, so a caller that tests only
  // OpenEntry's result cannot tell a folder from an empty file.
  EXPECT_EQ(archive->GetStoredSize(), 0u);
}

TEST(ArchiveOpenFactory, RefusesWhatIsNoArchive) {
  TempDir dir;
  EXPECT_EQ(ArchiveOpen((dir / "missing.kva").c_str()), nullptr);
  // The length is given because the header starts with a NUL byte; without it the string would be
  // empty and the test would check an empty file instead of an unknown version.
  testsupport::WriteBytes(dir / "v7.kva", std::string("\x00\x07\x00\x00", 4));
  EXPECT_EQ(ArchiveOpen((dir / "v7.kva").c_str()), nullptr);
  // Two bytes name a known version but end before the four-byte header is complete.
  testsupport::WriteBytes(dir / "short.kva", std::string("\x00\x04", 2));
  EXPECT_EQ(ArchiveOpen((dir / "short.kva").c_str()), nullptr);
}

TEST(ArchiveOpenFactory, ScrambledDirectoriesFailWithADebugLine) {
  for (int version = 3; version <= 6; ++version) {
    TempDir dir;
    // The capture has to exist before OpenImage, since the line is written while the archive is
    // being opened.
    platform::DebugCapture debug;
    ArchivePtr archive = OpenImage(dir, BuildArchive(version, kTreeFiles, 0x01));
    EXPECT_FALSE(archive) << version;
    EXPECT_NE(debug.Text().find("scrambled"), std::string::npos) << debug.Text();
  }
}

TEST(ArchiveOpenFactory, CutDirectoryOrNameTableIsAnOpenFailure) {
  for (int version : {3, 4, 5, 6}) {
    TempDir dir;
    ArchiveImage image = BuildArchive(version, kTreeFiles);
    // Leaves room for only two directory records, while the tree has four files besides its
    // folders.
    image.bytes.resize(image.directoryOffset + image.recordSize * 2);
    EXPECT_FALSE(OpenImage(dir, image)) << version;
  }
  TempDir dir;
  ArchiveImage image = BuildArchive(6, kTreeFiles);
  // 0x7FFFFFF0 is still positive as a signed 32-bit number, so a test for negative sizes alone
  // would let it through; it has to be compared with the file's length.
  image.Put32(4, 0x7FFFFFF0);  // name table larger than the file
  EXPECT_FALSE(OpenImage(dir, image));
}

TEST(ArchiveOpenFactory, UnopenableFileThrowsTheVersionsLine) {
  // ArchiveOpen reads the header itself; the class's own open names the version's line.
  struct Case {
    int version;
    int line;
  };
  // The objects are created directly because ArchiveOpen answers a missing file with null and
  // would never reach the class's own Open, which throws.
  for (Case c : {Case{3, 353}, Case{4, 831}, Case{5, 1051}, Case{6, 1459}}) {
    Archive* archive = c.version == 3   ? Archive3_Create()
                       : c.version == 4 ? Archive4_Create()
                       : c.version == 5 ? Archive5_Create()
                                        : Archive6_Create();
    try {
      archive->Open("/nonexistent/folder/x.kva");
      ADD_FAILURE() << "no throw";
    } catch (const ExceptionHandle& e) {
      EXPECT_STREQ(e.Source, "archive");
      EXPECT_EQ(e.Line, c.line);
      EXPECT_STREQ(e.Message, "ArchiveOpen: File not found '/nonexistent/folder/x.kva'.");
    }
    // A throwing Open leaves the object alive and owned by the caller, so the reference from the
    // create call is given back here on both paths.
    archive->Release();
  }
}

TEST(ArchiveRead, StoredAndPackedEntriesLoadWhole) {
  std::string big(300000, '\0');
  // The pattern repeats every 251 bytes, which packs well but does not line up with 2048-byte
  // sectors: each sector starts 40 bytes further into the pattern than the one before, so a sector
  // read from the wrong place is likely to show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  for (int version = 3; version <= 6; ++version) {
    TempDir dir;
    ArchivePtr archive =
        OpenImage(dir, BuildArchive(version, {{"stored.bin", big}, {"packed.bin", big, true}}));
    ASSERT_TRUE(archive);
    EXPECT_EQ(Load(archive.get(), "stored.bin"), big) << version;
    EXPECT_EQ(Load(archive.get(), "packed.bin"), big) << version;
    // Opening returns the unpacked size and selects the entry; GetStoredSize then reports the
    // packed size of that selection, so the order of these two lines matters.
    EXPECT_EQ(ArchiveOpenEntry(archive.get(), "packed.bin"), big.size());
    EXPECT_EQ(archive->GetStoredSize(), testsupport::Deflate(big).size());
  }
}

struct InflateCase {
  int version;
  int line;
  const char* prefix;
};

TEST(ArchiveRead, InflateErrorsNameTheVersionAndTheStreamsMessage) {
  // Version 4 is expected to report under version 3's prefix and line number, while versions 5 and
  // 6 each have their own.
  for (InflateCase c : {InflateCase{3, 693, "Archive3"}, InflateCase{4, 693, "Archive3"},
                        InflateCase{5, 1293, "Archive5"}, InflateCase{6, 1697, "Archive6"}}) {
    TempDir dir;
    ArchiveImage image =
        BuildArchive(c.version, {{"bad.bin", "some text to pack", true}, {"empty.bin", "x", true}});
    // Break the zlib header of the first entry; give the second no stored bytes at all.
    uint32_t bad = image.recordOf["bad.bin"], empty = image.recordOf["empty.bin"];
    uint32_t sector = 0;
    // Field 0 of a file record is its first data sector, counted from the start of the archive, so
    // the data begins at sector * 2048.
    std::memcpy(&sector, &image.bytes[image.FieldOffset(bad, 0)], 4);
    // zlib wants the first two bytes, read as a big-endian number, to be a multiple of 31. With a
    // usual start of 78 9C this leaves 00 9C, which is 156 and gives remainder 1.
    image.bytes[sector * 2048] = 0x00;
    // Field 1 is the stored size. With no input inflate stops without a message of its own, and
    // the text is expected to show three question marks in its place.
    image.Put32(image.FieldOffset(empty, 1), 0);
    ArchivePtr archive = OpenImage(dir, image);
    ASSERT_TRUE(archive);
    std::string expected = std::string(c.prefix) + "::ReadDecode: inflate error 'incorrect header check'.";
    try {
      Load(archive.get(), "bad.bin");
      ADD_FAILURE() << "no throw";
    } catch (const ExceptionHandle& e) {
      EXPECT_STREQ(e.Source, "archive");
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Message, expected);
    }
    try {
      Load(archive.get(), "empty.bin");
      ADD_FAILURE() << "no throw";
    } catch (const ExceptionHandle& e) {
      // The literal is split because two question marks followed by a quote form a trigraph, which
      // some language modes would turn into another character.
      EXPECT_EQ(e.Message, std::string(c.prefix) +
                               "::ReadDecode: inflate error '??"
                               "?'.");
    }
  }
}

TEST(ArchiveRead, ShortInflateOutputIsAcceptedAndZeroed) {
  TempDir dir;
  ArchiveImage image = BuildArchive(6, {{"p.bin", "abcdef", true}});
  image.Put32(image.FieldOffset(image.recordOf["p.bin"], 2), 10);  // claims 10 unpacked bytes
  ArchivePtr archive = OpenImage(dir, image);
  platform::DebugCapture debug;
  char buffer[10];
  // The filler makes the last four bytes meaningful: they can only be zero if the load cleared
  // what the stream did not fill.
  std::memset(buffer, 'Z', sizeof buffer);
  ArchiveLoadEntry(archive.get(), "p.bin", buffer, nullptr);
  EXPECT_EQ(std::string(buffer, 10), std::string("abcdef\0\0\0\0", 10));
  EXPECT_NE(debug.Text().find("'p.bin'"), std::string::npos);
}

TEST(ArchiveRead, EntryCutShortByTheFileEndIsZeroedAndReported) {
  for (int version : {3, 6}) {
    TempDir dir;
    ArchiveImage image = BuildArchive(version, {{"a.bin", std::string(100, 'a')}});
    image.bytes.resize(image.bytes.size() - 2048 + 40);  // 40 of its 100 bytes remain
    ArchivePtr archive = OpenImage(dir, image);
    ASSERT_TRUE(archive);
    platform::DebugCapture debug;
    EXPECT_EQ(Load(archive.get(), "a.bin"), std::string(40, 'a') + std::string(60, '\0'));
    EXPECT_NE(debug.Text().find("'a.bin'"), std::string::npos);

    // Without this the line logged by the load above would satisfy the last check, and a silent
    // ReadEntry would go unnoticed.
    debug.Clear();
    std::string raw(100, 'Z');
    uint32_t received = 0;
    EXPECT_EQ(archive->ReadEntry("a.bin", raw.data(), 0, &received), raw.data());
    // The count is the entry's full stored size, not the 40 bytes the file still had, so a caller
    // learns of the cut only from the debug text.
    EXPECT_EQ(received, 100u);
    EXPECT_EQ(raw, std::string(40, 'a') + std::string(60, '\0'));
    EXPECT_NE(debug.Text().find("a.bin"), std::string::npos);
  }
}

TEST(ArchiveRead, ReadEntryGivesStoredBytesWithoutSelecting) {
  TempDir dir;
  ArchivePtr archive = OpenImage(dir, BuildArchive(4, {{"x.txt", "xxxx"}, {"p.txt", "packed", true}}));
  // Selects x.txt first, so that the later check can show that reading another entry by name
  // leaves the selection alone.
  ASSERT_EQ(archive->OpenEntry("x.txt"), 1);
  std::string packed = testsupport::Deflate("packed");
  std::string buffer(packed.size(), '\0');
  uint32_t received = 0;
  archive->ReadEntry("p.txt", buffer.data(), 0, &received);
  EXPECT_EQ(buffer, packed);
  EXPECT_EQ(received, packed.size());
  EXPECT_EQ(archive->GetStoredSize(), 4u);  // x.txt is still the current entry
  // A missing name gives null and also resets the count, which still held the packed size from the
  // read before.
  EXPECT_EQ(archive->ReadEntry("none", buffer.data(), 0, &received), nullptr);
  EXPECT_EQ(received, 0u);
}

TEST(ArchiveSeekSector, MovesBySectorsWithinTheEntry) {
  TempDir dir;
  ArchivePtr archive = OpenImage(dir, BuildArchive(5, {{"a.bin", std::string(5000, 'a')}, {"b.bin", "b"}}));
  EXPECT_EQ(archive->SeekSector(0, 0), 0);  // nothing selected
  // Taking the second entry gives a start that lies behind another file's data, so returned sector
  // numbers, which count from the entry, differ from positions in the archive.
  ASSERT_EQ(archive->OpenEntry("b.bin"), 1);
  uint32_t start = archive->Tell();
  EXPECT_EQ(start % 2048, 0u);
  EXPECT_EQ(archive->SeekSector(0, 0), 0);
  EXPECT_EQ(archive->Tell(), start);
  // Mode 0 counts from the entry's start and mode 1 from the current sector: 2, then 2 + 1 = 3,
  // which is 6144 bytes past the start. The entry holds a single byte, so its length does not
  // limit the move.
  EXPECT_EQ(archive->SeekSector(2, 0), 2);
  EXPECT_EQ(archive->SeekSector(1, 1), 3);
  EXPECT_EQ(archive->Tell(), start + 3 * 2048);
  // Mode 2 is refused. The result 0 looks the same as a seek to the first sector, so the unchanged
  // Tell is what proves that nothing moved.
  EXPECT_EQ(archive->SeekSector(5, 2), 0);
  EXPECT_EQ(archive->Tell(), start + 3 * 2048);
}

TEST(ArchiveExtract, ResultsZeroToThree) {
  TempDir dir;
  ArchiveImage image =
      BuildArchive(6, {{"s.txt", "stored"}, {"p.txt", "packed!", true}, {"bad.txt", "zz", true}});
  uint32_t sector = 0;
  std::memcpy(&sector, &image.bytes[image.FieldOffset(image.recordOf["bad.txt"], 0)], 4);
  image.bytes[sector * 2048] = 0;
  ArchivePtr archive = OpenImage(dir, image);
  EXPECT_EQ(ArchiveExtract(archive.get(), "s.txt", (dir / "s.out").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "s.out"), "stored");
  EXPECT_EQ(ArchiveExtract(archive.get(), "P.TXT", (dir / "p.out").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "p.out"), "packed!");
  // Result 1 means the name was not found, and the output must not have been created by then. A
  // null archive gives the same result.
  EXPECT_EQ(ArchiveExtract(archive.get(), "none.txt", (dir / "n.out").c_str()), 1);
  EXPECT_FALSE(testsupport::FileExists(dir / "n.out"));
  // Result 2 means the output file could not be created, here because its folder does not exist.
  EXPECT_EQ(ArchiveExtract(archive.get(), "s.txt", (dir / "no/such/folder/s.out").c_str()), 2);
  // Result 3 is a decoding failure: the inflate error that a load would throw comes back as a
  // code, and no partial output file may stay behind.
  EXPECT_EQ(ArchiveExtract(archive.get(), "bad.txt", (dir / "bad.out").c_str()), 3);
  EXPECT_FALSE(testsupport::FileExists(dir / "bad.out"));
  EXPECT_EQ(ArchiveExtract(nullptr, "s.txt", (dir / "x.out").c_str()), 1);
}

TEST(ArchiveExtract, Version3PadsTheName) {
  TempDir dir;
  ArchivePtr archive = OpenImage(dir, BuildArchive(3, {{"se.wav", "RIFF"}}));
  // The query has 6 characters against a 12-character name field, so it must be brought to the
  // field's form, in length as well as case, before it can match.
  EXPECT_EQ(ArchiveExtract(archive.get(), "SE.WAV", (dir / "se.out").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "se.out"), "RIFF");
}

TEST(ArchiveDamage, ChildRangesSectorsAndNameOffsetsOutsideAreNotFound) {
  struct Case {
    int version;
    const char* record;
    // For a folder record field 0 is the first child and field 2 the child count; for a file they
    // are the data sector and the unpacked size. Field -1 is version 6's name offset.
    int field;
    uint32_t value;
    const char* query;
  };
  // The values are also chosen to strain 32-bit arithmetic: sector 0x00FFFFFF times 2048 is
  // 0x7FFFFF800, which needs more than 32 bits, so a wrapped product could look like a smaller
  // offset. The empty record name stands for the root.
  const Case cases[] = {
      {4, "bg", 0, 0xFFFFFFF0, "bg/sky.png"},           // first child far outside the directory
      {4, "bg", 2, 0x7FFFFFFF, "bg/sky.png"},           // child count running past the end
      {5, "", 2, 1000, "top.txt"},                      // root with too many children
      {6, "bg/sky.png", 0, 0x00FFFFFF, "bg/sky.png"},   // data sector beyond the file
      {6, "bg/sky.png", -1, 0x7FFFFFF0, "bg/sky.png"},  // name offset outside the table
      {3, "A", 0, 0x7FFFFFFF, "A"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ArchiveImage image =
        BuildArchive(c.version, c.version == 3 ? std::vector<ArchiveFile>{{"A", "a"}} : kTreeFiles);
    // at() throws on a record name that is not in the image, where operator[] would quietly add it
    // and damage record 0 instead.
    image.Put32(image.FieldOffset(image.recordOf.at(c.record), c.field), c.value);
    ArchivePtr archive = OpenImage(dir, image);
    // Opening does not reject these values; each one has to be caught during the lookup and end as
    // "not found", even where the name itself matches.
    ASSERT_TRUE(archive);
    EXPECT_EQ(ArchiveFileExists(archive.get(), c.query), 0) << c.version << " " << c.record << " " << c.field;
    EXPECT_EQ(ArchiveExtract(archive.get(), c.query, (dir / "out").c_str()), 1);
  }
}

TEST(ArchiveDamage, NameWithoutItsTerminatorEndsWithTheTable) {
  TempDir dir;
  ArchiveImage image = BuildArchive(6, {{"abc", "x"}});
  // The offset is 8 header bytes, two records of 16 (the root and the file), then index 4 in the
  // name table, 44 in all. The name then runs to the table's last byte and reads "abcd".
  image.bytes[8 + 2 * 16 + 4] = 'd';  // the NUL after "abc" (the table is "\0abc\0")
  ArchivePtr archive = OpenImage(dir, image);
  ASSERT_TRUE(archive);
  EXPECT_EQ(ArchiveFileExists(archive.get(), "abcd"), 1);
  EXPECT_EQ(ArchiveFileExists(archive.get(), "abc"), 0);
}

TEST(ArchiveInterface, CurrentEntryAndDirectory) {
  TempDir dir;
  ArchivePtr archive = OpenImage(dir, BuildArchive(4, kTreeFiles));
  uint32_t count = 0;
  EXPECT_NE(ArchiveGetDirectory(archive.get(), &count), nullptr);
  EXPECT_EQ(count, 8u);  // the root, three folders and four files
  EXPECT_EQ(archive->GetCurrentEntry(), nullptr);
  EXPECT_EQ(archive->GetStoredSize(), 0u);
  ASSERT_EQ(archive->OpenEntry("top.txt"), 1);
  // Version 4 records have the same layout as version 3's, so the cast to ArchiveEntry3 holds
  // here.
  auto* record = static_cast<const ArchiveEntry3*>(archive->GetCurrentEntry());
  ASSERT_NE(record, nullptr);
  // The name fills its 12 bytes with spaces and need not end in a NUL, so the length must be
  // given.
  EXPECT_EQ(std::string(record->name, 12), "top.txt     ");
  archive->CloseEntry();
  EXPECT_NE(archive->GetCurrentEntry(), nullptr);  // closing does not deselect
  // A failed OpenEntry drops the earlier selection, unlike CloseEntry, which keeps it.
  EXPECT_EQ(archive->OpenEntry("nothing"), 0);
  EXPECT_EQ(archive->GetCurrentEntry(), nullptr);
  EXPECT_EQ(ArchiveGetFolderPath(archive.get()), nullptr);
}

TEST(RefObjectCounts, ReleaseAtZeroDoesNothing) {
  Archive* archive = Archive6_Create();
  EXPECT_EQ(archive->RefCount(), 1u);
  EXPECT_EQ(archive->AddRef(), 2u);
  EXPECT_EQ(archive->Release(), 1u);
  // Pointing the variable at itself gives it a known non-null value, so any write by
  // QueryInterface would show.
  void* out = &out;
  EXPECT_EQ(archive->QueryInterface(nullptr, &out), 1);
  EXPECT_EQ(out, &out);
  EXPECT_EQ(archive->Release(), 0u);  // destroyed
}

}  // namespace

namespace {

// The base class decodes LZSS instead of zlib; no archive version uses it, but it must work.
class LzssArchive : public Archive3 {
 public:
  // The qualified call skips virtual dispatch and with it Archive3's own decoder, while directory
  // and name lookup still come from Archive3.
  int32_t ReadDecode(uint8_t* destination) override { return Archive::ReadDecode(destination); }
  int32_t Extract(const char* name, const char* outPath) override { return Archive::Extract(name, outPath); }
};

TEST(ArchiveBase, DecodesAndExtractsLzss) {
  TempDir dir;
  // Eight literals, then (flags 0x00) a match of 18 bytes from ring position 4078: the literals again.
  std::string lzss = std::string(
      "\xff"
      "abcdefgh"
      "\x00\xee\xff",
      12);
  ArchiveImage image = BuildArchive(3, {{"L.BIN", lzss}});
  // The builder took the stream for plain content, so the size it unpacks to is set by hand: 8
  // literals plus 18 matched bytes.
  image.Put32(image.FieldOffset(0, 2), 26);  // unpacked size
  testsupport::WriteBytes(dir / "l.kva", image.bytes);
  Archive* archive = new LzssArchive;
  // The object is made with new instead of Archive3_Create, so it is handed a directory of one
  // record, as many as the image has files, before Open runs.
  archive->SetDirectory(std::vector<ArchiveEntry3>(1));
  ASSERT_EQ(archive->Open((dir / "l.kva").c_str()), 1);
  EXPECT_EQ(Load(archive, "l.bin"),
            "abcdefgh"
            "abcdefghabcdefghab");
  EXPECT_EQ(archive->Extract("L.BIN", (dir / "l.out").c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "l.out"),
            "abcdefgh"
            "abcdefghabcdefghab");
  EXPECT_EQ(archive->Extract("none", (dir / "n.out").c_str()), 1);
  ArchiveClose(archive);
}

}  // namespace
