#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace corvanta::core {

// An error value: a short context, a colon and the cause ("load song.gp: no such file").
class Error
{
public:
    Error() = default;
    explicit Error(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    bool operator==(const Error&) const = default;

private:
    std::string text_;
};

// Wraps `cause` under `context`: "context: cause".
inline Error wrap(std::string_view context, const Error& cause)
{
    std::string t(context);
    t += ": ";
    t += cause.text();
    return Error(std::move(t));
}

// Either a value or an error. Operations that can fail return one of these; nothing is thrown
// across module boundaries.
template <typename T> class Result
{
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const&
    {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    const Error& error() const
    {
        assert(!ok());
        return std::get<1>(v_);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> v_;
};

// Success or an error, for operations without a result value.
class Status
{
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}

    static Status Ok() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

} // namespace corvanta::core
