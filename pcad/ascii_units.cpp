// Values written with a unit of their own, converted to the file's unit.
#include "pcad/ascii_units.h"

#include <charconv>
#include <cstddef>

namespace pcad {

namespace {

constexpr double kMillimetresPerMil = 0.0254;

// The converted value in the shortest form that reads back exactly.
// A number gets its unit only when it reads as one.
void convert(SExprTree& tree, const SExpr& atom, NumberUnit from) {
    const double value = toDouble(atom.text(), 0);
    const double converted =
        from == NumberUnit::Millimetre ? value / kMillimetresPerMil : value * kMillimetresPerMil;
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, converted);
    tree.setText(atom, std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

}  // namespace

NumberUnit fileUnitOf(const SExpr& root) {
    return unitNamed(root.find("asciiHeader").value("fileUnits", ""));
}

double fixedSizeScale(NumberUnit fileUnit) {
    return fileUnit == NumberUnit::Mil ? 1 / kMillimetresPerMil : 1;
}

void convertUnits(SExprTree& root, NumberUnit fileUnit) {
    const NumberUnit other = fileUnit == NumberUnit::Mil          ? NumberUnit::Millimetre
                             : fileUnit == NumberUnit::Millimetre ? NumberUnit::Mil
                                                                  : NumberUnit::None;
    if (other == NumberUnit::None) return;
    for (const SExpr* number : root.numbersWithUnits())
        if (number->unit() == other) convert(root, *number, other);
}

}  // namespace pcad
