#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvanta::core {

class Value;

// A payload map: string keys to values, kept sorted by key.
using EventMap = std::map<std::string, Value, std::less<>>;
// A list of payload maps (for example the points of a bend).
using EventList = std::vector<EventMap>;

// One dynamically typed payload value.
class Value
{
public:
    using Storage = std::variant<std::int64_t, double, bool, std::string, EventMap, EventList>;

    Value() : v_(std::int64_t{0}) {}
    Value(std::int64_t i) : v_(i) {}
    Value(int i) : v_(std::int64_t{i}) {}
    Value(double d) : v_(d) {}
    Value(bool b) : v_(b) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(EventMap m) : v_(std::move(m)) {}
    Value(EventList l) : v_(std::move(l)) {}

    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isFloat() const { return std::holds_alternative<double>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isMap() const { return std::holds_alternative<EventMap>(v_); }
    bool isList() const { return std::holds_alternative<EventList>(v_); }

    std::int64_t asInt() const { return std::get<std::int64_t>(v_); }
    double asFloat() const { return std::get<double>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    const EventMap& asMap() const { return std::get<EventMap>(v_); }
    const EventList& asList() const { return std::get<EventList>(v_); }

    const Storage& storage() const { return v_; }

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    Storage v_;
};

// An event's payload. Null means "no payload", which is not the same as an empty map. Every
// handler of one emit sees the same map object.
using EventData = std::shared_ptr<const EventMap>;

inline EventData makeEventData(EventMap m)
{
    return std::make_shared<const EventMap>(std::move(m));
}

// Looks up `key` in `m`; null when absent.
inline const Value* find(const EventMap& m, std::string_view key)
{
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

} // namespace corvanta::core
