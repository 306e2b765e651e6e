#pragma once
// The outcome of an operation that can fail for more than one reason: a code that callers can
// act on and a message that says what happened in words a user can be shown.

#include <QString>
#include <utility>

namespace rv57 {

enum class StatusCode {
    Ok,
    NotOpen,      // no device is claimed and open
    Refused,      // the request itself was refused; nothing reached the device
    Unplugged,    // the device left, or was reconnected, before or during the transfer
    WriteFailed,  // an output or feature report did not reach the device whole
    ReadFailed,   // a feature report could not be read, or came back with another id
    Timeout,      // the device did not answer in time
    Ending,       // the application is closing
};

class Status {
public:
    Status() = default;
    Status(StatusCode code, QString message) : code_(code), message_(std::move(message)) {}

    static Status Success() { return {}; }

    StatusCode Code() const { return code_; }
    const QString& Message() const { return message_; }
    bool IsOk() const { return code_ == StatusCode::Ok; }

    // Implicit on purpose: code written when transfers answered true or false keeps working.
    operator bool() const { return IsOk(); }  // NOLINT(google-explicit-constructor)

private:
    StatusCode code_ = StatusCode::Ok;
    QString message_;
};

// A short fixed name of a code ("ok", "timeout", ...), for logs and scripts.
constexpr const char* StatusCodeName(StatusCode code) {
    switch (code) {
        case StatusCode::Ok:
            return "ok";
        case StatusCode::NotOpen:
            return "not-open";
        case StatusCode::Refused:
            return "refused";
        case StatusCode::Unplugged:
            return "unplugged";
        case StatusCode::WriteFailed:
            return "write-failed";
        case StatusCode::ReadFailed:
            return "read-failed";
        case StatusCode::Timeout:
            return "timeout";
        case StatusCode::Ending:
            return "ending";
    }
    return "unknown";
}

}  // namespace rv57
