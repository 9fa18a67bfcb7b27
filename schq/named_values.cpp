// Named values: which texts name a value, and the value each one that is drawn shows.
#include "schq/named_values.h"

#include <algorithm>
#include <array>
#include <compare>
#include <iterator>
#include <optional>

#include "common/ascii.h"

namespace schq {
namespace {

// A value that names another one is followed this many times at most.
constexpr int kMostSteps = 4;
// Parameters of one owner whose names share a hash, parsed at most for one name: names that
// differ rarely share one, unless a file is made to.
constexpr int kMostCandidates = 64;

constexpr std::string_view kKeys[] = {"COMPONENTDESCRIPTION", "LIBREFERENCE", "NAME", "TEXT"};
enum Key { kDescription, kLibReference, kName, kText };
static_assert(std::is_sorted(std::begin(kKeys), std::end(kKeys)));

const KeySet& keys() {
    static const KeySet set(kKeys);
    return set;
}

std::string upper(std::string_view text) { return common::asciiUpperCase(std::string(text)); }

struct NamingText {
    std::size_t index;
    std::int64_t component;  // whose parameters the text looks among first, or -1
    std::string text;        // as typed
    std::string name;        // in upper case
};

// The component that a text belongs to: its owner, or its owner's owner through a parameter.
std::int64_t componentOf(const RecordTable& table, std::size_t index) {
    std::int64_t owner = ownerOf(table.facts[index], table.facts.size());
    if (owner >= 0 && table.facts[static_cast<std::size_t>(owner)].type == kParameterRecord)
        owner = ownerOf(table.facts[static_cast<std::size_t>(owner)], table.facts.size());
    return owner >= 0 && (table.facts[static_cast<std::size_t>(owner)].flags & kIsComponent) ? owner : -1;
}

std::string fileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A parameter that a naming text may name: of the sheet (owner -1) or of a component that a
// naming text belongs to.
struct ParameterRef {
    std::int64_t owner;
    std::uint32_t hash;
    std::uint32_t index;
    auto operator<=>(const ParameterRef&) const = default;
};

class Resolver {
public:
    Resolver(RecordTable& table, FieldParser& parser, std::vector<ParameterRef> parameters,
             const std::string& path)
        : table_(table), parser_(parser), parameters_(std::move(parameters)), path_(path) {
        std::sort(parameters_.begin(), parameters_.end());
    }

    NamedValue resolve(const NamingText& s) {
        if (s.component >= 0) {
            // The component's parameter of that name, unless it names a value itself; then the
            // component's own keys.
            const auto sibling = parameter(s.component, s.name);
            if (sibling && !sibling->starts_with('=')) return {*sibling};
            const Key own = s.name == "LIBREFERENCE"           ? kLibReference
                            : s.name == "COMPONENTDESCRIPTION" ? kDescription
                                                               : kName;
            if (own != kName) {
                const std::string_view value =
                    table_.values(static_cast<std::size_t>(s.component), parser_, keys())[own];
                if (!value.empty()) return {std::string(value)};
            }
        }
        // The sheet's parameters, following a value that names another one.
        std::string name = s.name;
        for (int step = 0;; ++step) {
            const std::optional<std::string> value = parameter(-1, name);
            if (!value) break;
            if (!namesAValue(*value)) {
                // "*" or nothing stored: the names that the viewer knows are computed.
                if (value->empty() || *value == "*")
                    if (auto computed = computedValue(name)) return {*computed, true};
                return {*value};
            }
            std::string next = upper(std::string_view(*value).substr(1));
            if (next == name) break;  // names itself: no match
            if (step == kMostSteps) return {s.text};
            name = std::move(next);
        }
        if (auto computed = computedValue(name)) return {*computed, true};
        return {s.text};
    }

private:
    // The value of the first parameter of `owner` named `name` (upper case), when there is one.
    std::optional<std::string> parameter(std::int64_t owner, const std::string& name) {
        const std::uint32_t hash = nameHash(name);
        auto it = std::lower_bound(parameters_.begin(), parameters_.end(), ParameterRef{owner, hash, 0});
        for (int tried = 0;
             it != parameters_.end() && it->owner == owner && it->hash == hash && tried < kMostCandidates;
             ++it, ++tried) {
            const auto v = table_.values(it->index, parser_, keys());
            if (upper(v[kName]) == name) return std::string(v[kText]);
        }
        return std::nullopt;
    }

    std::optional<std::string> computedValue(const std::string& name) {
        if (name == "DOCUMENTNAME") return fileNameOf(path_);
        if (name == "DOCUMENTFULLPATHANDNAME") return path_;
        if (name != "CURRENTDATE" && name != "CURRENTTIME") return std::nullopt;
        if (!now_) {
            const std::time_t t = std::time(nullptr);
            // One thread reads files: the shared result is copied at once.
            const std::tm* local = std::localtime(&t);
            now_ = local ? *local : std::tm{};
        }
        return name == "CURRENTDATE" ? formatDate(*now_) : formatTime(*now_);
    }

    RecordTable& table_;
    FieldParser& parser_;
    std::vector<ParameterRef> parameters_;  // by owner, hash and record order
    const std::string& path_;
    std::optional<std::tm> now_;
};

}  // namespace

std::uint32_t nameHash(std::string_view name) {
    // Bit 5 set on every byte, which folds the case of ASCII letters (and, harmlessly, a few
    // other pairs of bytes: names are compared exactly after).
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ (static_cast<unsigned char>(c) | 0x20u)) * 16777619u;
    return hash;
}

bool namesAValue(std::string_view text) {
    if (text.size() < 2 || text[0] != '=') return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '"' || c == '\'' || static_cast<unsigned char>(c) < 0x20) return false;
        if (i + 1 < text.size() && ((c == '~' && text[i + 1] == '1') || (c == '\\' && text[i + 1] == 'n')))
            return false;
    }
    return true;
}

std::string formatDate(const std::tm& when) {
    return std::to_string(when.tm_mon + 1) + '/' + std::to_string(when.tm_mday) + '/' +
           std::to_string(when.tm_year + 1900);
}

std::string formatTime(const std::tm& when) {
    const int hour = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
    auto twoDigits = [](int v) {
        return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
    };
    return std::to_string(hour) + ':' + twoDigits(when.tm_min) + ':' + twoDigits(when.tm_sec) +
           (when.tm_hour < 12 ? " AM" : " PM");
}

NamedValues::NamedValues(RecordTable& table, FieldParser& parser, const std::string& path) {
    const std::size_t count = table.facts.size();
    std::vector<NamingText> namingTexts;
    std::vector<bool> wanted(count);  // components whose parameters a naming text looks among
    for (std::size_t i = 0; i < count; ++i) {
        const RecordFacts& f = table.facts[i];
        // A note keeps its text as a text frame does.
        if (!(f.flags & kNamesValue) || !(f.flags & kHasType) ||
            !(isTextRecord(f.type) || f.type == kNoteRecord) || !f.mostPrimitives || !table.drawnAt(i))
            continue;
        const std::int64_t component = componentOf(table, i);
        if (component >= 0) wanted[static_cast<std::size_t>(component)] = true;
        const std::string_view text = table.values(i, parser, keys())[kText];
        namingTexts.push_back({i, component, std::string(text), upper(text.substr(1))});
    }
    if (namingTexts.empty()) return;

    // The sheet's parameters (those without an owner) and those of the components that the texts
    // belong to, hidden ones included.
    std::vector<ParameterRef> parameters;
    for (std::size_t i = 0; i < count; ++i) {
        const RecordFacts& f = table.facts[i];
        if (f.type != kParameterRecord) continue;
        const std::int64_t owner = (f.flags & kHasOwner) ? ownerOf(f, count) : -1;
        if ((f.flags & kHasOwner) && (owner < 0 || !wanted[static_cast<std::size_t>(owner)])) continue;
        parameters.push_back({owner, f.nameHash, static_cast<std::uint32_t>(i)});
    }
    Resolver resolver(table, parser, std::move(parameters), path);
    values_.reserve(namingTexts.size());
    for (const NamingText& s : namingTexts) values_.emplace_back(s.index, resolver.resolve(s));
}

const NamedValue* NamedValues::valueOf(std::size_t index) const {
    const auto it = std::lower_bound(values_.begin(), values_.end(), index,
                                     [](const auto& entry, std::size_t i) { return entry.first < i; });
    return it != values_.end() && it->first == index ? &it->second : nullptr;
}

}  // namespace schq
