// The script-side picture loader: extension order, search paths, the history record, quiet mode and
// the error texts with their lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "gfx/dib_surface.h"
#include "platform/message_box.h"
#include "resource/archive.h"
#include "resource/script_image.h"
#include "script/errors.h"
#include "script/search_path.h"
#include "support/archive_writer.h"
#include "support/image_writer.h"

using testsupport::ArchiveFile;
using testsupport::TempDir;

namespace {

// Loads flat-coloured pictures through LoadScriptImage and LoadSurfaceArchive_Qv, and tells from
// the resulting colour which file was chosen. The ScriptImage fixture writes the files to a
// temporary folder, opens it as the source, and gathers what the loader reports: history paths,
// message boxes and thrown ExceptionHandles. The history recorder, box handler and search paths
// are global, so the fixture sets them before each test and resets them afterwards.
std::string Solid(int components, const std::string& pixel, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += pixel;
  (void)components;
  return out;
}

// 8 x 8 pictures of one colour each: the JPEG red, the PNG green, the BMP blue, the TIFF white.
std::string Jpeg() {
  return testsupport::EncodeJpeg(8, 8, 3, Solid(3, std::string("\xff\x00\x00", 3), 64));
}
std::string Png() {
  return testsupport::EncodePng({8, 8, 2, 8, false, {}, {}, Solid(3, std::string("\x00\xff\x00", 3), 64)});
}
// BMP samples are blue first, so ff 00 00 is blue here but red in Jpeg. Eight pixels take 24
// bytes, a multiple of 4, so the rows need no padding.
std::string Bmp() {
  return testsupport::EncodeBmp(8, 8, 24, {}, Solid(3, std::string("\xff\x00\x00", 3), 64));
}
std::string Tif() {
  testsupport::TiffSpec spec{8, 8, 3, 8, 2, 1, 0, false, {}, std::string(192, '\xff')};
  return testsupport::EncodeTiff(spec);
}

class ScriptImage : public testing::Test {
 protected:
  // Both callbacks capture this, so TearDown has to put the previous ones back before the fixture
  // is destroyed. Search paths are cleared on both sides, because a leftover entry could make a
  // missing name resolve.
  void SetUp() override {
    previousRecorder_ = SetPicHistoryRecorder([this](const char* path) { history_.push_back(path); });
    previousBox_ =
        platform::SetMessageBoxHandler([this](platform::Window*, std::string_view, std::string_view,
                                              uint32_t) { return ++boxes_, platform::kIdOk; });
    g_searchPaths.DeleteAll();
  }
  void TearDown() override {
    SetPicHistoryRecorder(previousRecorder_);
    platform::SetMessageBoxHandler(previousBox_);
    g_searchPaths.DeleteAll();
    ArchiveClose(source_);
  }
  // Call once per test: a second call would replace source_ without closing the first, and
  // TearDown closes only the current one.
  void Use(const std::vector<ArchiveFile>& files) {
    testsupport::WriteFolderTree(dir_ / "data", files);
    source_ = ArchiveOpenFolder((dir_ / "data").c_str());
  }
  // The colour of the loaded surface's middle pixel, 0xRRGGBB.
  uint32_t Colour(const std::unique_ptr<DibSurface>& surface) { return *surface->Pixel32(4, 4) & 0xFFFFFF; }
  // Returns the thrown handle for inspection. If nothing is thrown, the test is marked as failed
  // and an empty handle comes back.
  ExceptionHandle LoadFailure(const char* name, int32_t quiet = 0) {
    try {
      LoadScriptImage(source_, name, quiet, 1);
    } catch (const ExceptionHandle& e) {
      return e;
    }
    ADD_FAILURE() << "no throw for " << name;
    return ExceptionHandle();
  }

  TempDir dir_;
  Archive* source_ = nullptr;
  std::vector<std::string> history_;
  int boxes_ = 0;
  PicHistoryRecorder previousRecorder_;
  platform::MessageBoxHandler previousBox_;
};

// Compares channel by channel, allowing 6 for JPEG loss. A difference taken on the whole number
// would let a change in blue count far less than one in red.
bool Near(uint32_t colour, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    int a = colour >> shift & 0xFF, b = expected >> shift & 0xFF;
    if (std::abs(a - b) > 6) return false;
  }
  return true;
}

// Each name exists with rival extensions, and the colour shows the winner: JPEG over PNG, PNG over
// BMP, TIFF over PNG. "ev" is loaded with a last argument of 0, so it is the one picture missing
// from the history.
TEST_F(ScriptImage, TakesTheFirstExtensionInOrder) {
  Use({{"bg.jpg", Jpeg()},
       {"bg.png", Png()},
       {"cg.png", Png()},
       {"cg.bmp", Bmp()},
       {"ev.bmp", Bmp()},
       {"tf.tif", Tif()},
       {"tf.png", Png()}});
  auto jpeg = LoadScriptImage(source_, "bg", 0, 1);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->Bpp(), 32u);
  EXPECT_TRUE(Near(Colour(jpeg), 0xFF0000)) << std::hex << Colour(jpeg);
  EXPECT_EQ(Colour(LoadScriptImage(source_, "cg", 0, 1)), 0x00FF00u);
  EXPECT_EQ(Colour(LoadScriptImage(source_, "ev", 0, 0)), 0x0000FFu);
  EXPECT_EQ(Colour(LoadScriptImage(source_, "tf", 0, 1)), 0xFFFFFFu);
  EXPECT_EQ(history_, (std::vector<std::string>{"bg.jpg", "cg.png", "tf.tif"}));
}

TEST_F(ScriptImage, ResolvesThroughTheSearchPathsUnlessAFolderIsGiven) {
  Use({{"pics/face.png", Png()}, {"pics/sub/x.bmp", Bmp()}});
  // The first folder does not exist, so the search has to go on to the second. The history then
  // holds the resolved path, joined with a backslash.
  g_searchPaths.AddList("nothing;pics");
  auto face = LoadScriptImage(source_, "face", 0, 1);
  ASSERT_TRUE(face);
  EXPECT_EQ(history_, std::vector<std::string>{"pics\\face.png"});
  EXPECT_TRUE(LoadScriptImage(source_, "pics/sub/x", 0, 0));
  EXPECT_EQ(LoadScriptImage(source_, "sub/x", 1, 0), nullptr);  // a folder in the name: as given only
}

TEST_F(ScriptImage, QuietMissingIsNullAndRecordsNothing) {
  Use({{"other.png", Png()}});
  EXPECT_EQ(LoadScriptImage(source_, "none", 1, 1), nullptr);
  EXPECT_TRUE(history_.empty());
  // The same missing name without quiet throws, so quiet alone decides between null and an
  // exception.
  ExceptionHandle e = LoadFailure("none");
  EXPECT_STREQ(e.Source, "script\\scr_gui");
  EXPECT_EQ(e.Line, 342);
  EXPECT_STREQ(e.Message, "Script Error: file not found 'none'.");
  EXPECT_EQ(LoadScriptImage(source_, std::string(300, 'a').c_str(), 1, 0), nullptr);  // too long a name
  EXPECT_EQ(LoadScriptImage(nullptr, "none", 1, 0), nullptr);
}

TEST_F(ScriptImage, DecodeErrorsNameThePictureAndTheLine) {
  // 50 bytes keep the PNG signature and IHDR, which end at byte 33, but not the whole picture. 100
  // bytes keep the BMP's 54 bytes of headers and only 46 of its 192 pixel bytes.
  std::string cutPng = Png().substr(0, 50);
  std::string badBmp = Bmp().substr(0, 100);
  Use({{"j.jpg", "not a jpeg"}, {"t.tif", "II*\x00nonsense"}, {"p.png", cutPng}, {"b.bmp", badBmp}});
  struct Case {
    const char* name;
    int line;
    const char* message;
  };
  // The texts differ by format: the JPEG message gives the name as the script wrote it, the others
  // add the extension, and a TIFF that fails to decode is reported with the "file not found" text.
  // PNG and BMP share one line number.
  const Case cases[] = {
      {"j", 304, "Script Error: JPEG decode error 'j'."},
      {"t", 316, "Script Error: file not found 't.tif'."},
      {"p", 269, "Script Error: PNG decode error 'p.png'."},
      {"b", 269, "Script Error: BMP decode error 'b.bmp'."},
  };
  for (const Case& c : cases) {
    ExceptionHandle e = LoadFailure(c.name);
    EXPECT_STREQ(e.Source, "script\\scr_gui");
    EXPECT_EQ(e.Line, c.line) << c.name;
    EXPECT_STREQ(e.Message, c.message);
  }
  EXPECT_EQ(boxes_, 1);  // the PNG's "libpng error"
  // Recorded before decoding, so even the failed pictures are in the history.
  EXPECT_EQ(history_, (std::vector<std::string>{"j.jpg", "t.tif", "p.png", "b.bmp"}));
}

TEST_F(ScriptImage, SurfaceFromAnEntryByItsExtension) {
  Use({{"UP.PNG", Png()}, {"pic.bmp", Bmp()}, {"empty.png", ""}});
  // The upper-case extension must still select the PNG decoder. The last argument is the depth of
  // the surface, as the 8-bit load below shows.
  auto png = LoadSurfaceArchive_Qv(source_, "UP.PNG", 32);
  ASSERT_TRUE(png);
  EXPECT_EQ(Colour(png), 0x00FF00u);
  auto eight = LoadSurfaceArchive_Qv(source_, "pic.bmp", 8);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->Bpp(), 8u);
  try {
    // An entry that exists but holds no bytes is reported in the same words as a missing one.
    LoadSurfaceArchive_Qv(source_, "empty.png", 32);
    ADD_FAILURE();
  } catch (const ExceptionHandle& e) {
    EXPECT_STREQ(e.Message, "File not found 'empty.png'.");
    EXPECT_EQ(e.Line, 2385);
  }
}

// A folder whose files grow between the loader's size query and its read, as a loose picture being
// rewritten by a paint program may.
class GrowingFolder : public ArchiveFolder {
 public:
  uint32_t GetStoredSize() override {
    uint32_t size = ArchiveFolder::GetStoredSize();
    // The first query gives the true size, later ones 50 bytes more. A loader that allocates by
    // the first answer and reads by a second would write past its block.
    return queries_++ == 0 ? size : size + 50;
  }

 private:
  int queries_ = 0;
};

TEST_F(ScriptImage, EntryGrowingBeforeTheReadDoesNotOverrunTheBlock) {
  testsupport::WriteFolderTree(dir_ / "data", {{"pic.bmp", Bmp()}});
  // Opened by hand because ArchiveOpenFolder would not create this subclass; TearDown still closes
  // it.
  source_ = new GrowingFolder;
  source_->Open((dir_ / "data").c_str());
  auto surface = LoadSurfaceArchive_Qv(source_, "pic.bmp", 32);
  ASSERT_TRUE(surface);
  EXPECT_EQ(Colour(surface), 0x0000FFu);
}

TEST_F(ScriptImage, LoadsFromAnArchiveToo) {
  testsupport::WriteBytes(
      dir_ / "s.kva",
      testsupport::BuildArchive(6, {{"SYSTEM.png", Png(), true}, {"bg/x.jpg", Jpeg()}}).bytes);
  source_ = ArchiveOpen((dir_ / "s.kva").c_str());
  // The names differ from the stored ones in case, and the second also in its separator, yet both
  // must be found.
  EXPECT_EQ(Colour(LoadScriptImage(source_, "system", 0, 0)), 0x00FF00u);
  EXPECT_TRUE(LoadScriptImage(source_, "BG\\X", 0, 0));
}

}  // namespace
