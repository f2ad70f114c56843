/*
 * Parses the GPIF text in place inside a GpifDocument and copies its collections into flat
 * records. Text whose markup count passes the node limit is refused before any parsing, and split
 * text children are joined before any record is read. The records hold views and node handles into
 * the document's own text and tree, so the document must outlive them. Collections absent from the
 * file leave their vectors empty, since pugixml returns null nodes and empty strings for absent
 * children.
 */
#include "song/gpif/gpif_document.h"

#include <string>
#include <string_view>

namespace corvanta::song::gpif {
namespace {

template <typename F>
void forEachChild(pugi::xml_node parent, const char* collection, const char* item, F&& f)
{
    // Both the collection and its items are matched by element name; other children are ignored.
    for (pugi::xml_node n : parent.child(collection).children(item))
        f(n);
}

GpifMasterBar decodeMasterBar(pugi::xml_node n)
{
    GpifMasterBar mb;
    // An absent element gives an empty view, because child_value of a null node is an empty
    // string.
    mb.Time = childText(n, "Time");
    const pugi::xml_node key = n.child("Key");
    mb.Key = {childText(key, "AccidentalCount"), childText(key, "TransposeAs"),
              childText(key, "Mode")};
    mb.Directions = n.child("Directions");
    const pugi::xml_node repeat = n.child("Repeat");
    mb.Repeat = {repeat.attribute("start").value(), repeat.attribute("end").value(),
                 repeat.attribute("count").value()};
    mb.AlternateEndings = childText(n, "AlternateEndings");
    mb.Bars = childText(n, "Bars");
    return mb;
}

GpifRhythm decodeRhythm(pugi::xml_node n)
{
    GpifRhythm r;
    r.ID = n.attribute("id").value();
    r.NoteValue = childText(n, "NoteValue");
    r.AugmentationDot = n.child("AugmentationDot").attribute("count").value();
    const pugi::xml_node primary = n.child("PrimaryTuplet");
    r.PrimaryNum = primary.attribute("num").value();
    r.PrimaryDen = primary.attribute("den").value();
    const pugi::xml_node secondary = n.child("SecondaryTuplet");
    r.SecondaryNum = secondary.attribute("num").value();
    r.SecondaryDen = secondary.attribute("den").value();
    return r;
}

// Elements, attributes and other markup the parser would make nodes of: at most one per '<'
// and one per '='.
std::size_t markupCount(std::string_view text)
{
    // The count is an upper bound taken before parsing, so an oversized document is refused
    // without building its tree. Example: `<a b="1"/>` has one '<' and one '=', a count of 2.
    std::size_t n = 0;
    for (char c : text)
        n += (c == '<') + (c == '=');
    return n;
}

// An element's text is all of its text and CDATA children together: some writers split a value
// into several CDATA sections. Joining them once here lets every reader take the first child.
void joinTextChildren(pugi::xml_node root)
{
    // An explicit stack keeps deep nesting from exhausting the call stack.
    std::vector<pugi::xml_node> stack{root};
    std::string joined;
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        pugi::xml_node first;
        bool several = false;
        for (pugi::xml_node c : node.children()) {
            const auto type = c.type();
            if (type == pugi::node_element) {
                stack.push_back(c);
            } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                if (!first)
                    first = c;
                else
                    several = true;
            }
        }
        // A lone text child already holds the whole value and is left untouched.
        if (!several)
            continue;
        joined.clear();
        // The next sibling is taken before the current piece may be removed; element children
        // between the pieces stay where they are.
        for (pugi::xml_node c = first; c;) {
            const pugi::xml_node next = c.next_sibling();
            const auto type = c.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                joined += c.value();
                if (c != first)
                    node.remove_child(c);
            }
            c = next;
        }
        // The first child receives the joined value last. Example: CDATA sections "12" and "34"
        // become the single child "1234".
        first.set_value(joined.c_str(), joined.size());
    }
}

} // namespace

core::Result<std::unique_ptr<GpifDocument>> decodeGpif(std::string text, std::size_t maxNodes)
{
    // The check runs before the text moves into the document, so a refusal costs no parse.
    if (markupCount(text) > maxNodes)
        return core::Error("score too large: more than " + std::to_string(maxNodes) +
                           " XML elements and attributes");
    auto doc = std::make_unique<GpifDocument>();
    doc->Text = std::move(text);
    const pugi::xml_parse_result parsed =
        doc->Xml.load_buffer_inplace(doc->Text.data(), doc->Text.size(), pugi::parse_default);
    if (!parsed)
        return core::Error(std::string(parsed.description()) + " at offset " +
                           std::to_string(parsed.offset));
    const pugi::xml_node root = doc->Xml.document_element();
    if (!root)
        return core::Error("no document element");
    // Joining comes before any record reads text, so every view taken below sees the full value.
    joinTextChildren(root);

    const pugi::xml_node score = root.child("Score");
    doc->Score = {childText(score, "Title"), childText(score, "SubTitle"),
                  childText(score, "Artist"), childText(score, "Album")};

    forEachChild(root, "MasterBars", "MasterBar",
                 [&](pugi::xml_node n) { doc->MasterBars.push_back(decodeMasterBar(n)); });
    forEachChild(root, "Tracks", "Track", [&](pugi::xml_node n) {
        doc->Tracks.push_back({childText(n, "Name"), n});
    });
    forEachChild(root, "Bars", "Bar", [&](pugi::xml_node n) {
        doc->Bars.push_back({n.attribute("id").value(), childText(n, "Voices")});
    });
    forEachChild(root, "Voices", "Voice", [&](pugi::xml_node n) {
        doc->Voices.push_back({n.attribute("id").value(), childText(n, "Beats")});
    });
    forEachChild(root, "Beats", "Beat", [&](pugi::xml_node n) { doc->Beats.push_back(n); });
    forEachChild(root, "Notes", "Note", [&](pugi::xml_node n) { doc->Notes.push_back(n); });
    forEachChild(root, "Rhythms", "Rhythm",
                 [&](pugi::xml_node n) { doc->Rhythms.push_back(decodeRhythm(n)); });
    // Automations sit under MasterTrack rather than at the root, so they need their own loop.
    for (pugi::xml_node n : root.child("MasterTrack").child("Automations").children("Automation"))
        doc->Automation.push_back({childText(n, "Type"), childText(n, "Value"),
                                   childText(n, "Text"), childText(n, "Bar"),
                                   childText(n, "Position")});
    return doc;
}

} // namespace corvanta::song::gpif
