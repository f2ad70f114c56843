#include "notation/pitch.h"

#include <algorithm>
#include <array>

namespace corvanta::notation {

namespace {

// Semitones of the natural letters above C.
constexpr std::array<int, 7> kNatural = {0, 2, 4, 5, 7, 9, 11};
// Letters in the order a key signature adds them.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr std::array<int, 7> kFlatOrder = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
// Sharps of the major key on each natural letter.
constexpr std::array<int, 7> kLetterFifths = {0, 2, 4, -1, 1, 3, 5};

// The diatonic number of each clef's bottom line: octave * 7 + step.
int bottomLine(Clef clef)
{
    switch (clef) {
    case Clef::Treble8vb:
        return 3 * 7 + 2; // E3, written as E4 an octave up
    case Clef::Bass8vb:
        return 1 * 7 + 4; // G1, written as G2
    case Clef::Treble:
    case Clef::Percussion:
        break;
    }
    return 4 * 7 + 2; // E4
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

Spelling spelled(int midi, int step, int alter)
{
    // B#3 and C4 sound alike: the octave goes with the letter, not the sound.
    return {step, alter, floorDiv(midi - kNatural[static_cast<std::size_t>(step)] - alter, 12) - 1};
}

} // namespace

std::optional<Key> keyFromName(std::string_view name)
{
    std::string_view mode;
    if (name.ends_with(" major"))
        mode = "major";
    else if (name.ends_with(" minor"))
        mode = "minor";
    else
        return std::nullopt;
    std::string_view tonic = name.substr(0, name.size() - 6);
    if (tonic.empty() || tonic[0] < 'A' || tonic[0] > 'G')
        return std::nullopt;
    int fifths = kLetterFifths[static_cast<std::size_t>((tonic[0] - 'C' + 7) % 7)];
    tonic.remove_prefix(1);
    if (!tonic.empty() && (tonic[0] == '#' || tonic[0] == 'b')) {
        fifths += tonic[0] == '#' ? 7 : -7;
        tonic.remove_prefix(1);
    }
    // "Em minor": the tonic of the minor key itself, whose signature is its relative major's.
    if (tonic == "m" && mode == "minor") {
        fifths -= 3;
        tonic.remove_prefix(1);
    }
    if (!tonic.empty() || fifths < -7 || fifths > 7)
        return std::nullopt;
    return Key{fifths, mode == "minor"};
}

int keyAlter(Key key, int step)
{
    const int n = std::clamp(key.fifths, -7, 7);
    const auto& order = n >= 0 ? kSharpOrder : kFlatOrder;
    const int count = n >= 0 ? n : -n;
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<std::size_t>(i)] == step)
            return n >= 0 ? 1 : -1;
    }
    return 0;
}

Spelling spell(int midi, Key key)
{
    const int pc = ((midi % 12) + 12) % 12;
    auto sounds = [pc](int step, int alter) {
        return ((kNatural[static_cast<std::size_t>(step)] + alter) % 12 + 12) % 12 == pc;
    };
    for (int step = 0; step < 7; ++step) {
        if (sounds(step, keyAlter(key, step)))
            return spelled(midi, step, keyAlter(key, step));
    }
    if (key.minor) {
        // The relative major's tonic letter moves four letters per sharp; the minor key's
        // leading tone is the letter a fifth above it (G# in A minor, C# in D minor).
        const int majorTonic = ((std::clamp(key.fifths, -7, 7) * 4) % 7 + 7) % 7;
        const int leading = (majorTonic + 4) % 7;
        const int alter = keyAlter(key, leading) + 1;
        if (sounds(leading, alter))
            return spelled(midi, leading, alter);
    }
    for (int step = 0; step < 7; ++step) {
        if (sounds(step, 0))
            return spelled(midi, step, 0);
    }
    const int alter = key.fifths >= 0 ? 1 : -1;
    for (int step = 0; step < 7; ++step) {
        if (sounds(step, alter))
            return spelled(midi, step, alter);
    }
    return spelled(midi, 0, 0); // not reached: every pitch class is a letter with ±1
}

int midiOf(const Spelling& s)
{
    return (s.octave + 1) * 12 + kNatural[static_cast<std::size_t>(s.step)] + s.alter;
}

Clef clefForTuning(std::span<const std::int64_t> tuningMIDI)
{
    if (tuningMIDI.empty())
        return Clef::Treble8vb;
    const auto [lo, hi] = std::minmax_element(tuningMIDI.begin(), tuningMIDI.end());
    // The middle of the open strings: about C4/D4 for six-string guitars (52), B1 for basses
    // (35), E4 and up for ukuleles and mandolins. The bounds leave seven- and eight-string,
    // baritone guitars and banjos with the guitar.
    const double mid = (static_cast<double>(*lo) + static_cast<double>(*hi)) / 2;
    if (mid < 42)
        return Clef::Bass8vb;
    if (mid >= 60)
        return Clef::Treble;
    return Clef::Treble8vb;
}

int staffPosition(const Spelling& s, Clef clef)
{
    return s.octave * 7 + s.step - bottomLine(clef);
}

std::vector<int> ledgerLines(int position)
{
    std::vector<int> out;
    for (int p = -2; p >= position; p -= 2)
        out.push_back(p);
    for (int p = 10; p <= position; p += 2)
        out.push_back(p);
    return out;
}

std::optional<int> BarAccidentals::next(const Spelling& s, bool tiedOver)
{
    if (tiedOver)
        return std::nullopt;
    const int place = s.octave * 7 + s.step;
    const auto it = altered_.find(place);
    const int inForce = it != altered_.end() ? it->second : keyAlter(key_, s.step);
    if (inForce == s.alter)
        return std::nullopt;
    altered_[place] = s.alter;
    return s.alter;
}

} // namespace corvanta::notation
