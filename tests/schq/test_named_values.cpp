// Texts that name a value ("=Value", "=Title"): each shows the value it names, found among its
// component's parameters, the sheet's parameters or the computed names, or stays as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "schq/named_values.h"
#include "schq/reader.h"
#include "support/schdoc_builder.h"

namespace {

using kgtest::SchDocBuilder;
using kgtest::withOwner;

// The texts drawn, in primitive order (all on one layer here, so in record order).
std::vector<std::string> textsOf(const schq::Document& d) {
    std::vector<std::string> texts;
    for (const schq::Primitive& p : d.primitives())
        if (p.kind == schq::Text) texts.push_back(p.text);
    return texts;
}

const std::string kAt = "|LOCATION.X=100|LOCATION.Y=100";

TEST(SchqNamedValues, ComponentTextsShowTheirParameters) {
    SchDocBuilder b;
    const int c = b.add("|RECORD=1|LIBREFERENCE=CAP|COMPONENTDESCRIPTION=Capacitor");
    const int comment =
        b.add(withOwner(c, "|RECORD=41|NAME=Comment|TEXT==Value|ORIENTATION=1|FONTID=1" + kAt));
    b.add(withOwner(c, "|RECORD=41|NAME=Value|TEXT=100nF|ISHIDDEN=T"));
    b.add(withOwner(c, "|RECORD=41|NAME=Color|TEXT=Blue|ISHIDDEN=T"));
    b.add(withOwner(c, "|RECORD=41|NAME=LibReference|TEXT=sibling wins|ISHIDDEN=T"));
    b.add(withOwner(c, "|RECORD=41|NAME=Alias|TEXT==Value|ISHIDDEN=T"));
    b.add(withOwner(c, "|RECORD=41|NAME=Empty|ISHIDDEN=T"));
    b.add(withOwner(c, "|RECORD=4|TEXT==COLOR" + kAt));  // names ignore case
    b.add(withOwner(c, "|RECORD=4|TEXT==LibReference" + kAt));
    b.add(withOwner(c, "|RECORD=4|TEXT==ComponentDescription" + kAt));
    b.add(withOwner(c, "|RECORD=4|TEXT==Alias" + kAt));        // a parameter that names a value is skipped
    b.add(withOwner(c, "|RECORD=4|TEXT==Empty" + kAt));        // an empty value draws nothing
    b.add(withOwner(comment, "|RECORD=4|TEXT==Value" + kAt));  // through the component's parameter
    b.add(withOwner(c, "|RECORD=4|TEXT==Value|ISHIDDEN=T" + kAt));
    b.add(withOwner(c, "|RECORD=4|TEXT==Value+1" + kAt));  // an expression: not drawn, as before
    // Another component's parameters are not this one's.
    const int other = b.add("|RECORD=1");
    b.add(withOwner(other, "|RECORD=4|TEXT==Color" + kAt));
    const auto file = b.write();
    const schq::Document d = schq::readSchDoc(file->path());
    EXPECT_EQ(textsOf(d), (std::vector<std::string>{"100nF", "Blue", "sibling wins", "Capacitor", "=Alias",
                                                    "100nF", "=Color"}));
    // Drawn where and as the naming text would be.
    const schq::Primitive& value = d.primitives()[0];
    EXPECT_EQ(value.x, 100);
    EXPECT_EQ(value.y, 660);
    EXPECT_EQ(value.rotation, -90);
    EXPECT_DOUBLE_EQ(value.fontSize, 9);

    SchDocBuilder lib;
    const int part = lib.add("|RECORD=1|LIBREFERENCE=LM339");
    lib.add(withOwner(part, "|RECORD=41|NAME=Comment|TEXT==LibReference" + kAt));
    EXPECT_EQ(textsOf(schq::readSchDoc(lib.write()->path())), (std::vector<std::string>{"LM339"}));
}

TEST(SchqNamedValues, SheetParametersChainsAndComputedNames) {
    SchDocBuilder b;
    for (const char* p :
         {"|NAME=Title|TEXT=Power supply", "|NAME=Rev|TEXT=*", "|NAME=A|TEXT==b", "|NAME=B|TEXT==C",
          "|NAME=C|TEXT=end of chain", "|NAME=Self|TEXT==SELF", "|NAME=L1|TEXT==L2", "|NAME=L2|TEXT==L3",
          "|NAME=L3|TEXT==L4", "|NAME=L4|TEXT==L5", "|NAME=L5|TEXT==L6", "|NAME=L6|TEXT=too far",
          "|NAME=CurrentDate|TEXT=*", "|NAME=DocumentName", "|NAME=Lines|TEXT=one~1two"})
        b.add(std::string("|RECORD=41|ISHIDDEN=T") + p);
    for (const char* t : {"=Title", "=rev", "=A", "=Self", "=L1", "=Lines", "=Projet", "=DocumentName",
                          "=DocumentFullPathAndName", "=CurrentDate", "=CurrentTime"})
        b.add(std::string("|RECORD=4|TEXT=") + t + kAt);
    const auto file = b.write();
    const std::vector<std::string> texts = textsOf(schq::readSchDoc(file->path()));
    ASSERT_EQ(texts.size(), 12u);
    const std::vector<std::string> stored(texts.begin(), texts.begin() + 9);
    EXPECT_EQ(stored,
              (std::vector<std::string>{"Power supply", "*", "end of chain", "=Self", "=L1", "one", "two",
                                        "=Projet", std::filesystem::path(file->path()).filename().string()}));
    EXPECT_EQ(texts[9], file->path());
    EXPECT_TRUE(std::regex_match(texts[10], std::regex("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}"))) << texts[10];
    EXPECT_TRUE(std::regex_match(texts[11], std::regex("[0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M"))) << texts[11];
}

// A frame or note whose text names an empty value keeps its box and shows no text, not the name.
TEST(SchqNamedValues, BoxesWhoseTextNamesAnEmptyValue) {
    SchDocBuilder b;
    b.add("|RECORD=41|ISHIDDEN=T|NAME=Empty");
    const std::string box = "|LOCATION.X=10|LOCATION.Y=10|CORNER.X=90|CORNER.Y=50|TEXT==Empty";
    b.add("|RECORD=28|ISSOLID=T|SHOWBORDER=T" + box);
    b.add("|RECORD=209" + box);
    const schq::Document d = schq::readSchDoc(b.write()->path());
    EXPECT_TRUE(textsOf(d).empty());
    EXPECT_EQ(std::count_if(d.primitives().begin(), d.primitives().end(),
                            [](const schq::Primitive& p) { return p.kind != schq::Text; }),
              3);  // the frame's box, the note's body and its fold
}

TEST(SchqNamedValues, NamesAndComputedForms) {
    EXPECT_TRUE(schq::namesAValue("=Value"));
    EXPECT_TRUE(schq::namesAValue("=Area Factor"));
    for (const char* text : {"=", "Value", "=A+B", "=\"x\"", "='x'", "=A~1B", "=A\\nB", "=A\nB"})
        EXPECT_FALSE(schq::namesAValue(text)) << text;

    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(schq::formatDate(t), "1/2/2024");
    EXPECT_EQ(schq::formatTime(t), "12:05:09 AM");
    t.tm_hour = 12;
    EXPECT_EQ(schq::formatTime(t), "12:05:09 PM");
    t.tm_hour = 23;
    EXPECT_EQ(schq::formatTime(t), "11:05:09 PM");
}

// The sample whose parts show their values through "=Value" and whose title block names the sheet's
// parameters.
TEST(SchqNamedValues, RealSheetShowsItsValues) {
    const std::filesystem::path path =
        std::filesystem::path(KG_TESTDATA) / "schdoc" / "Booster_Power_Supply.SchDoc";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample file";
    const std::vector<std::string> texts = textsOf(schq::readSchDoc(path.string()));
    auto has = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("100nF"));
    EXPECT_TRUE(has("LT3042EMSE#PBF"));
    EXPECT_TRUE(has("Booster RF Power Amplifier"));
    EXPECT_TRUE(has("Booster_Power_Supply.SchDoc"));
    EXPECT_EQ(
        std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with('='); }),
        0);
}

}  // namespace
