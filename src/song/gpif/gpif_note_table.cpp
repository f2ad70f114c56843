/*
 * Converts each GPIF Note element into a NoteEntry keyed by its trimmed identifier. convertNote
 * first applies the Properties list to the entry and to a NoteFacts record, then builds the bend,
 * then reads the note's child elements. Only then does it decide how to place the note: by fret
 * and string, as an unplaced note carried by its articulation, or by a pitch taken from tone and
 * octave, a Midi number or a drum-kit element. Notes that none of these can place are left out of
 * the table.
 */
#include "song/gpif/gpif_note_table.h"

#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_text.h"

#include <array>
#include <cstring>

namespace corvanta::song::gpif {
namespace {

// Property bends carry three values; the curve is built only when the start or end is known.
struct PropertyBend
{
    // Set by the Bended property; without it the three values are ignored.
    bool enabled = false;
    std::optional<std::int64_t> origin;
    std::optional<std::int64_t> middle;
    std::optional<std::int64_t> destination;
};

// Fields gathered from the properties before the note is judged usable.
struct NoteFacts
{
    std::optional<std::int64_t> fret;
    std::optional<std::int64_t> str;
    // These flags are set as soon as the property appears, even when its value does not parse.
    bool fretWritten = false;
    bool stringWritten = false;
    std::optional<std::int64_t> toneStep;
    std::optional<std::int64_t> octave;
    std::optional<std::int64_t> element;
    std::optional<std::int64_t> variation;
    PropertyBend bend;
};

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

std::int64_t harmonicKind(std::string_view type)
{
    // An unknown or missing type gives 0, which clears any earlier harmonic.
    type = trim(type);
    if (type == "Natural")
        return 1;
    if (type == "Artificial")
        return 2;
    if (type == "Pinch")
        return 3;
    if (type == "Tapped" || type == "Tap")
        return 4;
    if (type == "Semi")
        return 5;
    if (type == "Feedback")
        return 6;
    return 0;
}

void applySlide(pugi::xml_node p, NoteData& n)
{
    // A non-empty Flags value takes precedence over a Slide name; if it does not parse, the slide
    // is left as it was.
    const std::string_view flagsText = trim(childText(p, "Flags"));
    if (!flagsText.empty()) {
        const auto flags = parseInt(flagsText);
        if (!flags)
            return;
        const std::int64_t f = *flags;
        // The bits are those of GP5 files (0x01 shift, 0x02 legato, 0x04 out downwards, 0x08
        // out upwards, 0x10 in from below, 0x20 in from above), as files named after one slide
        // kind show, and the first in that order decides. The pick-slide bits (0x40 down, 0x80
        // up) come last and keep their old reading.
        constexpr std::array<std::pair<std::int64_t, std::int64_t>, 8> kBits = {{{0x01, 1},
                                                                                 {0x02, 2},
                                                                                 {0x04, 5},
                                                                                 {0x08, 6},
                                                                                 {0x10, 3},
                                                                                 {0x20, 4},
                                                                                 {0x40, 4},
                                                                                 {0x80, 6}}};
        // The reset comes first so that flags with none of the eight bits clear an earlier slide.
        // Example: 0x14 reaches 0x04 before 0x10 in the table, giving type 5.
        n.SlideType = 0;
        for (const auto& [bit, type] : kBits) {
            if (f & bit) {
                n.SlideType = type;
                break;
            }
        }
        return;
    }
    const std::string_view slide = trim(childText(p, "Slide"));
    if (slide.empty())
        return;
    constexpr std::pair<std::string_view, std::int64_t> kNames[] = {
        {"ShiftSlide", 1},       {"LegatoSlide", 2},      {"SlideInFromBelow", 3},
        {"SlideInFromAbove", 4}, {"SlideOutDownward", 5}, {"SlideOutUpward", 6}};
    // Unknown text gives 0, and a matching name sets its type.
    n.SlideType = 0;
    for (const auto& [name, type] : kNames) {
        if (name == slide)
            n.SlideType = type;
    }
}

std::optional<std::int64_t> floatValue(pugi::xml_node p)
{
    return truncateDecimal(parseDecimal(childText(p, "Float")));
}

void applyProperty(pugi::xml_node p, NoteEntry& e, NoteFacts& f)
{
    const char* name = p.attribute("name").value();
    NoteData& n = e.Note;
    if (is(name, "Fret")) {
        f.fretWritten = true;
        // The property is marked as written before parsing, so convertNote still sees a fret whose
        // value does not parse.
        f.fret = parseTrimmedInt(childText(p, "Fret"));
    } else if (is(name, "String")) {
        f.stringWritten = true;
        std::string_view s = trim(childText(p, "String"));
        // When the String child is empty, the number is read from a Number child.
        if (s.empty())
            s = trim(childText(p, "Number"));
        f.str = parseInt(s);
    } else if (is(name, "Tie")) {
        n.TieDestination = true;
    } else if (is(name, "Muted")) {
        n.DeadNote = true;
    } else if (is(name, "Ghost")) {
        n.GhostNote = true;
    } else if (is(name, "HFret")) {
        n.HammerOn = true;
    } else if (is(name, "PFret")) {
        n.PullOff = true;
    } else if (is(name, "HopoOrigin")) {
        e.HopoOrigin = true;
    } else if (is(name, "Slide")) {
        applySlide(p, n);
    } else if (is(name, "Bended")) {
        f.bend.enabled = true;
    } else if (is(name, "BendOriginValue")) {
        f.bend.origin = floatValue(p);
    } else if (is(name, "BendMiddleValue")) {
        f.bend.middle = floatValue(p);
    } else if (is(name, "BendDestinationValue")) {
        f.bend.destination = floatValue(p);
    } else if (is(name, "Tapped") || is(name, "LeftHandTapped")) {
        n.Tapping = true;
    } else if (is(name, "LetRing") || is(name, "LetVibrate")) {
        n.LetRing = true;
    } else if (is(name, "PalmMute") || is(name, "PalmMuted")) {
        n.PalmMute = true;
    } else if (is(name, "Staccato")) {
        n.Staccato = true;
    } else if (is(name, "Harmonic") || is(name, "HarmonicType")) {
        // Both property names read the kind from the HType child.
        n.Harmonic = harmonicKind(childText(p, "HType"));
    } else if (is(name, "Tone")) {
        f.toneStep = parseTrimmedInt(childText(p, "Step"));
    } else if (is(name, "Octave")) {
        f.octave = parseTrimmedInt(childText(p, "Number"));
    } else if (is(name, "Midi")) {
        // The Midi number is kept on the entry as a pitch fallback and as the pitch of unplaced
        // notes.
        e.Midi = parseTrimmedInt(childText(p, "Number"));
    } else if (is(name, "Element")) {
        f.element = parseTrimmedInt(childText(p, "Element"));
    } else if (is(name, "Variation")) {
        f.variation = parseTrimmedInt(childText(p, "Variation"));
    }
}

void applyBend(pugi::xml_node note, const PropertyBend& b, NoteData& n)
{
    // The property values win when Bended is set and either end is known; a missing end counts as
    // 0, and the middle sits at 30, halfway along the 0 to 60 curve. Example: origin 0 and
    // destination 100 with no middle give the points (0,0) and (60,100).
    if (b.enabled && (b.origin || b.destination)) {
        BendEnvelope env;
        env.Points.push_back({0, b.origin.value_or(0), 0});
        if (b.middle)
            env.Points.push_back({30, *b.middle, 0});
        env.Points.push_back({60, b.destination.value_or(0), 0});
        n.Bend = std::move(env);
        return;
    }
    // Otherwise a Bend element's BendEffect points are used as written.
    if (const pugi::xml_node effect = note.child("Bend").child("BendEffect"))
        n.Bend = gp6BendEnvelope(effect);
}

std::int64_t trillSpeed(std::string_view speed)
{
    speed = trim(speed);
    if (speed == "Eighth")
        return 8;
    if (speed == "ThirtySecond")
        return 32;
    // Any other or missing speed counts as 16.
    return 16;
}

void applyElements(pugi::xml_node note, NoteEntry& e)
{
    NoteData& n = e.Note;
    // The flags here are only ever set to true, adding to the properties; the exceptions are the
    // two accent fields and TieOrigin, which take the element's value.
    if (!childText(note, "HammerOn").empty())
        n.HammerOn = true;
    if (!childText(note, "PullOff").empty())
        n.PullOff = true;
    if (!childText(note, "Vibrato").empty())
        n.Vibrato = true;
    if (note.child("LetRing"))
        n.LetRing = true;
    if (!childText(note, "LeftHandTap").empty())
        n.Tapping = true;
    if (const auto anti = trim(childText(note, "AntiAccent")); !anti.empty() && anti != "false")
        n.GhostNote = true;
    if (const auto accent = parseTrimmedInt(childText(note, "Accent"))) {
        // Bit 0x01 adds staccato, 0x04 marks a heavy accent and 0x08 an accent. Example: 9 gives
        // staccato and accent.
        n.Staccato = n.Staccato || (*accent & 0x01);
        n.AccentuatedNote = (*accent & 0x08) != 0;
        n.HeavyAccentuatedNote = (*accent & 0x04) != 0;
    }
    if (const pugi::xml_node trill = note.child("Trill")) {
        TrillData t;
        t.Duration = trillSpeed(childText(trill, "Speed"));
        if (trill.child("Fret")) {
            t.Fret = parseTrimmedInt(childText(trill, "Fret")).value_or(0);
        } else {
            // Files write the pitch of the alternate note; its fret is found once the note's
            // own pitch is known.
            e.TrillPitch = parseTrimmedInt(textOf(trill));
        }
        n.Trill = t;
    }
    if (const pugi::xml_node grace = note.child("GraceNote")) {
        GraceNoteData g;
        g.Fret = parseTrimmedInt(childText(grace, "Fret")).value_or(0);
        g.Dynamic = parseTrimmedInt(childText(grace, "Dynamic")).value_or(0);
        g.Duration = parseTrimmedInt(childText(grace, "Duration")).value_or(0);
        g.OnBeat = trim(childText(grace, "OnBeat")) == "true";
        n.GraceNote = g;
    }
    if (const pugi::xml_node tie = note.child("Tie")) {
        n.TieOrigin = std::string_view(tie.attribute("origin").value()) == "true";
        // A Tie property that already set the destination flag keeps it.
        if (!n.TieDestination)
            n.TieDestination = std::string_view(tie.attribute("destination").value()) == "true";
    }
}

} // namespace

std::optional<std::int64_t> drumKitMidi(std::int64_t element, std::int64_t variation)
{
    // Rows: element 0 to 16; columns: variation 0, 1, 2.
    static constexpr std::int64_t kKit[17][3] = {
        {36, 36, 36}, {38, 38, 37}, {56, 56, 56}, {56, 56, 56}, {56, 56, 56}, {41, 41, 41},
        {43, 43, 43}, {45, 45, 45}, {47, 47, 47}, {50, 50, 50}, {42, 42, 46}, {44, 44, 44},
        {57, 57, 57}, {49, 49, 49}, {55, 55, 55}, {51, 59, 53}, {52, 52, 52}};
    // An element outside 0 to 16 gives no pitch, and a variation outside 0 to 2 falls back to
    // column 0.
    if (element < 0 || element > 16)
        return std::nullopt;
    if (variation < 0 || variation > 2)
        variation = 0;
    return kKit[element][variation];
}

BendEnvelope gp6BendEnvelope(pugi::xml_node bendEffect)
{
    BendEnvelope env;
    for (pugi::xml_node p : bendEffect.children("BendPoint")) {
        // Position and value are copied unscaled, and a value that does not parse becomes 0.
        env.Points.push_back({parseInt(p.attribute("position").value()).value_or(0),
                              parseInt(p.attribute("value").value()).value_or(0), 0});
    }
    return env;
}

std::optional<NoteEntry> convertNote(pugi::xml_node note)
{
    NoteEntry e;
    NoteFacts f;
    for (pugi::xml_node p : note.child("Properties").children("Property"))
        applyProperty(p, e, f);
    applyBend(note, f.bend, e.Note);
    applyElements(note, e);

    // A note with both a readable fret and a readable string is placed directly.
    if (f.fret && f.str) {
        e.Note.Fret = *f.fret;
        e.Str = *f.str;
        e.Articulation = parseTrimmedInt(childText(note, "InstrumentArticulation"));
        return e;
    }
    e.Articulation = parseTrimmedInt(childText(note, "InstrumentArticulation"));
    // A fret or string that is written but unreadable drops the note, unless a drum kit can
    // place it by its articulation; only notes written by pitch alone (no fret or string at
    // all) are placed by pitch.
    if (f.fretWritten || f.stringWritten) {
        if (!e.Articulation)
            return std::nullopt;
        // Such a note is flagged Unplaced and takes its Midi number, if it has one, as its pitch.
        e.Unplaced = true;
        e.Pitch = e.Midi;
        return e;
    }
    std::int64_t pitch = 0;
    // The pitch is octave*12 + step, refused on overflow (example: octave 4 and step 9 give 57).
    // Failing that, the Midi number is used, then the drum-kit element with variation 0 by
    // default.
    if (f.toneStep && f.octave && !__builtin_mul_overflow(*f.octave, 12, &pitch) &&
        !__builtin_add_overflow(pitch, *f.toneStep, &pitch))
        e.Pitch = pitch;
    else if (e.Midi)
        e.Pitch = e.Midi;
    else if (f.element)
        e.Pitch = drumKitMidi(*f.element, f.variation.value_or(0));
    // With no pitch source at all, the note is dropped.
    if (!e.Pitch)
        return std::nullopt;
    return e;
}

NoteTable buildNoteTable(const std::vector<pugi::xml_node>& notes)
{
    NoteTable table;
    table.reserve(notes.size());
    for (pugi::xml_node n : notes) {
        if (auto entry = convertNote(n))
            table.insert_or_assign(trim(n.attribute("id").value()), std::move(*entry));
    }
    return table;
}

} // namespace corvanta::song::gpif
