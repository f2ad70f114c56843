/*
 * Converts GPIF rhythms and beats into tables keyed by their trimmed identifiers. buildRhythmTable
 * runs first, because convertBeat looks up each beat's rhythm reference in its result to get the
 * duration and note value. A beat's tremolo-bar curve comes from the first source that yields one:
 * the Whammy attributes, the Whammy WBar points, a Tremolo BendEffect, and last the GP6 WhammyBar
 * properties. The table keys are string views, so the tables must not outlive the text they view.
 */
#include "song/gpif/gpif_beat_table.h"

#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_note_table.h"
#include "song/gpif/gpif_text.h"
#include "song/gpif/gpif_values.h"

#include <cstring>

namespace corvanta::song::gpif {
namespace {

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Whammy offsets are percentages of the beat; the model's curve runs from 0 to 60.
std::int64_t wholePercentToPosition(std::optional<double> percent)
{
    // An empty result counts as 0, and values beyond ±1000000 give 0 so the multiply cannot
    // overflow. Example: 50 percent becomes 50*60/100 = 30, the middle of the curve.
    const auto p = truncateDecimal(percent).value_or(0);
    if (p < -1000000 || p > 1000000)
        return 0;
    return p * 60 / 100;
}

std::int64_t wholeValue(std::optional<double> v)
{
    // An empty result from truncateDecimal counts as 0.
    return truncateDecimal(v).value_or(0);
}

// The three-value whammy shape: origin, a middle held between two offsets, destination.
struct WhammyShape
{
    std::optional<double> origin, middle, destination;
    std::optional<double> originOffset, middleOffset1, middleOffset2, destinationOffset;
};

BendEnvelope whammyEnvelope(const WhammyShape& w)
{
    BendEnvelope env;
    // Missing offsets default to 0 for the origin, 50 percent (position 30) for both middle
    // offsets and 100 percent (position 60) for the destination.
    env.Points.push_back(
        {wholePercentToPosition(w.originOffset.value_or(0)), wholeValue(w.origin), 0});
    if (w.middle) {
        const auto first = wholePercentToPosition(w.middleOffset1.value_or(50));
        const auto second = wholePercentToPosition(w.middleOffset2.value_or(50));
        env.Points.push_back({first, wholeValue(w.middle), 0});
        // When both middle offsets land on the same position, the hold collapses to a single point
        // instead of a duplicate.
        if (second != first)
            env.Points.push_back({second, wholeValue(w.middle), 0});
    }
    env.Points.push_back(
        {wholePercentToPosition(w.destinationOffset.value_or(100)), wholeValue(w.destination), 0});
    return env;
}

std::optional<BendEnvelope> whammyFromAttributes(pugi::xml_node whammy)
{
    // Without either end value the attributes describe no shape, and convertBeat falls back to the
    // WBar points.
    if (!whammy.attribute("originValue") && !whammy.attribute("destinationValue"))
        return std::nullopt;
    auto attr = [&](const char* name) -> std::optional<double> {
        const pugi::xml_attribute a = whammy.attribute(name);
        return a ? parseDecimal(a.value()) : std::nullopt;
    };
    WhammyShape w{attr("originValue"),      attr("middleValue"),   attr("destinationValue"),
                  attr("originOffset"),     attr("middleOffset1"), attr("middleOffset2"),
                  attr("destinationOffset")};
    return whammyEnvelope(w);
}

std::optional<BendEnvelope> whammyFromPoints(pugi::xml_node whammy)
{
    const pugi::xml_node bar = whammy.child("WBar");
    if (!bar.child("Point"))
        return std::nullopt;
    BendEnvelope env;
    for (pugi::xml_node p : bar.children("Point")) {
        const auto pos = parseTrimmedInt(childText(p, "Position")).value_or(0);
        // Positions scale by 60/100 like the attribute offsets, and a position whose product with
        // 60 would overflow becomes 0; values are kept as written.
        env.Points.push_back({pos > INT64_MAX / 60 || pos < INT64_MIN / 60 ? 0 : pos * 60 / 100,
                              parseTrimmedInt(childText(p, "Value")).value_or(0), 0});
    }
    return env;
}

// Maps the written picking fraction to the model's speed code; any other text gives 0, meaning no
// tremolo picking.
std::int64_t tremoloPickValue(std::string_view text)
{
    text = trim(text);
    if (text == "1/2")
        return 8;
    if (text == "1/4")
        return 16;
    if (text == "1/8")
        return 32;
    return 0;
}

std::int64_t dynamicCode(std::string_view text)
{
    // Codes follow table position, from 1 for PPP to 8 for FFF, and unknown or empty text gives 0.
    // Example: "MF" is index 4, so code 5.
    constexpr std::string_view kDynamics[] = {"PPP", "PP", "P", "MP", "MF", "F", "FF", "FFF"};
    text = trim(text);
    for (std::size_t i = 0; i < std::size(kDynamics); ++i) {
        if (kDynamics[i] == text)
            return static_cast<std::int64_t>(i) + 1;
    }
    return 0;
}

std::int64_t strokeValue(std::string_view text)
{
    // A stroke element whose text does not parse still counts as a stroke, with value 1.
    return parseTrimmedInt(text).value_or(1);
}

void applyBeatProperties(pugi::xml_node beat, BeatEntry& b)
{
    WhammyShape gp6Whammy;
    bool gp6WhammyOn = false;
    for (pugi::xml_node p : beat.child("Properties").children("Property")) {
        const char* name = p.attribute("name").value();
        if (is(name, "Brush")) {
            // Any direction other than Up, including a missing one, counts as a downstroke.
            const std::string_view dir = trim(childText(p, "Direction"));
            if (dir == "Up")
                b.StrokeUp = 1;
            else
                b.StrokeDown = 1;
        } else if (is(name, "Slapped")) {
            b.Slap = 1;
        } else if (is(name, "Popped")) {
            b.Slap = 2;
        } else if (is(name, "WhammyBar")) {
            // The bare WhammyBar property only switches the curve on; its shape comes from the
            // WhammyBar-prefixed properties, in whatever order they appear.
            gp6WhammyOn = true;
        } else if (std::strncmp(name, "WhammyBar", 9) == 0) {
            // Adding 9 skips the "WhammyBar" prefix; a suffix matching none of the fields below is
            // ignored.
            const std::string_view field = name + 9;
            const auto v = parseDecimal(childText(p, "Float"));
            if (field == "OriginValue")
                gp6Whammy.origin = v;
            else if (field == "MiddleValue")
                gp6Whammy.middle = v;
            else if (field == "DestinationValue")
                gp6Whammy.destination = v;
            else if (field == "OriginOffset")
                gp6Whammy.originOffset = v;
            else if (field == "MiddleOffset1")
                gp6Whammy.middleOffset1 = v;
            else if (field == "MiddleOffset2")
                gp6Whammy.middleOffset2 = v;
            else if (field == "DestinationOffset")
                gp6Whammy.destinationOffset = v;
        }
    }
    // A curve already taken from a Whammy or Tremolo element wins over the properties.
    if (gp6WhammyOn && !b.TremoloBar)
        b.TremoloBar = whammyEnvelope(gp6Whammy);
}

} // namespace

RhythmTable buildRhythmTable(const std::vector<GpifRhythm>& rhythms)
{
    RhythmTable table;
    table.reserve(rhythms.size());
    for (const GpifRhythm& r : rhythms) {
        RhythmEntry e;
        e.Ticks = gp6RhythmTicks(r.ID, r.NoteValue, r.AugmentationDot, r.PrimaryNum, r.PrimaryDen,
                                 r.SecondaryNum, r.SecondaryDen);
        // These are the ticks of the plain note value, with no dots or tuplets, so the code
        // reflects only the written symbol. Example: a base of 480 ticks gives 3840/480 = 8, and
        // any base of 3840 or more gives 1.
        const std::int64_t base = gp6RhythmTicks({}, r.NoteValue, {}, {}, {});
        e.NoteValue = base >= 3840 ? 1 : 3840 / base;
        // A later rhythm with the same trimmed identifier replaces the earlier one.
        table.insert_or_assign(trim(r.ID), e);
    }
    return table;
}

BeatEntry convertBeat(pugi::xml_node beat, const RhythmTable& rhythms)
{
    BeatEntry b;
    // The note identifiers are the words of the Notes text, kept in their written order.
    forEachWord(childText(beat, "Notes"), [&](std::string_view w) { b.NoteIDs.push_back(w); });
    if (const pugi::xml_node chord = beat.child("Chord")) {
        b.HasChord = true;
        b.ChordID = trim(textOf(chord));
    }
    // A missing or unknown rhythm reference leaves Duration and NoteValue at 0.
    if (const auto it = rhythms.find(trim(beat.child("Rhythm").attribute("ref").value()));
        it != rhythms.end()) {
        b.Duration = it->second.Ticks;
        b.NoteValue = it->second.NoteValue;
    }
    const std::string_view fading = trim(childText(beat, "Fadding"));
    // Fade-in is set by a non-empty FadeIn element or by a Fadding element reading FadeIn or
    // VolumeSwell.
    b.FadeIn = !childText(beat, "FadeIn").empty() || fading == "FadeIn" || fading == "VolumeSwell";

    if (const pugi::xml_node whammy = beat.child("Whammy")) {
        b.TremoloBar = whammyFromAttributes(whammy);
        if (!b.TremoloBar)
            b.TremoloBar = whammyFromPoints(whammy);
    }
    if (const pugi::xml_node tremolo = beat.child("Tremolo")) {
        if (const pugi::xml_node effect = tremolo.child("BendEffect")) {
            if (!b.TremoloBar)
                b.TremoloBar = gp6BendEnvelope(effect);
        } else {
            // A Tremolo element without a BendEffect is read as tremolo picking.
            b.TremoloPick = tremoloPickValue(textOf(tremolo));
        }
    }
    if (const std::string_view slap = childText(beat, "Slap"); !slap.empty()) {
        const std::string_view s = trim(slap);
        // Unknown slap text gives 0.
        b.Slap = s == "Slapping" ? 1 : s == "Popping" ? 2 : s == "Tapping" ? 3 : 0;
    }
    if (const std::string_view down = childText(beat, "StrokeDown"); !down.empty())
        b.StrokeDown = strokeValue(down);
    if (const std::string_view up = childText(beat, "StrokeUp"); !up.empty())
        b.StrokeUp = strokeValue(up);
    // Properties are applied after the elements, so a Slapped, Popped or Brush property overrides
    // the Slap and stroke elements.
    applyBeatProperties(beat, b);

    if (const pugi::xml_node grace = beat.child("GraceNotes")) {
        b.Grace = true;
        b.GraceOnBeat = trim(textOf(grace)) == "OnBeat";
    }
    b.Dynamic = dynamicCode(childText(beat, "Dynamic"));
    return b;
}

BeatTable buildBeatTable(const std::vector<pugi::xml_node>& beats, const RhythmTable& rhythms)
{
    BeatTable table;
    table.reserve(beats.size());
    for (pugi::xml_node n : beats)
        table.insert_or_assign(trim(n.attribute("id").value()), convertBeat(n, rhythms));
    return table;
}

} // namespace corvanta::song::gpif
