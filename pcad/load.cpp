// Reading a ".sch" file whole and handing it to the reader of its encoding.
#include "pcad/load.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/file.h"
#include "pcad/ascii.h"
#include "pcad/binary.h"
#include "pcad/utf8path.h"

namespace pcad {

namespace {

[[noreturn]] void throwTooLarge() { throw std::runtime_error("P-CAD file too large"); }

// Whether a file that the read refused by its size is known to be too large.
bool tooLarge(const std::string& utf8Path) {
    const std::optional<std::filesystem::path> path = common::nativePath(utf8Path);
    std::error_code error;
    const std::uintmax_t size = path ? std::filesystem::file_size(*path, error) : 0;
    return !error && size > kMaxFileSize;
}

}  // namespace

std::vector<Page> loadFile(const std::string& utf8Path) {
    std::vector<std::uint8_t> bytes;
    switch (common::readFile(utf8Path, bytes, 0, kMaxFileSize)) {
        case common::ReadStatus::BadPath: throwInvalidPath();
        // Refused by its size and not read at all: too large, or of a size that cannot be known
        // (or held), whose reading to its end might never end.
        case common::ReadStatus::BadSize:
            if (tooLarge(utf8Path)) throwTooLarge();
            [[fallthrough]];
        case common::ReadStatus::CannotOpen: throw std::runtime_error("Cannot open file: " + utf8Path);
        // A file that shrank while it was read is parsed as far as it came, as before.
        case common::ReadStatus::Short:
        case common::ReadStatus::Ok: break;
    }
    return parse(bytes.data(), bytes.size());
}

std::vector<Page> parse(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size <= 14) throw std::runtime_error("Empty or truncated file");
    if (size > kMaxFileSize) throwTooLarge();
    static const char ascii[] = "ACCEL_ASCII";
    if (std::memcmp(data, ascii, 11) == 0) return readAscii(data, size);
    static const char magic[] = "Schematic Binary (Rev 5)";
    const std::size_t n = std::min<std::size_t>(size, 120);
    if (std::search(data, data + n, magic, magic + 24) != data + n) return readBinary(data, size);
    throw std::runtime_error("Unsupported P-CAD format");
}

}  // namespace pcad
