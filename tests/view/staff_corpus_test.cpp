// Every track of every file of the shared score corpus, drawn at the page widths the viewer
// offers: no text may cover another, cross a bar line or leave the page.
#include "corpus_expectations.h"

#include "song/gp_file.h"
#include "view/staff_builder.h"
#include "view/staff_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace corvanta::view {
namespace {

// Boxes are estimates; touching edges do not count as overlapping.
constexpr double kTolerance = 0.5;

// A text's estimated box, with a pointer back into the drawing list, which must outlive it.
struct Placed
{
    Bounds box;
    const TextItem* text;
};

std::string describe(const TextItem& t)
{
    std::ostringstream os;
    os << '"' << t.text << "\" at " << t.x << "," << t.y;
    return os.str();
}

// Problems of one drawing, at most a few of each kind.
std::vector<std::string> problemsOf(const DrawList& list, double width, Color barColour)
{
    std::vector<std::string> out;
    std::vector<Placed> texts;
    std::vector<LineItem> bars;
    // Every text is checked; of the lines, only vertical ones in the bar colour count as bar
    // lines.
    for (const auto& item : list) {
        if (const auto* t = std::get_if<TextItem>(&item))
            texts.push_back({textBox(*t), t});
        else if (const auto* l = std::get_if<LineItem>(&item);
                 l && l->color == barColour && l->x1 == l->x2)
            bars.push_back(*l);
    }
    // Sorting texts by left edge lets the overlap scan stop early, and sorting bars by x lets
    // lower_bound find the first bar within a text's reach.
    std::sort(texts.begin(), texts.end(),
              [](const Placed& a, const Placed& b) { return a.box.left < b.box.left; });
    std::sort(bars.begin(), bars.end(),
              [](const LineItem& a, const LineItem& b) { return a.x1 < b.x1; });
    int overlaps = 0, crossings = 0, outside = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Bounds& a = texts[i].box;
        // Because of &&, a counter only moves for a real problem, and the post-increment caps the
        // reports at three of each kind.
        if ((a.left < -kTolerance || a.right > width + kTolerance) && outside++ < 3)
            out.push_back("off the page: " + describe(*texts[i].text));
        // Later texts start no further left than a. Once one starts less than half a unit from a's
        // right edge, or beyond it, none after it can overlap. Example: if a spans 100 to 112, a
        // text starting at 111.6 ends the scan, because touching is allowed.
        for (std::size_t j = i + 1; j < texts.size() && texts[j].box.left < a.right - kTolerance;
             ++j) {
            const Bounds& b = texts[j].box;
            if (b.top < a.bottom - kTolerance && a.top < b.bottom - kTolerance && overlaps++ < 3)
                out.push_back("overlap: " + describe(*texts[i].text) + " and " +
                              describe(*texts[j].text));
        }
        // Starts at the first bar more than half a unit inside a's left edge and takes bars until
        // one lies within half a unit of its right edge. A bar counts only if its vertical extent
        // also meets the box, and min and max handle either order of its ends.
        auto bar = std::lower_bound(bars.begin(), bars.end(), a.left + kTolerance,
                                    [](const LineItem& l, double x) { return l.x1 < x; });
        for (; bar != bars.end() && bar->x1 < a.right - kTolerance; ++bar) {
            const double top = std::min(bar->y1, bar->y2);
            const double bottom = std::max(bar->y1, bar->y2);
            if (top < a.bottom - kTolerance && a.top < bottom - kTolerance && crossings++ < 3)
                out.push_back("crosses a bar line at " + std::to_string(bar->x1) + ": " +
                              describe(*texts[i].text));
        }
    }
    return out;
}

TEST(StaffCorpus, NoTextOverlapsCrossesABarLineOrLeavesThePage)
{
    if (!testing::corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir();
    const Color bar = staffPalette(false).barLine;
    std::size_t drawn = 0;
    std::size_t files = 0;
    for (const auto& expected : testing::loadCorpusExpectations()) {
        const auto bytes = testing::readCorpusFile(expected.file);
        const auto parsed = song::parseGPFile(bytes);
        // Files that fail to parse are not counted in files.
        if (!parsed.ok())
            continue; // the reader's own tests cover files it refuses
        ++files;
        for (std::size_t t = 0; t < parsed->Tracks.size(); ++t) {
            const song::Track& track = parsed->Tracks[t];
            TabStaffFields fields;
            fields.Measures = track.Measures;
            fields.Tuning = track.Tuning;
            fields.Percussion = track.Instrument.Percussion;
            for (double width : {800.0, 1000.0, 1200.0}) {
                const DrawList list = rebuild(fields, width);
                ++drawn;
                for (const auto& p : problemsOf(list, width, bar))
                    ADD_FAILURE() << expected.file << " track " << t + 1 << " at " << width << ": "
                                  << p;
            }
        }
    }
    // Every file read, every track of it at three widths.
    EXPECT_GE(files, 280u);
    // This holds only if every counted file has at least one track, since each track is drawn at
    // three widths.
    EXPECT_GE(drawn, 3 * files);
}

// The bar colour differs from a default Color, so in the fifth case the line with the default
// colour is not taken for a bar line. The fourth case's bar spans y 80 to 120, away from the text
// at y 50. The last case puts a two-digit label at x 790 on a page 800 wide.
TEST(StaffCorpus, TheCheckFindsWhatItLooksFor)
{
    // The checker itself, on drawings that break each rule once.
    const Color bar{1, 2, 3, 255};
    const TextItem a{"12", 100, 50, {}, 12, false, true};
    struct Case
    {
        const char* what;
        DrawList list;
        std::size_t problems;
    };
    const std::vector<Case> cases = {
        {"apart", {a, TextItem{"5", 130, 50, {}, 12, false, true}}, 0},
        {"overlapping", {a, TextItem{"5", 105, 55, {}, 12, false, true}}, 1},
        {"over a bar line", {a, LineItem{105, 40, 105, 80, bar, 1.5}}, 1},
        {"a bar line of another row", {a, LineItem{105, 80, 105, 120, bar, 1.5}}, 0},
        {"a line that is no bar line", {a, LineItem{105, 40, 105, 80, {}, 1.5}}, 0},
        {"off the right edge", {TextItem{"12", 790, 50, {}, 12, false, true}}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problemsOf(c.list, 800, bar).size(), c.problems) << c.what;
}

} // namespace
} // namespace corvanta::view
