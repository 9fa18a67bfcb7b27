// The ACCEL_ASCII reader: the design's tables, then each sheet with its title sheet, symbols and texts.
#include "pcad/ascii.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pcad/ascii_primitives.h"
#include "pcad/ascii_units.h"
#include "pcad/sexpr.h"
#include "pcad/text_layout.h"

namespace pcad {

namespace {

// Limits on what one file may produce. Title sheets are drawn on every page and symbol
// definitions once per instance, so a small file could otherwise ask for a huge
// number of primitives or copies of its strings; every sheet is a page of its own.
constexpr std::size_t kMaxPrimitives = 5'000'000;
constexpr std::size_t kMaxTextBytes = 256u << 20;
constexpr std::size_t kMaxSheets = 1000;

using NodeTable = std::unordered_map<std::string, const SExpr*>;

// An "attr" list of a symbol definition or of an instance (its own), by its name.
struct Attribute {
    std::string_view name;
    const SExpr* list;
    bool own;
    std::size_t order;  // among the lists it was gathered with
};

// A symbol definition, read into a drawing of its graphics, texts and pins at its first
// instance and placed at each one: most of a sheet is symbols, many of them alike.
struct SymbolDef {
    const SExpr* list = nullptr;
    std::optional<LocalDrawing> graphics;
    std::vector<Attribute> attrs;  // in byte order of their names, the last of each name
};

// What every sheet of the file reads from: the library and netlist tables, the design header's
// fields and page size, the title sheet. Borrows the parsed tree, which outlives it; each symbol
// definition is read into a drawing at its first instance.
struct DesignTables {
    StyleTable styles;
    std::unordered_map<std::string, SymbolDef> symbols;
    NodeTable components;
    NodeTable componentDefs;
    double sizeScale = 1;  // the reader's fixed sizes, millimetres, in the file's unit
    std::unordered_map<std::string, std::string> fields;
    // What the title block's computed fields show besides each page's own number.
    std::string fileName;
    std::string saved;  // the date the header stamps, "Sun Feb 10, 2019"
    std::size_t sheetCount = 0;
    const SExpr* titleSheet = nullptr;
    double width = kDefaultPageSize.width;
    double height = kDefaultPageSize.height;
};

class Budget {
public:
    void startPage() { scannedTexts_ = 0; }
    // Called after every sheet item; only the texts added since the last call are summed.
    void check(const Page& current) {
        for (; scannedTexts_ < current.texts.size(); ++scannedTexts_)
            textBytes_ += current.texts[scannedTexts_].text.size();
        if (finishedPrimitives_ + count(current) > kMaxPrimitives)
            throw std::runtime_error("ASCII file has too many primitives");
        if (textBytes_ > kMaxTextBytes) throw std::runtime_error("ASCII file has too much text");
    }
    void finish(const Page& p) { finishedPrimitives_ += count(p); }

private:
    static std::size_t count(const Page& p) { return p.lines.size() + p.circles.size() + p.texts.size(); }
    std::size_t finishedPrimitives_ = 0;
    std::size_t textBytes_ = 0;
    std::size_t scannedTexts_ = 0;
};

// The font a style draws with: its TrueType font (the last one) when the style displays
// TrueType, else its stroke font (the first one); the first font when it lacks that kind.
const SExpr* chosenFont(const SExpr& def, const std::vector<const SExpr*>& fonts) {
    const bool trueType = def.valueIs("textStyleDisplayTType", "True");
    const SExpr* chosen = nullptr;
    for (const SExpr* font : fonts) {
        if (font->valueIs("fontType", "TrueType") != trueType) continue;
        chosen = font;
        if (!trueType) break;
    }
    return chosen != nullptr ? chosen : fonts.front();
}

// The file's name without its folder; the header holds the path P-CAD saved it to.
std::string fileNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The date of the header's (timeStamp year month day hour minute second) as P-CAD writes it in
// a title block, "Sun Feb 10, 2019"; empty when the stamp holds no valid date.
std::string savedDate(const SExpr& stamp) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr int kMost[] = {9999, 12, 31};  // year, month, day
    int ymd[3];
    for (int i = 0; i < 3; ++i) {
        const double v = toDouble(stamp.atom(static_cast<std::size_t>(i) + 1, ""), 0);
        if (!(v >= 1 && v <= kMost[i]) || v != std::floor(v)) return {};
        ymd[i] = static_cast<int>(v);
    }
    namespace chrono = std::chrono;
    const chrono::year_month_day date{chrono::year{ymd[0]}, chrono::month{static_cast<unsigned>(ymd[1])},
                                      chrono::day{static_cast<unsigned>(ymd[2])}};
    if (!date.ok()) return {};  // 31 April, 29 February of a common year
    const unsigned weekday = chrono::weekday{chrono::sys_days{date}}.c_encoding();
    char text[24];
    std::snprintf(text, sizeof text, "%s %s %02d, %04d", kDays[weekday], kMonths[ymd[1] - 1], ymd[2], ymd[0]);
    return text;
}

void readStyles(const SExpr& library, double sizeScale, StyleTable& styles) {
    for (const SExpr* def : library.findAll("textStyleDef")) {
        const std::vector<const SExpr*> fonts = def->findAll("font");
        if (fonts.empty()) continue;
        const SExpr* chosen = chosenFont(*def, fonts);
        double height = toDouble(chosen->value("fontHeight", ""), 2.8 * sizeScale);
        const double least = 0.7 * sizeScale;
        if (!(height > least) || !std::isfinite(detail::toFloat(height))) height = least;
        StyleFont& style = styles[def->atom(1, "")];
        style.height = detail::toFloat(height);
        style.cellHeight = cellHeightOf(style.height, chosen->valueIs("fontType", "TrueType"));
    }
}

DesignTables readDesignTables(const SExpr& root, const SExpr& design, double sizeScale) {
    DesignTables tables;
    tables.sizeScale = sizeScale;
    const SExpr& library = root.find("library");
    const SExpr& netlist = root.find("netlist");
    readStyles(library, sizeScale, tables.styles);
    for (const SExpr* def : library.findAll("symbolDef")) tables.symbols[def->atom(1, "")].list = def;
    for (const SExpr* def : library.findAll("compDef")) tables.componentDefs[def->atom(1, "")] = def;
    for (const SExpr* comp : netlist.findAll("compInst")) tables.components[comp->atom(1, "")] = comp;

    const SExpr& header = design.find("schDesignHeader");
    for (const SExpr* field : header.find("designInfo").find("fieldSet").findAll("fieldDef"))
        tables.fields[field->atom(1, "")] = field->atom(2, "");

    const SExpr& size = header.find("workspaceSize");
    if (size.children().size() >= 3) {
        tables.width = toDouble(size.atom(1, ""), kDefaultPageSize.width);
        tables.height = toDouble(size.atom(2, ""), kDefaultPageSize.height);
    }
    const SExpr& title = design.find("titleSheet");
    if (title.isList()) tables.titleSheet = &title;
    return tables;
}

// The value of a title-block field: its definition's, or for the fields that P-CAD fills in
// itself (they have no definition) the page's number, the number of pages, the file's name
// and the date it was saved.
std::optional<std::string> fieldValue(const std::string& name, const Page& page, const DesignTables& tables) {
    const auto it = tables.fields.find(name);
    if (it != tables.fields.end()) return it->second;
    if (name == "Sheet Number") return std::to_string(page.number);
    if (name == "Number Of Sheets") return std::to_string(tables.sheetCount);
    if (name == "Filename") return tables.fileName;
    if (name == "Current Date") return tables.saved;
    return std::nullopt;
}

void drawTitleSheet(Page& page, const DesignTables& tables) {
    if (tables.titleSheet == nullptr) return;
    LocalDrawing drawing;
    for (const SExpr& item : tables.titleSheet->children()) {
        if (item.is("line")) {
            readLine(drawing, item, ClassFrame, tables.sizeScale);
        } else if (item.is("text")) {
            readText(drawing, item, ClassTitleText, tables.styles, std::nullopt, tables.sizeScale);
        } else if (item.is("field")) {
            if (auto value = fieldValue(item.atom(1, ""), page, tables))
                readText(drawing, item, ClassTitleText, tables.styles, std::move(value), tables.sizeScale);
        }
    }
    placeDrawing(page, drawing, Placement{}, 0);
}

Placement placementOf(const SExpr& instance) {
    Placement placement;
    const AsciiPoint origin = readPt(instance);
    placement.x = origin.x;
    placement.y = origin.y;
    placement.rotation = toDouble(instance.value("rotation", ""), 0);
    placement.mirrored = instance.valueIs("isFlipped", "True") ? 1 : 0;
    return placement;
}

// The pin's stroke, its number unless hidden and its name when shown.
void readPin(LocalDrawing& out, const SExpr& pin, const DesignTables& tables) {
    readPinLine(out, pin, tables.sizeScale);
    // P-CAD writes the number's flag only to hide it; the name is shown only when asked for.
    const SExpr& display = pin.find("pinDisplay");
    const bool shown[] = {!display.valueIs("dispPinDes", "False"), display.valueIs("dispPinName", "True")};
    const char* lists[] = {"pinDes", "pinName"};
    for (int i = 0; i < 2; ++i) {
        if (!shown[i]) continue;
        const SExpr& text = pin.find(lists[i]).find("text");
        if (text.isList()) readText(out, text, ClassPinText, tables.styles, std::nullopt, tables.sizeScale);
    }
}

// The graphics that a sheet and a symbol definition share: lines, both forms of arc and
// polygons. False for any other word.
bool readGraphic(LocalDrawing& out, std::string_view word, const SExpr& item, std::uint8_t itemClass,
                 double sizeScale) {
    if (word == "line") {
        readLine(out, item, itemClass, sizeScale);
    } else if (word == "triplePointArc") {
        readArc(out, item, itemClass, sizeScale);
    } else if (word == "arc") {
        readAngleArc(out, item, itemClass, sizeScale);
    } else if (word == "poly") {
        readPoly(out, item, itemClass, sizeScale);
    } else {
        return false;
    }
    return true;
}

// The definition's graphics, its own texts, and its pins.
LocalDrawing readSymbolGraphics(const SExpr& symbol, const DesignTables& tables) {
    LocalDrawing out;
    const double k = tables.sizeScale;
    for (const SExpr& item : symbol.children()) {
        if (!item.isList() || item.children().empty() || item.children().front().isList()) continue;
        const std::string_view word = item.children().front().text();
        if (readGraphic(out, word, item, ClassSymbolGraphics, k)) continue;
        if (word == "pin") {
            readPin(out, item, tables);
        } else if (word == "text") {
            readText(out, item, ClassAttributeText, tables.styles, std::nullopt, k);
        }
    }
    return out;
}

// The reference as P-CAD shows it: for a component of several parts, followed by ":" and the
// part's letter (A for part 1) or, when the component numbers its parts, its number.
std::string shownReference(const std::string& refDes, const SExpr& instance, const SExpr* comp,
                           const DesignTables& tables) {
    if (comp == nullptr) return refDes;
    if (tables.componentDefs.empty()) return refDes;
    auto def = tables.componentDefs.find(comp->value("compRef", ""));
    if (def == tables.componentDefs.end()) def = tables.componentDefs.find(comp->value("originalName", ""));
    if (def == tables.componentDefs.end()) return refDes;
    const SExpr& header = def->second->find("compHeader");
    const double parts = toDouble(header.value("numParts", ""), 1);
    const double part = toDouble(instance.value("partNum", ""), 0);
    if (!(parts > 1) || !(part >= 1 && part <= 1e6)) return refDes;
    const auto n = static_cast<int>(part);
    if (header.value("numType", "") == "Numeric" || n > 26) return refDes + ":" + std::to_string(n);
    return refDes + ":" + static_cast<char>('A' + n - 1);
}

void appendAttributes(const SExpr& list, bool own, std::vector<Attribute>& out) {
    for (const SExpr& a : list.children()) {
        if (!a.is("attr")) continue;
        const SExpr::Children c = a.children();
        out.push_back({c.size() > 1 ? c[1].text() : std::string_view(), &a, own, out.size()});
    }
}

// Sorts the attributes by name, keeping of each name the one that came last (an instance's
// own after the definition's).
void keepLastOfEachName(std::vector<Attribute>& attrs) {
    std::sort(attrs.begin(), attrs.end(), [](const Attribute& a, const Attribute& b) {
        return std::tie(a.name, a.own, a.order) < std::tie(b.name, b.own, b.order);
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < attrs.size(); ++i)
        if (i + 1 == attrs.size() || attrs[i + 1].name != attrs[i].name) attrs[kept++] = attrs[i];
    attrs.resize(kept);
}

// The visible attributes of the instance. Instance attributes replace definition
// attributes of the same name; the texts come out in byte order of the names.
void drawAttributes(Page& page, const SExpr& instance, const SymbolDef& def, const Placement& placement,
                    const DesignTables& tables) {
    const std::string refDesRef = instance.value("refDesRef", "");
    std::string compValue;
    std::string compType;
    const auto found = tables.components.find(refDesRef);
    const SExpr* comp = found == tables.components.end() ? nullptr : found->second;
    if (comp != nullptr) {
        compValue = comp->value("compValue", "");
        // The name P-CAD shows, not the library's copy of it ("MINI-USB", not "MINI-USB_1").
        compType = comp->value("originalName", "");
        if (compType.empty()) compType = comp->value("compRef", "");
    }
    const std::string refDes = shownReference(refDesRef, instance, comp, tables);

    // The definition's attributes sit in the symbol and turn with it. P-CAD writes an instance's
    // own attributes already placed: their point relative to the instance's origin, their
    // rotation and flip as they are on the sheet.
    std::vector<Attribute> attrs = def.attrs;
    appendAttributes(instance, true, attrs);
    keepLastOfEachName(attrs);
    Placement moved;
    moved.x = placement.x;
    moved.y = placement.y;
    LocalDrawing drawing;
    for (const Attribute& attribute : attrs) {
        const SExpr* attr = attribute.list;
        if (!attr->valueIs("isVisible", "True")) continue;
        const std::string_view name = attribute.name;
        std::string text;
        if (name == "RefDes")
            text = refDes;
        else if (name == "Value")
            text = compValue;
        else if (name == "Type")
            text = compType;
        else
            text = attr->atom(2, "");
        if (text.empty() || !attr->find("pt").isList()) continue;
        readText(drawing, *attr, ClassAttributeText, tables.styles, std::move(text), tables.sizeScale);
        placeDrawing(page, drawing, attribute.own ? moved : placement,
                     attribute.own ? 0 : placement.rotation);
        drawing.clear();
    }
}

void drawSymbol(Page& page, const SExpr& instance, DesignTables& tables) {
    const auto found = tables.symbols.find(instance.value("symbolRef", ""));
    if (found == tables.symbols.end()) return;
    SymbolDef& def = found->second;
    if (!def.graphics) {
        def.graphics = readSymbolGraphics(*def.list, tables);
        appendAttributes(*def.list, false, def.attrs);
        keepLastOfEachName(def.attrs);
    }
    const Placement placement = placementOf(instance);
    placeDrawing(page, *def.graphics, placement, placement.rotation);
    drawAttributes(page, instance, def, placement, tables);
}

// A port's label: the port's own text style, else the file's port style, else 2.6 mm high,
// as long as the name measures. It sits at the port's point on the side the port points to:
// right (rotation 0) for a horizontal port, up for a vertical one, each turned by the port's
// rotation; a flipped port (mirrored left to right) points the other way along the row.
void drawPort(Page& page, const SExpr& port, const DesignTables& tables) {
    const SExpr& portName = port.find("portName");
    const std::string label =
        portName.children().size() >= 2 ? port.value("portName", "") : port.value("netNameRef", "");
    if (label.empty()) return;
    const AsciiPoint at = readPt(port);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    Text t;
    t.x = at.x;
    t.y = at.y;
    t.text = label;
    t.itemClass = ClassPortLabel;
    const std::string own = port.value("textStyleRef", "");
    auto style = own.empty() ? tables.styles.end() : tables.styles.find(own);
    if (style == tables.styles.end()) style = tables.styles.find("(PortStyle)");
    t.height = style != tables.styles.end() ? style->second.height : detail::toFloat(2.6 * tables.sizeScale);
    const float cell = style != tables.styles.end() ? style->second.cellHeight : t.height;
    t.extentWidth = textWidth(label, cell);
    t.extentHeight = cell;
    t.hasExtent = 1;

    const double rotation = toDouble(port.value("rotation", ""), 0);
    const bool typeVertical = port.value("portType", "").ends_with("_Vert");
    // The direction the port points, in quarter turns counter-clockwise from the right.
    const long quarter = std::isfinite(rotation) ? std::lround(std::fmod(rotation, 360.0) / 90.0) : 0;
    const long direction = ((quarter + (typeVertical ? 1 : 0)) % 4 + 4) % 4;
    if (direction % 2 == 1) {
        t.rotation = 90;
        t.justify = direction == 1 ? JustifyLowerLeft : JustifyLowerRight;
    } else if ((direction == 2) != port.valueIs("isFlipped", "True")) {
        t.justify = JustifyLowerRight;
    }
    page.texts.push_back(std::move(t));
}

void drawJunction(Page& page, const SExpr& junction, double sizeScale) {
    const AsciiPoint at = readPt(junction);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    Circle dot;
    dot.x = at.x;
    dot.y = at.y;
    dot.diameter = detail::toFloat(0.9 * sizeScale);
    dot.width = 0;
    dot.itemClass = ClassJunction;
    dot.filled = 1;
    page.circles.push_back(dot);
}

Page readSheet(const SExpr& sheet, std::size_t position, DesignTables& tables, Budget& budget) {
    Page page;
    // A sheet without a usable name is named by its position, like "Sheet 2".
    const bool named =
        sheet.children().size() >= 2 && !sheet.children()[1].isList() && !sheet.children()[1].text().empty();
    page.name = named ? std::string(sheet.children()[1].text()) : "Sheet " + std::to_string(position + 1);
    page.number = static_cast<std::int32_t>(position + 1);
    page.width = tables.width;
    page.height = tables.height;

    budget.startPage();
    drawTitleSheet(page, tables);
    budget.check(page);

    // The sheet's own items, read in place and put on the page one at a time.
    LocalDrawing drawing;
    const double k = tables.sizeScale;
    for (const SExpr& item : sheet.children()) {
        if (!item.isList() || item.children().empty()) continue;
        const std::string_view word = item.children().front().text();
        if (word == "wire") {
            for (const SExpr& line : item.children())
                if (line.is("line")) readLine(drawing, line, ClassWire, k);
        } else if (readGraphic(drawing, word, item, ClassSheetGraphics, k)) {
        } else if (word == "text") {
            readText(drawing, item, ClassFreeText, tables.styles, std::nullopt, k);
        } else if (word == "junction") {
            drawJunction(page, item, k);
        } else if (word == "port") {
            drawPort(page, item, tables);
        } else if (word == "bus") {
            readBus(drawing, item, k);
        } else if (word == "symbol") {
            drawSymbol(page, item, tables);
        } else {
            continue;
        }
        placeDrawing(page, drawing, Placement{}, 0);
        drawing.clear();
        budget.check(page);
    }
    page.buildIndex();
    return page;
}

}  // namespace

std::vector<Page> readAscii(const std::uint8_t* data, std::size_t size) {
    SExprParser parser(data, size);
    SExprTree root = parser.parseAll();
    if (root.atom(0, "") != "ACCEL_ASCII") throw std::runtime_error("Not ACCEL_ASCII format");
    const NumberUnit unit = fileUnitOf(root);
    convertUnits(root, unit);

    const SExpr& design = root.find("schematicDesign");
    if (!design.isList()) throw std::runtime_error("Missing schematicDesign");
    DesignTables tables = readDesignTables(root, design, fixedSizeScale(unit));

    const std::vector<const SExpr*> sheets = design.findAll("sheet");
    if (sheets.empty()) throw std::runtime_error("ASCII file has no sheets");
    if (sheets.size() > kMaxSheets) throw std::runtime_error("ASCII file has too many sheets");
    tables.sheetCount = sheets.size();
    tables.fileName = fileNameOf(root.atom(1, ""));
    tables.saved = savedDate(root.find("asciiHeader").find("timeStamp"));

    std::vector<Page> pages;
    pages.reserve(sheets.size());
    Budget budget;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        pages.push_back(readSheet(*sheets[k], k, tables, budget));
        budget.finish(pages.back());
    }
    return pages;
}

}  // namespace pcad
