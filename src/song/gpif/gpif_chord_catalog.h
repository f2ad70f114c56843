#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

// Chord names of one track's chord and diagram collections.
namespace corvanta::song::gpif {

// Name built from a "Chord" element's root, bass note and degrees; empty without a root step.
std::string chordNameFromItem(pugi::xml_node chord);

using ChordCatalog = std::unordered_map<std::string_view, std::string>;

// Trimmed item identifier -> chord name, from the items inside one "Track" element. Chord
// identifiers are numbered per track, so each track has its own catalog. Items without an
// identifier (the working sets) name nothing; a track with several staves uses its first
// staff's items, as it shows that staff.
ChordCatalog buildGP6ChordCatalog(pugi::xml_node track);

} // namespace corvanta::song::gpif
