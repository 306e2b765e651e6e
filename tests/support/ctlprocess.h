#pragma once
// Runs the built rv57ctl as a separate process, as a user or a script would.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace rv57::test {

struct CtlResult {
    int code = -1;
    QString out, err;
};

// `stateFolder` non-empty: the command talks to the emulated keyboard whose state and
// configuration live in that folder.
inline CtlResult RunCtl(QStringList args, const QString& stateFolder, int timeoutMs) {
    if (!stateFolder.isEmpty())
        args = QStringList{"--emulate", "--emulator-state", stateFolder + "/kbd.state", "--config",
                           stateFolder + "/config"} +
               args;
    QProcess p;
    p.setProgram(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"));
    p.setArguments(args);
    p.start();
    EXPECT_TRUE(p.waitForFinished(timeoutMs));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace rv57::test
