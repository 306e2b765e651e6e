#pragma once
// The one way failures travel where an operation has no result type of its own: an Error says
// what kind of failure it was (something a caller can act on) and why, in words a user can be
// shown; Result<T> holds either the value or the Error. Neither converts to bool, so a result
// that is ignored or tested carelessly shows in review. Qt-free, so that the protocol, the
// files and the tools use it alike; each front end turns reasons into its messages in one place.

#include <string>
#include <utility>
#include <variant>

namespace rv57 {

enum class ErrorKind {
    Failed,       // anything the kinds below do not name
    NotFound,     // a file, device or entry that is not there
    Invalid,      // input that is not what it claims to be (damaged, out of range, wrong type)
    TooLarge,     // input over its size limit
    NoSpace,      // the file system is full
    ReadOnly,     // the file system or folder cannot be written
    Permission,   // access was refused
    NotOpen,      // no device is claimed and open
    Refused,      // the request itself was refused; nothing reached the device
    Unplugged,    // the device left, or was reconnected, before or during the transfer
    WriteFailed,  // an output or feature report did not reach the device whole
    ReadFailed,   // a feature report could not be read, or came back wrong
    Timeout,      // the device did not answer in time
    Busy,         // another operation holds the device or the window
    Ending,       // the application is closing
};

// A short fixed name of a kind ("no-space", "timeout", ...), for logs, scripts and JSON.
constexpr const char* ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Failed:
            return "failed";
        case ErrorKind::NotFound:
            return "not-found";
        case ErrorKind::Invalid:
            return "invalid";
        case ErrorKind::TooLarge:
            return "too-large";
        case ErrorKind::NoSpace:
            return "no-space";
        case ErrorKind::ReadOnly:
            return "read-only";
        case ErrorKind::Permission:
            return "permission";
        case ErrorKind::NotOpen:
            return "not-open";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::Unplugged:
            return "unplugged";
        case ErrorKind::WriteFailed:
            return "write-failed";
        case ErrorKind::ReadFailed:
            return "read-failed";
        case ErrorKind::Timeout:
            return "timeout";
        case ErrorKind::Busy:
            return "busy";
        case ErrorKind::Ending:
            return "ending";
    }
    return "unknown";
}

class Error {
public:
    Error(ErrorKind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

    ErrorKind Kind() const { return kind_; }
    // UTF-8 text for the user: what failed and why ("Default2.RV57: no space left on device").
    const std::string& Reason() const { return reason_; }

    // The same error with what it happened to in front: "WHAT: reason".
    Error In(const std::string& what) const {
        Error e = *this;
        e.reason_ = reason_.empty() ? what : what + ": " + reason_;
        return e;
    }

    // A module's own finer case of the failure (0 when it names none), for the callers and
    // tests that tell its cases apart: the module's enum, stored as a number. The rest of the
    // program reads only the kind and the reason.
    int Code() const { return code_; }
    Error WithCode(int code) const {
        Error e = *this;
        e.code_ = code;
        return e;
    }

private:
    ErrorKind kind_;
    std::string reason_;
    int code_ = 0;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
    Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool IsOk() const { return v_.index() == 0; }
    bool IsError() const { return v_.index() == 1; }

    // Value() and Err() may only be asked of the side the result holds.
    const T& Value() const& { return std::get<0>(v_); }
    T& Value() & { return std::get<0>(v_); }
    T&& Value() && { return std::get<0>(std::move(v_)); }
    const Error& Err() const { return std::get<1>(v_); }

    T ValueOr(T fallback) const& { return IsOk() ? Value() : std::move(fallback); }
    T ValueOr(T fallback) && { return IsOk() ? std::move(*this).Value() : std::move(fallback); }

private:
    std::variant<T, Error> v_;
};

// Success or the reason of a failure, for operations that give nothing back.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

    bool IsOk() const { return !failed_; }
    bool IsError() const { return failed_; }
    const Error& Err() const { return error_; }

private:
    Error error_{ErrorKind::Failed, {}};
    bool failed_ = false;
};

inline Result<void> Success() {
    return {};
}

}  // namespace rv57
