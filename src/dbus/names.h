#pragma once
// The program's D-Bus face as both ends spell it: the bus name, the object paths, the
// interfaces and the error names. data/dbus/ holds the interfaces' introspection XML.

#include <QString>

#include "common/result.h"

namespace rv57::remote {

inline constexpr char kServiceName[] = "com.example.RV57";
inline constexpr char kManagerPath[] = "/com/example/RV57";
inline constexpr char kManagerInterface[] = "com.example.RV57.Manager1";
inline constexpr char kDeviceInterface[] = "com.example.RV57.Device1";
// Devices are /com/example/RV57/device/N, N the keyboard's place in the program's device table.
inline constexpr char kDevicePathPrefix[] = "/com/example/RV57/device/";

inline constexpr char kErrorBusy[] = "com.example.RV57.Error.Busy";
inline constexpr char kErrorInvalid[] = "com.example.RV57.Error.Invalid";
inline constexpr char kErrorNotFound[] = "com.example.RV57.Error.NotFound";
inline constexpr char kErrorAccessDenied[] = "com.example.RV57.Error.AccessDenied";
inline constexpr char kErrorFailed[] = "com.example.RV57.Error.Failed";

inline QString DevicePath(int index) {
    return QLatin1String(kDevicePathPrefix) + QString::number(index);
}

// The D-Bus error name a failure travels under, and the kind a client makes of it again.
inline const char* ErrorNameOf(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Busy:
            return kErrorBusy;
        case ErrorKind::Invalid:
            return kErrorInvalid;
        case ErrorKind::NotFound:
            return kErrorNotFound;
        case ErrorKind::Permission:
            return kErrorAccessDenied;
        default:
            return kErrorFailed;
    }
}

inline ErrorKind ErrorKindOf(const QString& name) {
    if (name == QLatin1String(kErrorBusy)) return ErrorKind::Busy;
    if (name == QLatin1String(kErrorInvalid)) return ErrorKind::Invalid;
    if (name == QLatin1String(kErrorNotFound)) return ErrorKind::NotFound;
    if (name == QLatin1String(kErrorAccessDenied)) return ErrorKind::Permission;
    return ErrorKind::Failed;
}

}  // namespace rv57::remote
