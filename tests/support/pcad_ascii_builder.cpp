/*
 * Assembles a P-CAD text schematic from the builder's string fields. `sheet` appends numbered
 * sheet lists, `text` wraps every stored fragment in the fixed outer lists in one order, and
 * `bytes` copies that text.
 */
#include "support/pcad_ascii_builder.h"

namespace kgtest {

PcadAsciiBuilder& PcadAsciiBuilder::sheet(const std::string& body) {
    // Pre-incrementing numbers the first sheet "Sheet1".
    sheets += "(sheet \"Sheet" + std::to_string(++sheetCount) + "\"\n" + body + "\n)\n";
    return *this;
}

std::string PcadAsciiBuilder::text() const {
    std::string s = "ACCEL_ASCII \"" + fileName + "\"\n\n(asciiHeader\n  (asciiVersion 3 0)\n" + asciiHeader;
    if (!units.empty()) s += "  (fileUnits " + units + ")\n";
    s += ")\n(library \"Library_1\"\n" + library + ")\n(netlist \"Netlist_1\"\n" + netlist + ")\n";
    // Sheets follow the design fragment, so title lists precede them.
    s += "(schematicDesign \"SchematicDesign_1\"\n(schDesignHeader\n" + header + ")\n" + design + sheets +
         ")\n";
    return s;
}

std::vector<std::uint8_t> PcadAsciiBuilder::bytes() const {
    const std::string s = text();
    return {s.begin(), s.end()};
}

}  // namespace kgtest
