#pragma once

#include "core/event_data.h"

#include <lua.hpp>

#include <string>

namespace corvanta::plugin {

// Pushes a new table built from `payload`: every key becomes a string field holding the value
// converted by anyToLValue. A null payload gives an empty table. Each call builds fresh tables,
// so handlers never share or keep one another's tables. Raises a Lua error when memory runs
// out, so call it in protected mode.
void anyMapToTable(lua_State* L, const core::EventMap* payload);

// Pushes one payload value: strings, booleans and numbers as themselves, maps as nested tables,
// and anything else (lists) as a string holding the value's default text form.
void anyToLValue(lua_State* L, const core::Value& value);

// The default text form of a value: lists as "[a b]", maps as "map[k:v k:v]" sorted by key,
// integers in decimal, booleans as true or false, strings as they are.
std::string defaultText(const core::Value& value);

} // namespace corvanta::plugin
