/*
 * Builds chord names for one track. collectItems walks the track's elements, and each Item with an
 * identifier gets its own name attribute or, when that is empty, a name that chordNameFromItem
 * composes from the Chord element's root, degrees and bass note. Items that end up with no name
 * add no entry. A later item with the same identifier replaces an earlier one.
 */
#include "song/gpif/gpif_chord_catalog.h"

#include "song/gpif/gpif_text.h"

namespace corvanta::song::gpif {
namespace {

std::string_view accidentalSuffix(std::string_view accidental)
{
    if (accidental == "Sharp")
        return "#";
    if (accidental == "Flat")
        return "b";
    return {};
}

std::string noteName(pugi::xml_node note)
{
    // This is the step letter plus an accidental suffix; for example, step C with accidental Sharp
    // gives "C#", and any other accidental adds nothing.
    std::string name = note.attribute("step").value();
    name += accidentalSuffix(note.attribute("accidental").value());
    return name;
}

std::string_view qualitySuffix(std::string_view third, std::string_view fifth,
                               std::string_view seventh)
{
    // Without a seventh the name is a triad: aug, dim, m, or nothing for any other combination.
    if (seventh.empty()) {
        if (third == "Major" && fifth == "Augmented")
            return "aug";
        if (third == "Minor" && fifth == "Diminished")
            return "dim";
        if (third == "Minor")
            return "m";
        return {};
    }
    if (third == "Major" && seventh == "Major")
        return "maj7";
    if (third == "Minor" && seventh == "Minor" && fifth == "Diminished")
        return "m7b5";
    if (third == "Minor" && seventh == "Minor")
        return "m7";
    if (third == "Minor" && seventh == "Diminished")
        return "dim7";
    // Any other seventh, such as a major third with a minor seventh, is named as a plain 7.
    return "7";
}

void addItem(pugi::xml_node item, ChordCatalog& catalog)
{
    const pugi::xml_attribute id = item.attribute("id");
    if (!id)
        return;
    std::string name = item.attribute("name").value();
    if (name.empty())
        name = chordNameFromItem(item.child("Chord"));
    if (!name.empty())
        catalog.insert_or_assign(trim(id.value()), std::move(name));
}

// Walks the track's subtree without recursion (documents may nest deeply), skipping every staff
// after the first.
void collectItems(pugi::xml_node track, ChordCatalog& catalog)
{
    bool firstStaffSeen = false;
    pugi::xml_node node = track.first_child();
    while (node && node != track) {
        bool descend = node.type() == pugi::node_element;
        const std::string_view name = node.name();
        if (name == "Item") {
            addItem(node, catalog);
            // The walk does not enter an Item, so an Item nested inside one is not collected.
            descend = false;
        } else if (name == "Staff") {
            // Only the first Staff is entered; every later staff is skipped along with all its
            // items.
            descend = descend && !firstStaffSeen;
            firstStaffSeen = true;
        }
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling; reaching the track itself ends
        // the walk.
        while (node != track && !node.next_sibling())
            node = node.parent();
        if (node == track)
            break;
        node = node.next_sibling();
    }
}

} // namespace

std::string chordNameFromItem(pugi::xml_node chord)
{
    const pugi::xml_node key = chord.child("KeyNote");
    if (std::string_view(key.attribute("step").value()).empty())
        return {};
    const std::string root = noteName(key);
    std::string bass;
    if (const pugi::xml_node bassNote = chord.child("BassNote")) {
        bass = noteName(bassNote);
        // A bass note equal to the root adds no slash part.
        if (bass == root)
            bass.clear();
    }
    std::string_view third, fifth, seventh;
    for (pugi::xml_node d : chord.children("Degree")) {
        // Omitted degrees do not affect the quality, and a repeated interval keeps its last
        // alteration. Example: root C, a Minor third, a Minor seventh and bass G give "Cm7/G".
        if (std::string_view(d.attribute("omitted").value()) == "true")
            continue;
        const std::string_view interval = d.attribute("interval").value();
        const std::string_view alteration = d.attribute("alteration").value();
        if (interval == "Third")
            third = alteration;
        else if (interval == "Fifth")
            fifth = alteration;
        else if (interval == "Seventh")
            seventh = alteration;
    }
    std::string name = root;
    name += qualitySuffix(third, fifth, seventh);
    if (!bass.empty()) {
        name += '/';
        name += bass;
    }
    return name;
}

ChordCatalog buildGP6ChordCatalog(pugi::xml_node track)
{
    ChordCatalog catalog;
    collectItems(track, catalog);
    return catalog;
}

} // namespace corvanta::song::gpif
