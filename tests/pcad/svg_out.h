// Where the P-CAD tests leave the SVG they write, for the test run to check it well-formed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pcad {

// Writes the document into the folder KG_SVG_OUT names; nothing without one.
inline void keepSvg(const std::string& name, const std::string& svg) {
    const char* dir = std::getenv("KG_SVG_OUT");
    if (dir == nullptr || *dir == 0) return;
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << svg;
}

}  // namespace pcad
