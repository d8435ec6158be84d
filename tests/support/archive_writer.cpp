/*
 * Builds archive images in memory for tests and provides the file helpers around them.
 * BuildArchive lays the files out as directory records, works out where the data starts, then
 * writes header, directory, names and sector-aligned data into one string. FieldOffset and Put32
 * let a test change a record field in the finished image. The rest writes and reads plain files
 * and manages a temporary folder that goes away with its object.
 */
#include "support/archive_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Low byte first, whatever the byte order of the machine.
void Add16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void Add32(std::string& out, uint32_t v) {
  Add16(out, v & 0xFFFF);
  Add16(out, v >> 16);
}

// One directory record in the making. The child pointers do not own; BuildArchive's vector of
// unique_ptr does, which also keeps the addresses stable while it grows.
struct Node {
  std::string name;
  std::string path;
  bool folder = false;
  const ArchiveFile* file = nullptr;
  std::vector<Node*> children;
  uint32_t index = 0;
};

// Cuts or fills to exactly the given width, so a name that uses the full width has no terminator.
std::string Padded(const std::string& name, size_t width) {
  std::string padded = name.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

}  // namespace

// Each record ends in three 4-byte fields, so the rest is the name: 12, 20 or 4 bytes for record
// sizes 24, 32 and 16. In version 5, field 2 of record 1 is at 4 + 32 + 20 + 8 = 64.
uint32_t ArchiveImage::FieldOffset(uint32_t index, int field) const {
  uint32_t nameWidth = recordSize - 12;  // 4 in version 6: the name offset
  return directoryOffset + index * recordSize + nameWidth + static_cast<uint32_t>(field * 4);
}

// Overwrites in place and never grows the image, so all four bytes must already exist.
void ArchiveImage::Put32(uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Deflate(const std::string& data) {
  // Goes in as the room available, the worst case for this input, and comes back as the size used;
  // the resize below cuts off the rest.
  uLongf length = compressBound(data.size());
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                data.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(length);
  return out;
}

ArchiveImage BuildArchive(int version, const std::vector<ArchiveFile>& files, uint8_t versionLow) {
  ArchiveImage image;
  image.recordSize = version == 6 ? 16 : version == 5 ? 32 : 24;
  // Version and record count take 2 bytes each; version 6 adds 4 for the size of its name table.
  image.directoryOffset = version == 6 ? 8 : 4;

  // The records in directory order: version 3 flat; otherwise the root, then each folder's children
  // consecutively, breadth first.
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Node*> order;
  auto make = [&](std::string name, std::string path, bool folder) {
    nodes.push_back(std::make_unique<Node>());
    Node* node = nodes.back().get();
    node->name = std::move(name);
    node->path = std::move(path);
    node->folder = folder;
    return node;
  };
  if (version == 3) {
    for (const ArchiveFile& file : files) {
      Node* node = make(file.path, file.path, false);
      node->file = &file;
      order.push_back(node);
    }
  } else {
    Node* root = make("", "", true);
    for (const ArchiveFile& file : files) {
      Node* folder = root;
      std::string path;
      size_t start = 0;
      // Each slash ends one folder name: "a/b/c.txt" passes through a and b, and what is left
      // becomes the file.
      for (size_t slash; (slash = file.path.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string part = file.path.substr(start, slash - start);
        path += (path.empty() ? "" : "/") + part;
        Node* next = nullptr;
        // Reuses a folder that an earlier path created, so files sharing a folder end up under one
        // record.
        for (Node* child : folder->children) {
          if (child->folder && child->name == part) next = child;
        }
        if (!next) {
          next = make(part, path, true);
          folder->children.push_back(next);
        }
        folder = next;
      }
      Node* leaf = make(file.path.substr(start), file.path, false);
      leaf->file = &file;
      folder->children.push_back(leaf);
    }
    order.push_back(root);
    // The list grows while it is walked, so it needs an index; an iterator could be invalidated by
    // push_back. Appending all children of one folder at a time keeps them next to each other, as
    // a folder record requires.
    for (size_t i = 0; i < order.size(); ++i) {
      for (Node* child : order[i]->children) order.push_back(child);
    }
  }
  // Numbered in a pass of its own, because a folder's record names its first child, which comes
  // later in the list.
  for (uint32_t i = 0; i < order.size(); ++i) {
    order[i]->index = i;
    image.recordOf[order[i]->path] = i;
  }

  std::string names;
  std::vector<uint32_t> nameOffsets;
  for (Node* node : order) {
    nameOffsets.push_back(static_cast<uint32_t>(names.size()));
    names += node->name;
    names += '\0';
  }
  uint32_t dataStart = image.directoryOffset + static_cast<uint32_t>(order.size()) * image.recordSize +
                       (version == 6 ? static_cast<uint32_t>(names.size()) : 0);
  // Rounds up to whole 2048-byte sectors: a directory ending at byte 100 puts the data in sector
  // 1.
  uint32_t sector = (dataStart + 2047) / 2048;

  std::string directory, data;
  for (uint32_t i = 0; i < order.size(); ++i) {
    Node* node = order[i];
    uint32_t first = 0, stored = 0, unpacked = 0;
    std::string bytes;
    if (node->folder) {
      // A folder uses the same fields differently: the index of its first child, 0, and the number
      // of children.
      first = node->children.empty() ? 0 : node->children.front()->index;
      unpacked = static_cast<uint32_t>(node->children.size());
    } else {
      bytes = node->file->packed ? Deflate(node->file->data) : node->file->data;
      stored = static_cast<uint32_t>(bytes.size());
      // An unpacked size of 0 marks data stored as it is.
      unpacked = node->file->packed ? static_cast<uint32_t>(node->file->data.size()) : 0;
      // Every file is padded to full sectors, so this division is exact.
      first = sector + static_cast<uint32_t>(data.size() / 2048);
      data += bytes;
      data.resize((data.size() + 2047) / 2048 * 2048, '\0');
    }
    if (version == 6) {
      // Version 6 marks a folder in the top bit of the name offset; the older tree layout uses the
      // top bit of the name's first character and leaves the root unmarked.
      Add32(directory, nameOffsets[i] | (node->folder ? 0x80000000u : 0));
    } else {
      std::string name = Padded(node->name, version == 5 ? 20 : 12);
      if (node->folder && i != 0) name[0] = static_cast<char>(name[0] | 0x80);
      directory += name;
    }
    Add32(directory, first);
    Add32(directory, stored);
    Add32(directory, unpacked);
  }

  std::string& out = image.bytes;
  // The version is the high byte, so in the file versionLow comes first.
  Add16(out, static_cast<uint32_t>(version) << 8 | versionLow);
  Add16(out, static_cast<uint32_t>(order.size()));
  if (version == 6) Add32(out, static_cast<uint32_t>(names.size()));
  out += directory;
  if (version == 6) out += names;
  // Fills the gap up to the sector from which the records were counted.
  out.resize(static_cast<size_t>(sector) * 2048, '\0');
  out += data;
  return image;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

// Writes the same files as a plain folder, with their data uncompressed even where packed is set.
void WriteFolderTree(const std::string& root, const std::vector<ArchiveFile>& files) {
  for (const ArchiveFile& file : files) {
    std::filesystem::path path = std::filesystem::path(root) / file.path;
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path.string(), file.data);
  }
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veldran-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer it is given, so the pattern must be writable, and it
  // holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form does not throw on a failed removal, which would end the program if it left
  // a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
