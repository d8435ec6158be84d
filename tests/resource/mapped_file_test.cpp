// File views (read-only and growing read-write) and the LZSS decoder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "resource/mapped_file.h"
#include "support/archive_writer.h"

namespace {

using testsupport::TempDir;

// Checks MappedFile against real temporary files, ZeroWriter against a socket, and LzssDecode
// against hand-built byte streams. A read-write view extends its file through a replaceable grow
// function; the two below stand in for it, one noting the requested counts in g_growWrites, the
// other reporting a short write. That vector is shared by the whole program, so a test clears it
// before the Map call it wants to observe.
std::vector<uint64_t> g_growWrites;
uint64_t RecordingGrow(int handle, uint64_t count) {
  g_growWrites.push_back(count);
  return ZeroWriter(handle, count);
}
// Reports half the bytes as written without writing any; Map must treat a short count as failure
// and return null.
uint64_t FailingGrow(int, uint64_t count) {
  return count / 2;
}

TEST(MappedFileMap, OffsetsAreAlignedToTheGranularity) {
  TempDir dir;
  std::string bytes(140000, '\0');
  // The period 251 does not divide 65536, so a pointer off by one granule would show other bytes
  // and fail the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  testsupport::WriteBytes(dir / "f", bytes);
  int fd = open((dir / "f").c_str(), O_RDONLY);
  MappedFile view(65536);
  ASSERT_EQ(view.Attach(fd, 0), 1);
  const uint8_t* p = view.Map(70000, 100);
  ASSERT_NE(p, nullptr);
  // 70000 rounds down to 65536, the mapping's start, while p points 4464 bytes further in, at the
  // byte asked for.
  EXPECT_EQ(view.ViewBase(), 65536u);
  EXPECT_EQ(std::memcmp(p, bytes.data() + 70000, 100), 0);
  EXPECT_EQ(view.Map(139990, 100), nullptr);  // past a read-only file's end
  EXPECT_NE(view.Map(140000, 0), nullptr);    // an empty range needs no mapping
  EXPECT_EQ(view.Attach(fd, 2), 0);
  view.Close();
  close(fd);
}

TEST(MappedFileMap, ReadWriteViewGrowsTheFileWithZeros) {
  TempDir dir;
  int fd = open((dir / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  MappedFile view;
  view.SetGrowFunction(RecordingGrow);
  ASSERT_EQ(view.Attach(fd, 1), 1);
  g_growWrites.clear();
  uint8_t* p = view.Map(0, 100000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g_growWrites, std::vector<uint64_t>{100000});
  EXPECT_EQ(view.Size(), 100000u);
  EXPECT_EQ(p[99999], 0);
  std::memset(p, 'x', 100000);
  view.Close();
  close(fd);
  EXPECT_EQ(testsupport::ReadBytes(dir / "out"), std::string(100000, 'x'));
}

TEST(MappedFileMap, FailedGrowthIsNoAddress) {
  TempDir dir;
  int fd = open((dir / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  MappedFile view;
  view.SetGrowFunction(FailingGrow);
  view.Attach(fd, 1);
  EXPECT_EQ(view.Map(0, 5000), nullptr);
  close(fd);
}

TEST(ZeroWriterTest, WritesFullBlocksThenTheRest) {
  // A sequenced-packet socket keeps every write as one message, so the reader sees each write's size.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  std::vector<size_t> writes;
  std::string all;
  std::thread reader([&] {
    std::vector<char> buffer(65536);
    for (ssize_t n; (n = recv(fds[0], buffer.data(), buffer.size(), 0)) > 0;) {
      writes.push_back(static_cast<size_t>(n));
      all.append(buffer.data(), static_cast<size_t>(n));
    }
  });
  EXPECT_EQ(ZeroWriter(fds[1], 100000), 100000u);
  // Ending the write side makes recv return 0 once the queued messages are read. Without it the
  // reader would wait forever and join would hang. The vectors may be read only after the join.
  shutdown(fds[1], SHUT_WR);
  reader.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(writes, (std::vector<size_t>{32768, 32768, 32768, 1696}));
  EXPECT_EQ(all, std::string(100000, '\0'));

  // A write that fails stops it: nothing more is tried.
  TempDir dir;
  testsupport::WriteBytes(dir / "ro", "");
  int readOnly = open((dir / "ro").c_str(), O_RDONLY);
  EXPECT_EQ(ZeroWriter(readOnly, 100000), 0u);
  close(readOnly);
}

struct LzssCase {
  const char* name;
  std::vector<uint8_t> input;
  std::vector<uint8_t> expected;
};

TEST(LzssDecodeTest, Table) {
  std::vector<uint8_t> eighteen(18, 0);
  // Flag bits are taken lowest first: 1 is a literal, 0 a two-byte match. The first byte holds the
  // low 8 bits of the position; the second holds the upper 4 bits, then the length less 3. So 05
  // 1F is position 0x105, length 18, and EE F2 is position 0xFEE = 4078, length 5.
  const LzssCase cases[] = {
      {"eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"match of three zeros", {0x00, 0x00, 0x00}, {0, 0, 0}},
      {"position 0x105, length 18", {0x00, 0x05, 0x1F}, eighteen},
      {"input ends inside a match", {0x01, 'A', 0x00}, {'A'}},
      // 'a' 'b' at 4078, 4079, then a match at 4078 of length 5 overlaps the bytes it produces.
      {"overlapping match", {0x03, 'a', 'b', 0xEE, 0xF2}, {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
  };
  for (const LzssCase& c : cases) {
    std::vector<uint8_t> out(64, 0xCC);
    uint32_t n = LzssDecode(out.data(), 64, c.input.data(), static_cast<uint32_t>(c.input.size()));
    out.resize(n);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(LzssDecodeTest, OutputIsBoundedByTheDestination) {
  // The matches would give 36 bytes, so decoding has to stop 2 bytes into the second. The 21st
  // byte of out is a guard that must stay untouched.
  std::vector<uint8_t> input = {0x00, 0x00, 0x0F, 0x00, 0x0F};  // two matches of 18
  std::vector<uint8_t> out(21, 0xCC);
  EXPECT_EQ(LzssDecode(out.data(), 20, input.data(), 5), 20u);
  EXPECT_EQ(out[20], 0xCC);
}

}  // namespace
