#pragma once
// rv57ctl's end of the service: finds the running program on the session bus and asks it
// for the same operations it would otherwise run itself. Failures come back as the
// program's reasons.

#include <QDBusMessage>
#include <QList>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "dbus/keyboardlisting.h"
#include "dbus/keyboardops.h"
#include "dbus/keyfunctionops.h"

namespace rv57::remote {

// A call to the running program and its reply; the error carries the program's reason.
Result<QDBusMessage> CallMethod(const QString& path, const char* interface, const char* method,
                                const QList<QVariant>& args = {});
// A call to the object of the keyboard --device chose (UseDevice below).
Result<QDBusMessage> CallChosenDevice(const char* method, const QList<QVariant>& args = {});

// There is a session bus to connect to (its address is given, or the user's runtime folder
// has one): without one nothing is tried, and no bus is started on demand.
bool SessionBusAvailable();

// The program owns its name on the session bus.
bool ServiceRunning();

// Lets Qt's bus thread finish the last reply, then closes rv57ctl's connection, while the
// application object still exists: ended under that thread, rv57ctl could print Qt's warnings
// on standard error (or crash) as the exit handlers take down the types the thread still uses.
void LeaveSessionBus();

// The keyboard the calls below go to: /com/example/RV57/device/N (0 unless chosen).
void UseDevice(int index);
// Why a keyboard chosen by number is not there, as both ways say it.
std::string NoSuchKeyboard(int index);

// On the chosen keyboard.
Result<std::vector<ProfileEntry>> CallListProfiles();
Result<void> CallActivateProfile(int index);
Result<void> CallSetLightEffect(const EffectChange& change);
Result<void> CallAssignKey(int key, const QString& function);
Result<void> CallAssignKeyFunction(int key, const KeyFunctionRequest& request);
Result<KeyboardBlocks> CallReadKeyboard();
Result<SyncOutcome> CallSyncKeyboard();
// Every keyboard the program holds, in its order (not only the chosen one).
Result<std::vector<KeyboardListing>> CallListKeyboards();
Result<void> CallApplyProfile(const QByteArray& bytes, int profile, const QString& name,
                              bool trustKeys);
// A flash as the program ran it: the line it printed before the download, the download's state
// texts by id, and why it failed (no reason: the last state text says).
struct FlashOutcome {
    QString line;
    std::vector<int> states;
    std::optional<Error> failure;
};
// An empty file: the built-in image. A refused image is the error.
Result<FlashOutcome> CallFlashFirmware(const QString& file, bool force);
// Any other method of the device interface that gives nothing back.
Result<void> CallDevice(const char* method, const QList<QVariant>& args);

}  // namespace rv57::remote
