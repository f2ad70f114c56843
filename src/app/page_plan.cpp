#include "app/page_plan.h"

#include "view/staff_layout.h"
#include "view/staff_lines.h"

#include <algorithm>

namespace corvanta::app {

namespace {

constexpr int kMeasuresPerRow = 4;
constexpr int kSystemGap = 28;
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

std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view sep)
{
    std::string out;
    for (const auto& p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += sep;
        out += p;
    }
    return out;
}

} // namespace

std::string headerText(const song::Song& song)
{
    const std::string rule = repeatText("═", 43);
    std::string t = rule + "\n";
    t += song.Title + "\n";
    if (!song.Subtitle.empty())
        t += song.Subtitle + "\n";
    if (!song.Artist.empty())
        t += "by " + song.Artist + "\n";
    if (!song.Album.empty())
        t += "Album: " + song.Album + "\n";
    t += rule + "\n";
    if (!song.TempoText.empty())
        t += song.TempoText + "\n";
    if (song.Tempo > 0)
        t += "♩ = " + std::to_string(song.Tempo) + "\n";
    const std::string signatures = joinNonEmpty({song.TimeSignature, song.KeySignature}, "  |  ");
    if (!signatures.empty())
        t += signatures + "\n";
    t += "Tracks (" + std::to_string(song.Tracks.size()) + "):\n";
    for (std::size_t i = 0; i < song.Tracks.size(); ++i)
        t += "  " + std::to_string(i + 1) + ". " + song.Tracks[i].Name + "\n";
    return t;
}

std::string trackHeadingText(std::size_t index, const song::Track& track)
{
    const std::string rule = repeatText("━", 40);
    std::string t = "\n" + rule + "\n";
    t += "Track " + std::to_string(index + 1) + ": " + track.Name + "\n";
    t += rule + "\n";
    if (!track.Tuning.empty()) {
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

int staffSystemHeight(std::size_t strings)
{
    const int s = strings == 0 ? 6 : static_cast<int>(strings);
    return 78 + 18 * (s - 1) + 14;
}

std::vector<PageRange> splitTrackIntoPages(std::size_t measureCount, std::size_t strings,
                                           int pageHeight)
{
    const int h = pageHeight;
    const int rowPitch = staffSystemHeight(strings) + kSystemGap;
    // The last row needs no gap below it, hence the gap added back to the free height.
    const int firstRows = std::max(1, (h - kPagePadding - kHeadingHeight + kSystemGap) / rowPitch);
    const int laterRows = std::max(1, (h - kPagePadding + kSystemGap) / rowPitch);

    std::vector<PageRange> pages;
    if (measureCount == 0)
        return pages;
    std::size_t offset = 0;
    std::size_t perPage = static_cast<std::size_t>(kMeasuresPerRow * firstRows);
    do {
        const std::size_t count = std::min(perPage, measureCount - offset);
        pages.push_back({offset, count});
        offset += count;
        perPage = static_cast<std::size_t>(kMeasuresPerRow * laterRows);
    } while (offset < measureCount);
    return pages;
}

std::vector<PageRange> splitTrackIntoPages(const song::Track& track, double staffWidth,
                                           int pageHeight, bool showRhythm)
{
    std::vector<PageRange> pages;
    if (track.Measures.empty())
        return pages;
    const view::StaffLines lines = track.Instrument.Percussion ? view::drumLines(track.Measures)
                                                               : view::stringLines(track.Tuning);
    const view::StaffLayout layout(track.Measures, lines, staffWidth, {showRhythm});
    const double pitch = layout.systemHeight() + view::kSystemGap;
    // The last row needs no gap below it, hence the gap added back to the free height.
    const int firstRows = std::max(
        1, static_cast<int>((pageHeight - kPagePadding - kHeadingHeight + kSystemGap) / pitch));
    const int laterRows =
        std::max(1, static_cast<int>((pageHeight - kPagePadding + kSystemGap) / pitch));

    const auto& systems = layout.systems();
    const auto& pieces = layout.pieces();
    // Systems a page may start with: those that open their first measure.
    auto opensMeasure = [&](std::size_t s) {
        return pieces[static_cast<std::size_t>(systems[s].firstPiece)].opens;
    };
    std::size_t s = 0;
    int rows = firstRows;
    while (s < systems.size()) {
        std::size_t end = std::min(systems.size(), s + static_cast<std::size_t>(rows));
        // Move the break back to a system that starts a measure; when there is none, forward.
        std::size_t cut = end;
        while (cut < systems.size() && cut > s + 1 && !opensMeasure(cut))
            --cut;
        if (cut < systems.size() && !opensMeasure(cut)) {
            cut = end;
            while (cut < systems.size() && !opensMeasure(cut))
                ++cut;
        }
        const std::size_t from = static_cast<std::size_t>(
            pieces[static_cast<std::size_t>(systems[s].firstPiece)].measure);
        const std::size_t to =
            cut < systems.size()
                ? static_cast<std::size_t>(
                      pieces[static_cast<std::size_t>(systems[cut].firstPiece)].measure)
                : track.Measures.size();
        pages.push_back({from, to - from});
        s = cut;
        rows = laterRows;
    }
    return pages;
}

} // namespace corvanta::app
