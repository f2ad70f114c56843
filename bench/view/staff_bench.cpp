// A single-page view holds a whole track in one staff and moves its highlight on every beat.
#include "view/draw_painter.h"
#include "view/staff_builder.h"
#include "view/tab_staff_renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace corvanta;

constexpr int kMeasures = 500;
constexpr int kBeats = 8;
constexpr double kWidth = 800;

// 500 measures of 8 beats on six strings: chords of two or three notes and, spread over the
// beats, the effects that add objects (bends, slides, ties, legato, grace notes, accents,
// palm-mute spans, pick strokes, harmonics), plus repeats, endings and chord names.
std::vector<song::MeasureData> busyTrack()
{
    std::vector<song::MeasureData> ms;
    for (int i = 0; i < kMeasures; ++i) {
        song::MeasureData m;
        m.Number = i + 1;
        m.Numerator = i % 16 < 12 ? 4 : 3;
        m.Denominator = 4;
        m.RepeatOpen = i % 8 == 0;
        m.RepeatClose = i % 8 == 7 ? 2 : 0;
        m.RepeatAlternative = i % 8 == 7 ? 1 : 0;
        m.Chord = i % 2 == 0 ? "Am7" : "";
        for (int b = 0; b < kBeats; ++b) {
            song::BeatData beat;
            beat.Duration = 480;
            beat.PickStroke = b % 4 == 0 ? 2 : 0;
            const int k = (i * kBeats + b) % 12;
            for (int s = 0; s < 2 + b % 2; ++s) {
                song::NoteData n;
                n.String = 1 + (b + 2 * s) % 6;
                n.Fret = (i + b + s) % 15;
                n.PalmMute = b < 3;
                n.HammerOn = k == 1;
                n.SlideType = k == 2 ? 1 : 0;
                n.TieOrigin = k == 3;
                n.Vibrato = k == 4;
                n.AccentuatedNote = k == 5;
                n.Harmonic = k == 6 ? 1 : 0;
                if (k == 7)
                    n.Bend = song::BendEnvelope{1, 100, {{0, 0, 0}, {30, 100, 0}, {60, 100, 0}}};
                if (k == 8)
                    n.GraceNote = song::GraceNoteData{n.Fret + 2, 0, 0, false};
                if (k == 9)
                    n.Trill = song::TrillData{n.Fret + 2, 16};
                beat.Notes.push_back(n);
            }
            m.Beats.push_back(std::move(beat));
        }
        ms.push_back(std::move(m));
    }
    return ms;
}

const std::vector<song::MeasureData>& track()
{
    static const auto t = busyTrack();
    return t;
}

void BM_StaffRebuild(benchmark::State& state)
{
    view::TabStaffFields f;
    f.Measures = track();
    view::TabStaffRenderer r(f);
    for (auto _ : state) {
        r.Layout(kWidth);
        benchmark::DoNotOptimize(r.Segments().data());
    }
    state.counters["objects"] = static_cast<double>(r.ObjectCount());
    state.counters["measures"] = kMeasures;
}
BENCHMARK(BM_StaffRebuild)->Unit(benchmark::kMillisecond);

// The flat list in one vector, as a test would build it.
void BM_StaffRebuildFlat(benchmark::State& state)
{
    view::TabStaffFields f;
    f.Measures = track();
    std::size_t objects = 0;
    for (auto _ : state) {
        auto list = view::rebuild(f, kWidth);
        objects = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_StaffRebuildFlat)->Unit(benchmark::kMillisecond);

// Playback moving the active beat one beat forward, then the refresh the shell asks for.
void BM_HighlightMove(benchmark::State& state)
{
    view::TabStaffFields f;
    f.Measures = track();
    view::TabStaffRenderer r(f);
    r.Layout(kWidth);
    int beat = 0;
    for (auto _ : state) {
        beat = (beat + 1) % (kMeasures * kBeats);
        f.ActiveMeasure = beat / kBeats;
        f.ActiveBeat = beat % kBeats;
        auto dirty = r.Refresh(kWidth);
        benchmark::DoNotOptimize(dirty.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HighlightMove)->Unit(benchmark::kMicrosecond);

void ensureGuiApp()
{
    if (QGuiApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "view_bench";
        static char* argv[] = {name, nullptr};
        // Never destroyed: torn down among the statics at exit, Qt may already be gone.
        [[maybe_unused]] static auto* app = new QGuiApplication(argc, argv);
    }
}

// Painting one window-sized area of the long staff, as after scrolling or a highlight move.
void BM_PaintExposedArea(benchmark::State& state)
{
    ensureGuiApp();
    view::TabStaffFields f;
    f.Measures = track();
    view::TabStaffRenderer r(f);
    r.Layout(kWidth);
    QImage img(static_cast<int>(kWidth), 600, QImage::Format_ARGB32_Premultiplied);
    // Somewhere in the middle of the track.
    const double top = 60 * 210;
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.translate(0, -top);
        view::paintSegments(p, r.Segments(), view::Bounds{0, top, kWidth, top + 600});
    }
}
BENCHMARK(BM_PaintExposedArea)->Unit(benchmark::kMillisecond);

// A beat of playback as the widget sees it: move the highlight, then repaint only the bands
// the move reported as changed.
void BM_HighlightMoveAndRepaint(benchmark::State& state)
{
    ensureGuiApp();
    view::TabStaffFields f;
    f.Measures = track();
    view::TabStaffRenderer r(f);
    r.Layout(kWidth);
    QImage img(static_cast<int>(kWidth), 600, QImage::Format_ARGB32_Premultiplied);
    int beat = 0;
    for (auto _ : state) {
        beat = (beat + 1) % (kMeasures * kBeats);
        f.ActiveMeasure = beat / kBeats;
        f.ActiveBeat = beat % kBeats;
        QPainter p(&img);
        for (const auto& band : r.Refresh(kWidth)) {
            p.save();
            p.translate(0, -band.top);
            p.fillRect(QRectF(0, band.top, kWidth, band.bottom - band.top), Qt::white);
            view::paintSegments(p, r.Segments(), band);
            p.restore();
        }
    }
}
BENCHMARK(BM_HighlightMoveAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
