#pragma once
// The few file operations the sources need, on plain descriptors. Paths are title paths (CP932,
// either separator, any case) and go through the platform's resolver; reads are positional, so
// several readers of one descriptor never disturb each other's place.

#include <cstdint>
#include <string_view>

namespace resource {

inline constexpr int kInvalidHandle = -1;

// Opens an existing file for reading; kInvalidHandle when it cannot.
int OpenForReading(std::string_view path);

// Creates (or empties) a file for reading and writing; kInvalidHandle when it cannot, or when the
// path names the file open as `reading` (emptying it would destroy what is about to be copied).
int CreateForWriting(std::string_view path, int reading = kInvalidHandle);

void CloseHandle(int handle);

// Removes a file created with CreateForWriting.
void DeleteFile(std::string_view path);

// The file's size, or UINT64_MAX when it cannot be read.
uint64_t FileSize(int handle);

// Reads up to `count` bytes at `offset`, retrying short reads; returns the bytes read (fewer at the
// end of the file or on an error).
uint32_t ReadAt(int handle, void* buffer, uint32_t count, uint64_t offset);

// Sizes above this are refused: records and positions of the formats are 32-bit.
inline constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

}  // namespace resource
