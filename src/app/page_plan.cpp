#include "app/page_plan.h"

#include "view/staff_layout.h"
#include "view/staff_lines.h"

#include <algorithm>

namespace corvanta::app {

namespace {

// Room taken on every page by its padding, and on a track's first page by its heading.
constexpr int kPagePadding = 16;
constexpr int kHeadingHeight = 70;

std::string repeatText(std::string_view unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

std::vector<HeaderLine> headerLines(const song::Song& song)
{
    std::vector<HeaderLine> out;
    out.push_back({song.Title.empty() ? std::string("Untitled") : song.Title, 1.8, true});
    if (!song.Subtitle.empty())
        out.push_back({song.Subtitle, 1.25, false});
    if (!song.Artist.empty())
        out.push_back({song.Artist, 1.1, false});
    if (!song.Album.empty())
        out.push_back({song.Album, 1, false});
    std::string tempo = song.TempoText;
    if (song.Tempo > 0) {
        if (!tempo.empty())
            tempo += "  ";
        tempo += "\u2669 = " + std::to_string(song.Tempo);
    }
    if (!tempo.empty())
        out.push_back({tempo, 0.9, false});
    return out;
}

std::string trackHeadingText(std::size_t index, const song::Track& track)
{
    const std::string rule = repeatText("━", 40);
    std::string t = "\n" + rule + "\n";
    t += "Track " + std::to_string(index + 1) + ": " + track.Name + "\n";
    t += rule + "\n";
    // A drum kit's strings only carry its pieces: their "tuning" is no pitch a reader can use.
    if (!track.Tuning.empty() && !track.Instrument.Percussion) {
        std::string names;
        for (const auto& n : track.Tuning) {
            if (!names.empty())
                names += ' ';
            names += n;
        }
        t += "Tuning: " + names + "\n";
    }
    return t;
}

std::vector<PageRange> splitTrackIntoPages(const song::Track& track, double staffWidth,
                                           int pageHeight, bool showRhythm, int firstPageTaken)
{
    std::vector<PageRange> pages;
    if (track.Measures.empty())
        return pages;
    const view::StaffLines lines = track.Instrument.Percussion ? view::drumLines(track.Measures)
                                                               : view::stringLines(track.Tuning);
    const std::span<const song::MeasureData> all(track.Measures);
    std::size_t offset = 0;
    bool first = true;
    while (offset < all.size()) {
        // Each page's staff is laid out on its own: its first measure shows the time
        // signature, so its lines may break differently from the same measures mid-track.
        const view::StaffLayout layout(all.subspan(offset), lines, staffWidth, {showRhythm});
        const double pitch = layout.systemHeight() + view::kSystemGap;
        const int taken = first ? kHeadingHeight + firstPageTaken : 0;
        // The last row needs no gap below it, hence the gap added back to the free height.
        const int rows = std::max(
            1, static_cast<int>((pageHeight - kPagePadding - taken + view::kSystemGap) / pitch));
        const auto& systems = layout.systems();
        const auto& pieces = layout.pieces();
        // A page ends before a system that starts a measure; a measure running over several
        // lines stays on one page.
        auto opensMeasure = [&](std::size_t s) {
            return pieces[static_cast<std::size_t>(systems[s].firstPiece)].opens;
        };
        std::size_t cut = std::min(systems.size(), static_cast<std::size_t>(rows));
        while (cut < systems.size() && cut > 1 && !opensMeasure(cut))
            --cut;
        while (cut < systems.size() && !opensMeasure(cut))
            ++cut;
        const std::size_t count =
            cut < systems.size()
                ? static_cast<std::size_t>(
                      pieces[static_cast<std::size_t>(systems[cut].firstPiece)].measure)
                : all.size() - offset;
        pages.push_back({offset, count});
        offset += count;
        first = false;
    }
    return pages;
}

} // namespace corvanta::app
