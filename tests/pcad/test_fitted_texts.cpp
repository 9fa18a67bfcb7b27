// Fitted texts in the SVG writer: every line's measured advance spans its box exactly, so
// nothing is cut; on the real files too, whose ASCII and binary forms must size their texts
// alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_metrics.h"
#include "pcad/load.h"
#include "pcad/page.h"
#include "pcad/svg.h"
#include "tests/pcad/svg_out.h"

namespace {

std::string unescape(std::string_view s) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool entity = false;
        for (const auto& [name, c] : kEntities) {
            if (s.substr(i, name.size()) != name) continue;
            out += c;
            i += name.size();
            entity = true;
            break;
        }
        if (!entity) out += s[i++];
    }
    return out;
}

// Checks every text element of the document: its horizontal scale times its advance at font
// size 90 is the 100 units of its (row of the) box, within what three decimals of the scale
// allow. Returns how many it checked.
std::size_t expectLinesSpanTheirBoxes(const std::string& svg) {
    EXPECT_EQ(svg.find("overflow=\"hidden\""), std::string::npos);
    std::size_t checked = 0;
    const std::string_view open = "<text transform=\"scale(";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const double sx = std::strtod(svg.c_str() + at + open.size(), nullptr);
        const std::size_t start = svg.find('>', at) + 1;
        const std::string line =
            unescape(std::string_view(svg).substr(start, svg.find("</text>", start) - start));
        const double drawn = sx * common::advanceEm(line) * 90;
        EXPECT_NEAR(drawn, 100, 100 * 0.0005 / sx + 1e-6) << line;
        ++checked;
    }
    return checked;
}

pcad::Text boxed(const std::string& s, double x0, double y0, double x1, double y1, float rotation) {
    pcad::Text t;
    t.text = s;
    t.hasBox = 1;
    t.boxX0 = x0;
    t.boxY0 = y0;
    t.boxX1 = x1;
    t.boxY1 = y1;
    t.rotation = rotation;
    return t;
}

}  // namespace

TEST(FittedTexts, CapitalsNarrowLettersAndStackedLinesSpanTheirBoxes) {
    pcad::Page p;
    p.texts.push_back(boxed("WWWW", 10, 10, 30, 13, 0));
    p.texts.push_back(boxed("MDNC", 10, 20, 13, 40, 90));
    p.texts.push_back(boxed("iiii", 40, 10, 60, 13, 270));
    p.texts.push_back(boxed("SRAM\nGND\nW", 40, 20, 60, 29, 0));
    pcad::Text measured;
    measured.x = 70;
    measured.y = 70;
    measured.text = "SR_D0";
    p.texts.push_back(measured);
    p.buildIndex();
    const std::string svg = pcad::renderSvg(p, 2, false);
    EXPECT_EQ(expectLinesSpanTheirBoxes(svg), 7u);
    // "WWWW" is 7732 of 2048 em: at the old guess of 0.578 em a character it would have
    // overflowed its box by almost two thirds.
    EXPECT_NE(
        svg.find("scale(0.294,1)\" x=\"0\" y=\"84\" font-family=\"Arial, sans-serif\" font-size=\"90.000\" "
                 "fill=\"#141414\">WWWW<"),
        std::string::npos);
}

TEST(FittedTexts, RealFilesDrawEveryTextWholeAndBothFormsAlike) {
    const std::filesystem::path root(KG_TESTDATA);
    std::map<std::string, std::vector<pcad::Page>> files;
    for (const char* dir : {"pcad-bin", "pcad-ascii"}) {
        if (!std::filesystem::exists(root / dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(root / dir)) {
            if (entry.path().extension() != ".sch") continue;
            SCOPED_TRACE(entry.path().string());
            std::vector<pcad::Page> pages = pcad::loadFile(entry.path().string());
            for (std::size_t k = 0; k < pages.size(); ++k) {
                const std::string svg = pcad::renderSvg(pages[k], 2, false);
                EXPECT_GT(expectLinesSpanTheirBoxes(svg), 0u);
                pcad::keepSvg(
                    "pcad_real_" + entry.path().stem().string() + "_" + std::to_string(k + 1) + ".svg", svg);
            }
            files[entry.path().filename().string()] = std::move(pages);
        }
    }
    const auto binary = files.find("a6008mb2.sch");
    const auto ascii = files.find("a600_8mb_2008.sch");
    if (binary == files.end() || ascii == files.end()) GTEST_SKIP() << "the twin files are not present";

    // The binary boxes, unturned, by string (millimetres).
    std::multimap<std::string, std::pair<double, double>> boxes;
    for (const pcad::Page& page : binary->second) {
        for (const pcad::Text& t : page.texts) {
            if (!t.hasBox) continue;
            double w = std::fabs(t.boxX1 - t.boxX0), h = std::fabs(t.boxY1 - t.boxY0);
            if (t.rotation == 90 || t.rotation == 270) std::swap(w, h);
            boxes.emplace(t.text, std::make_pair(w, h));
        }
    }
    // The ASCII file is in mil. Each value and designator that the binary file also holds is
    // sized within 15 % of one of its binary twins.
    constexpr double kMil = 0.0254;
    std::size_t compared = 0;
    for (const pcad::Page& page : ascii->second) {
        for (const pcad::Text& t : page.texts) {
            if (t.itemClass != pcad::ClassAttributeText || !boxes.contains(t.text)) continue;
            ++compared;
            const double w = t.extentWidth * kMil, h = t.extentHeight * kMil;
            bool near = false;
            const auto [from, to] = boxes.equal_range(t.text);
            for (auto it = from; it != to && !near; ++it)
                near = std::fabs(w / it->second.first - 1) <= 0.15 &&
                       std::fabs(h / it->second.second - 1) <= 0.15;
            EXPECT_TRUE(near) << t.text << " " << w << " by " << h;
        }
    }
    EXPECT_GT(compared, 150u);
}
