// Chunk lists: parsing (whole and cut short), adding, finding and walking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "resource/chunk_list.h"

namespace {

// Builds one chunk as bytes: the tag cut or zero-padded to four, the size as four bytes with the
// lowest first, then the data. Chunk("HEAD", "abc") gives HEAD, 03 00 00 00 and abc, 11 bytes.
std::string Chunk(const std::string& tag, const std::string& data) {
  std::string out = tag;
  out.resize(4, '\0');
  uint32_t size = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>(size >> (8 * i) & 0xFF);
  return out + data;
}

std::string Describe(const ChunkList& list) {
  std::string out;
  for (ChunkNode* node = list.First(); node; node = node->next) {
    // A four-character tag has no terminating zero, so the length is capped at four.
    out.append(node->tag, strnlen(node->tag, 4)).append(":").append(std::to_string(node->size));
    if (node->size) out.append("=").append(reinterpret_cast<char*>(node->data), node->size);
    // An empty chunk must have a null data pointer; this mark makes the comparison fail if it does
    // not.
    if (!node->size && node->data) out += "(data!)";
    out += " ";
  }
  return out;
}

TEST(ChunkListParse, Table) {
  // The chunks take 11, 8 and 13 bytes, 32 in all. The cut header row keeps 25, six of the eight
  // header bytes of VARS; the cut data row keeps 31.
  std::string two = Chunk("HEAD", "abc") + Chunk("NL", "") + Chunk("VARS", "12345");
  struct Case {
    const char* name;
    std::string buffer;
    const char* expected;
  };
  const Case cases[] = {
      {"whole", two, "HEAD:3=abc NL:0 VARS:5=12345 "},
      {"empty", "", ""},
      {"header cut short", two.substr(0, two.size() - 13 + 6), "HEAD:3=abc NL:0 "},
      {"data cut short", two.substr(0, two.size() - 1), "HEAD:3=abc NL:0 "},
      {"size far past the end", Chunk("BIG", "").replace(4, 4, "\xff\xff\xff\xff") + "xx", ""},
  };
  for (const Case& c : cases) {
    ChunkList list;
    // Parse returns 1 for cut buffers too, so a cut shows only as a chunk missing from the list.
    EXPECT_EQ(
        list.Parse(reinterpret_cast<const uint8_t*>(c.buffer.data()), static_cast<uint32_t>(c.buffer.size())),
        1);
    EXPECT_EQ(Describe(list), c.expected) << c.name;
  }
}

// Counts its calls through context and returns the node's size, which ForEach adds up: 0 + 3 + 10
// = 13 below.
int32_t AddSize(ChunkNode* node, void* context) {
  ++*static_cast<int*>(context);
  return static_cast<int32_t>(node->size);
}

TEST(ChunkListBuild, AddFindAndForEach) {
  ChunkList list;
  int calls = 0;
  EXPECT_EQ(list.ForEach(AddSize, &calls), 0);
  EXPECT_EQ(calls, 0);
  ChunkNode* four = list.Add("SAVE");
  ChunkNode* two = list.Add("NL");
  ChunkNode* again = list.Add("SAVEDATA");  // only four characters are kept
  EXPECT_EQ(std::string(four->tag, 4), "SAVE");
  EXPECT_EQ(std::string(two->tag, 4), std::string("NL\0\0", 4));
  two->size = 3;
  two->data = static_cast<uint8_t*>(std::malloc(3));
  again->size = 10;
  EXPECT_EQ(list.Find("NL"), two);
  EXPECT_EQ(list.Find("SAVE"), four);  // the first of two with one tag
  EXPECT_EQ(list.Find("XX"), nullptr);
  EXPECT_EQ(list.ForEach(AddSize, &calls), 13);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(list.ForEach(nullptr, nullptr), 0);
  EXPECT_EQ(ChunkList::Apply(two, AddSize, &calls), 3);
  EXPECT_EQ(ChunkList::Apply(two, nullptr, &calls), 0);
  // This node claims ten bytes without a buffer, so its size goes back to zero before the list is
  // destroyed.
  again->size = 0;
}

}  // namespace
