// Named values: a text that is "=" and the name of a value ("=Value", "=Title") shows that
// value. A component's texts look among its own parameters first, every text among the sheet's
// (document) parameters, and a few names are computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "schq/record_table.h"

namespace schq {

// The whole text is "=" followed by a name: no "+" or quote (an expression), no line break.
bool namesAValue(std::string_view text);

// A hash of a name that ignores ASCII case, as names match: the first look at the records keeps
// it for every parameter, so that finding a parameter by name parses only its likely few.
std::uint32_t nameHash(std::string_view name);

// What a naming text shows: the value it names, or itself; a computed value is `plain`, its
// backslashes (a path's) no overbar markup.
struct NamedValue {
    std::string text;
    bool plain = false;
};

// The values that the drawn naming texts of a file show, by record index.
class NamedValues {
public:
    // Resolves every naming text that the table draws; `path` is the file's, for the names that
    // give it. Parses records, so it runs before drawing.
    NamedValues(RecordTable& table, FieldParser& parser, const std::string& path);

    // The text that record `index` shows, or null when it is no naming text that is drawn.
    const NamedValue* valueOf(std::size_t index) const;

private:
    std::vector<std::pair<std::size_t, NamedValue>> values_;  // by index
};

// The computed names' forms: "M/D/YYYY" and "h:mm:ss AM".
std::string formatDate(const std::tm& when);
std::string formatTime(const std::tm& when);

}  // namespace schq
