#pragma once

#include "core/error.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The GPIF document decoded into flat records. Text fields are views into the parsed document,
// which the record set owns, so decoding copies no text.
namespace corvanta::song::gpif {

struct GpifScore
{
    std::string_view Title;
    std::string_view SubTitle;
    std::string_view Artist;
    std::string_view Album;
};

struct GpifKey
{
    std::string_view AccidentalCount;
    std::string_view TransposeAs;
    std::string_view Mode;
};

struct GpifRepeat
{
    std::string_view Start;
    std::string_view End;
    std::string_view Count;
};

struct GpifMasterBar
{
    std::string_view Time;
    GpifKey Key;
    // Children "Target" and "Jump"; their text names the direction.
    pugi::xml_node Directions;
    GpifRepeat Repeat;
    std::string_view AlternateEndings;
    // One bar identifier per staff of every track, in track order.
    std::string_view Bars;
};

struct GpifTrack
{
    std::string_view Name;
    pugi::xml_node Node;
};

struct GpifBar
{
    std::string_view ID;
    // Positional: one word per voice slot, "-1" for an empty slot.
    std::string_view Voices;
};

struct GpifVoice
{
    std::string_view ID;
    std::string_view Beats;
};

struct GpifRhythm
{
    std::string_view ID;
    std::string_view NoteValue;
    std::string_view AugmentationDot;
    std::string_view PrimaryNum;
    std::string_view PrimaryDen;
    std::string_view SecondaryNum;
    std::string_view SecondaryDen;
};

struct GpifAutomation
{
    std::string_view Type;
    std::string_view Value;
    std::string_view Text;
    std::string_view Bar;
    // Where in the bar the automation takes effect, as a fraction of the bar (0 to 1).
    std::string_view Position;
};

// The decoded document. Beats and notes stay element handles: their many optional effect
// fields are read once, straight into model values, by the note and beat tables.
struct GpifDocument
{
    GpifScore Score;
    std::vector<GpifMasterBar> MasterBars;
    std::vector<GpifTrack> Tracks;
    std::vector<GpifBar> Bars;
    std::vector<GpifVoice> Voices;
    std::vector<pugi::xml_node> Beats;
    std::vector<pugi::xml_node> Notes;
    std::vector<GpifAutomation> Automation;
    std::vector<GpifRhythm> Rhythms;

    // Owns the text that every view above points into.
    std::string Text;
    pugi::xml_document Xml;
};

// Parses `text` (taken over by the result) and decodes its collections. The error is the XML
// parser's description of the first fault, or "score too large: ..." when the text holds more
// than `maxNodes` elements and attributes.
core::Result<std::unique_ptr<GpifDocument>> decodeGpif(std::string text,
                                                       std::size_t maxNodes = SIZE_MAX);

// Text of `node`: decoding joins all of an element's text and CDATA children into the first.
inline std::string_view textOf(pugi::xml_node node)
{
    return node.child_value();
}

inline std::string_view childText(pugi::xml_node node, const char* name)
{
    return node.child(name).child_value();
}

} // namespace corvanta::song::gpif
