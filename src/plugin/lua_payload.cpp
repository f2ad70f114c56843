/*
 * Turns event payload values into Lua values and into a default text form. anyMapToTable and
 * anyToLValue call each other to build nested tables, one fresh table per map. Integers become Lua
 * numbers, and values with no direct Lua counterpart (lists of maps) become strings through
 * defaultText. defaultText walks a value with appendText, appendMap and appendFloat. Pushing can
 * raise Lua errors, so the table builders belong inside protected calls.
 */
#include "plugin/lua_payload.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace corvanta::plugin {

namespace {

// Shortest digits that read back as the same double, in %g style: the exponent form below
// 1e-4 and from 1e6 up (with at least two exponent digits), plain decimals in between.
void appendFloat(std::string& out, double d)
{
    // NaN and the infinities are caught first, because to_chars would write them as "nan" and
    // "inf".
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "+Inf" : "-Inf";
        return;
    }
    char buf[64];
    // Scientific format with no precision gives the shortest digits that round-trip; for example,
    // 1234.5 gives "1.2345e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    // For "1.2345e+03", atoi reads "+03" as 3.
    const int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
    bool neg = false;
    if (!mantissa.empty() && mantissa.front() == '-') {
        neg = true;
        mantissa.remove_prefix(1);
    }
    std::string digits;
    // The decimal point is dropped, so 1.2345 becomes the digit run "12345".
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    if (neg)
        out += '-';
    // Exponent form: 1e6 comes from to_chars as "1e+06" and stays "1e+06"; 1.5e-7 gives "1.5e-07".
    if (exp < -4 || exp >= 6) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exp < 0 ? "e-" : "e+";
        const int a = exp < 0 ? -exp : exp;
        // The exponent is padded to two digits, so 3 becomes "03".
        if (a < 10)
            out += '0';
        out += std::to_string(a);
        return;
    }
    // Exponents -1 to -4: 0.00025 is "2.5e-04", which gives "0." plus three zeros plus "25", that
    // is "0.00025".
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
        return;
    }
    // Exponents 0 to 5: 1234.5 has exp 3, so 4 integer digits and "1234.5"; 1200 has digits "12",
    // padded with two zeros to "1200".
    const auto intDigits = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
        return;
    }
    out += digits.substr(0, intDigits);
    out += '.';
    out += digits.substr(intDigits);
}

void appendText(std::string& out, const core::Value& value);

void appendMap(std::string& out, const core::EventMap& m)
{
    // EventMap is ordered by key bytes, which is the sorted order the text form wants.
    out += "map[";
    bool first = true;
    // Entries are joined by single spaces, with no separator before the first.
    for (const auto& [k, v] : m) {
        if (!first)
            out += ' ';
        first = false;
        out += k;
        out += ':';
        appendText(out, v);
    }
    out += ']';
}

void appendText(std::string& out, const core::Value& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Integers keep all their digits here; in anyToLValue they become doubles.
            if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                appendFloat(out, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += v;
            } else if constexpr (std::is_same_v<T, core::EventMap>) {
                appendMap(out, v);
            } else {
                out += '[';
                bool first = true;
                // Each element of a list is a map, so a list of two maps prints as "[map[...]
                // map[...]]".
                for (const core::EventMap& m : v) {
                    if (!first)
                        out += ' ';
                    first = false;
                    appendMap(out, m);
                }
                out += ']';
            }
        },
        value.storage());
}

} // namespace

std::string defaultText(const core::Value& value)
{
    std::string out;
    appendText(out, value);
    return out;
}

void anyMapToTable(lua_State* L, const core::EventMap* payload)
{
    // Two slots per level (the table and the value being stored); payloads nest a few levels.
    luaL_checkstack(L, 3, "event payload nested too deeply");
    if (payload == nullptr) {
        lua_newtable(L);
        return;
    }
    // The hash part is sized for the number of keys, so fields do not trigger rehashing. The array
    // part is left empty because all keys are strings.
    lua_createtable(L, 0, static_cast<int>(payload->size()));
    for (const auto& [key, value] : *payload) {
        lua_pushlstring(L, key.data(), key.size());
        anyToLValue(L, value);
        // After the key and value are pushed, the new table sits at -3. rawset stores the pair
        // without metamethods.
        lua_rawset(L, -3);
    }
}

void anyToLValue(lua_State* L, const core::Value& value)
{
    const auto& s = value.storage();
    if (const auto* i = std::get_if<std::int64_t>(&s)) {
        // int64 goes through lua_Number (a double), so integers above 2^53 in magnitude round to
        // the nearest double.
        lua_pushnumber(L, static_cast<lua_Number>(*i));
    } else if (const auto* d = std::get_if<double>(&s)) {
        lua_pushnumber(L, *d);
    } else if (const auto* b = std::get_if<bool>(&s)) {
        lua_pushboolean(L, *b ? 1 : 0);
    } else if (const auto* str = std::get_if<std::string>(&s)) {
        lua_pushlstring(L, str->data(), str->size());
    } else if (const auto* m = std::get_if<core::EventMap>(&s)) {
        anyMapToTable(L, m);
    } else {
        // Only the list form reaches this branch; Lua gets its text form as one string.
        const std::string text = defaultText(value);
        lua_pushlstring(L, text.data(), text.size());
    }
}

} // namespace corvanta::plugin
