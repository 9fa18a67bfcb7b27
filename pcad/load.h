// Entry point of the P-CAD readers: reads a ".sch" file and picks the reader of its
// encoding (ASCII or binary) by the first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pcad/page.h"

namespace pcad {

// The largest file read: it is held whole in memory, and the text parser's offsets are 32-bit.
// A larger one is refused with "P-CAD file too large" before anything is read.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{256} << 20;

// Reads the whole file named by the UTF-8 path and parses it.
std::vector<Page> loadFile(const std::string& utf8Path);

// Parses a whole file image; data may be null when size is 0.
std::vector<Page> parse(const std::uint8_t* data, std::size_t size);

}  // namespace pcad
