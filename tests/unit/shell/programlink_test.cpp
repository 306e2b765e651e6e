// The program a linked game stands for: executables as they are, desktop entries by their Exec
// line, and refusals that say why.

#include "shell/programlink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../../support/qtapp.h"
#include "common/savefile.h"

using namespace rv57;

TEST(ProgramLink, TheExecLineOfTheDesktopEntryGroupNamesTheProgram) {
    struct Case {
        const char* entry;
        const char* program;  // empty: refused
    };
    // The rows cover the parsing rules: field codes such as %U are dropped, quotes and escaped
    // quotes are resolved, and env with its assignments is skipped. Only the Exec key of the
    // [Desktop Entry] group counts, so neither an action's Exec nor a longer key such as
    // Executable is taken, while blanks around the equals sign are allowed. An absolute path is
    // accepted without a look at the disk, but a bare name has to be found on PATH, which is why
    // the last row is refused.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/opt/game/run %U\n", "/opt/game/run"},
        {"[Desktop Entry]\nExec=\"/opt/my game/run\" -x\n", "/opt/my game/run"},
        {"[Desktop Entry]\nExec=\"/opt/a\\\"b\"\n", "/opt/a\"b"},
        {"[Desktop Entry]\nExec=env A=1 B=2 /opt/game/run\n", "/opt/game/run"},
        {"[Desktop Action play]\nExec=/bin/other\n[Desktop Entry]\nExec=/opt/x\n", "/opt/x"},
        {"[Desktop Entry]\nExecutable=/opt/x\nExec = /opt/y\n", "/opt/y"},
        {"[Desktop Entry]\nName=No program\n", ""},
        {"[Desktop Entry]\nExec=\"/opt/unterminated\n", ""},
        {"[Desktop Entry]\nExec=%U\n", ""},
        {"Exec=/outside/any/group\n", ""},
        {"[Desktop Entry]\nExec=no-such-program-on-any-path-here\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Result<QString> link = ProgramOfDesktopEntry(QByteArray(c.entry));
        // ValueOr turns a refusal into an empty string, so one comparison serves both kinds of
        // row. The next check then rules out a success that carries an empty program.
        EXPECT_EQ(link.ValueOr({}), QString::fromUtf8(c.program));
        EXPECT_EQ(link.IsOk(), !link.ValueOr({}).isEmpty());
        if (link.IsError()) {
            EXPECT_FALSE(link.Err().Reason().empty());
        }
    }
}

TEST(ProgramLink, TheDesktopEntrysCommandWithItsArgumentsAndFolder) {
    struct Case {
        const char* entry;
        const char* program;  // empty: refused
        QStringList arguments;
    };
    // Field codes are handled inside words too: c%%d becomes c%d, x%fy becomes xy, and a word that
    // is only %F vanishes instead of leaving an empty argument. A lone percent sign at the end, as
    // in 100%, is kept.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/opt/game/run --full %U\nPath=/opt/game\n",
         "/opt/game/run",
         {"--full"}},
        {"[Desktop Entry]\nExec=\"/opt/my game/run\" \"a b\" c%%d x%fy %F\n",
         "/opt/my game/run",
         {"a b", "c%d", "xy"}},
        {"[Desktop Entry]\nExec=/opt/run \"say \\\"hi\\\"\" 100%\n",
         "/opt/run",
         {"say \"hi\"", "100%"}},
        {"[Desktop Entry]\nExec=/opt/run \"open\n", "", {}},
        {"[Desktop Entry]\nExec=%U %f\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // A refusal becomes a default DesktopCommand, whose empty program and argument list are
        // what the refused rows expect.
        const DesktopCommand command =
            CommandOfDesktopEntry(QByteArray(c.entry)).ValueOr(DesktopCommand{});
        EXPECT_EQ(command.program, QString::fromUtf8(c.program));
        EXPECT_EQ(command.arguments, c.arguments);
    }
    EXPECT_EQ(CommandOfDesktopEntry("[Desktop Entry]\nExec=/opt/game/run\nPath=/opt/game\n")
                  .ValueOr(DesktopCommand{})
                  .folder,
              QStringLiteral("/opt/game"));
    // A bare name is looked up on PATH.
    const DesktopCommand sh =
        CommandOfDesktopEntry("[Desktop Entry]\nExec=sh -c \"exit 0\"\n").ValueOr(DesktopCommand{});
    // Compared with Qt's own lookup because the place of sh differs between systems. Reading the
    // command accepts a shell; it is ResolveProgramLink that refuses one as a link.
    EXPECT_EQ(sh.program, QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_EQ(sh.arguments, (QStringList{"-c", "exit 0"}));
}

TEST(ProgramLink, OnlyAnExistingProgramIsTaken) {
    // Must come before applicationFilePath, which needs an application object to return a path.
    // The test binary then serves as a program sure to exist and be executable.
    test::EnsureCoreApp();
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    ASSERT_FALSE(self.isEmpty());
    EXPECT_EQ(ResolveProgramLink(self).ValueOr({}), self);

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteFileAtomic(text, QByteArray("text")).IsOk());
    EXPECT_TRUE(ResolveProgramLink(text).IsError());
    // A folder usually carries execute permission as well, so that bit alone must not make a path
    // count as a program.
    EXPECT_TRUE(ResolveProgramLink(dir.path()).IsError());
    const Result<QString> missing = ResolveProgramLink(dir.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(missing.IsError());
    EXPECT_NE(missing.Err().Reason().find("does not exist"), std::string::npos);

    const QString entry = dir.filePath(QStringLiteral("game.desktop"));
    // QString::arg fills only the numbered marker %1, so %f stays in the file as a field code that
    // the resolver has to drop.
    ASSERT_TRUE(
        WriteFileAtomic(entry, QStringLiteral("[Desktop Entry]\nExec=%1 %f\n").arg(self).toUtf8())
            .IsOk());
    EXPECT_EQ(ResolveProgramLink(entry).ValueOr({}), self);
    ASSERT_TRUE(
        WriteFileAtomic(entry, QByteArray("[Desktop Entry]\nExec=/nonexistent/x\n")).IsOk());
    // The entry exists and parses, yet its program does not exist. Unlike ProgramOfDesktopEntry,
    // this function checks the disk, and its reason must name the missing program so that the user
    // knows what to look for.
    const Result<QString> gone = ResolveProgramLink(entry);
    ASSERT_TRUE(gone.IsError());
    EXPECT_NE(gone.Err().Reason().find("/nonexistent/x"), std::string::npos);
}

// A running game's process names its own program: links that could only ever name a shell, a
// launcher or a script's interpreter are refused with the reason, directly or through an entry.
TEST(ProgramLink, ShellsLaunchersAndScriptsAreRefused) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("start-game"));
    ASSERT_TRUE(WriteFileAtomic(script, QByteArray("#!/bin/sh\nexec /opt/game/bin/game\n")).IsOk());
    // With the execute bit set, the file can't be refused merely for not being executable, so the
    // refusal has to come from its being a script.
    QFile(script).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    // A link of its own name to a shell: found through what it leads to.
    const QString disguised = dir.filePath(QStringLiteral("game"));
    ASSERT_TRUE(QFile::link(sh, disguised));

    struct Case {
        QString path;
        const char* reason;
    };
    const QString entry = dir.filePath(QStringLiteral("game.desktop"));
    const Case cases[] = {
        {script, "script"},
        {sh, "starts other programs"},
        {disguised, "starts other programs"},
        {entry, "starts other programs"},
    };
    // The table above holds only the path, so the content just has to be written before the loop.
    // The program of this entry is sh; the game named inside the -c text does not count.
    ASSERT_TRUE(WriteFileAtomic(
                    entry, QByteArray("[Desktop Entry]\nExec=sh -c \"cd /opt/game && ./game\"\n"))
                    .IsOk());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<QString> link = ResolveProgramLink(c.path);
        ASSERT_TRUE(link.IsError());
        // Matches a fragment of the reason, so a path refused on other grounds, such as a missing
        // file, fails the test.
        EXPECT_NE(link.Err().Reason().find(c.reason), std::string::npos) << link.Err().Reason();
    }
}

// Games that are not a native program: Windows programs picked on disk or typed, Steam and
// Flatpak links, and the desktop entries of their launchers; a link that would not fit a
// profile whole is refused rather than cut.
TEST(ProgramLink, GamesOfWineSteamAndFlatpakAreTakenAsTheirLinks) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("game.exe"));  // not executable: Wine runs it
    ASSERT_TRUE(WriteFileAtomic(exe, QByteArray("MZ")).IsOk());
    const QString entry = dir.filePath(QStringLiteral("game.desktop"));
    // 527 characters in all: 3 for the drive, 520 letters and 4 for the extension. Its form is
    // that of the accepted C:\Games\x.exe, so only the length can get it refused.
    const QString longPath = QStringLiteral("C:\\") + QString(520, QLatin1Char('a')) + ".exe";
    struct Case {
        QString text;  // typed, or the desktop entry's content when entry is set
        bool entry;
        QString link;  // empty: refused
    };
    // A Windows program given by its path on this system must exist, while a drive path such as
    // C:\Games\x.exe is taken as typed, since no prefix is known here to look it up in. For
    // flatpak run, the options are skipped and the first other word must be a valid application
    // id: --branch and --command are passed over to reach org.example.Game, and a line with
    // options alone is refused. Steam's rungameid address is turned into the same short form that
    // can be typed.
    const Case cases[] = {
        {exe, false, exe},
        {dir.filePath(QStringLiteral("gone.exe")), false, {}},
        {QStringLiteral("C:\\Games\\x.exe"), false, QStringLiteral("C:\\Games\\x.exe")},
        {QStringLiteral("steam:730"), false, QStringLiteral("steam:730")},
        {QStringLiteral("flatpak:org.example.Game"), false,
         QStringLiteral("flatpak:org.example.Game")},
        {longPath, false, {}},
        {QStringLiteral("[Desktop Entry]\nExec=/usr/bin/flatpak run --branch=stable "
                        "--command=game org.example.Game %U\n"),
         true, QStringLiteral("flatpak:org.example.Game")},
        {QStringLiteral("[Desktop Entry]\nExec=flatpak run --arch=x86_64\n"), true, {}},
        {QStringLiteral("[Desktop Entry]\nExec=flatpak run not-an-id\n"), true, {}},
        {QStringLiteral("[Desktop Entry]\nExec=steam steam://rungameid/570\n"), true,
         QStringLiteral("steam:570")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        if (c.entry) {
            // Every entry row overwrites the same file, and the resolver is given its path, not
            // the content.
            ASSERT_TRUE(WriteFileAtomic(entry, c.text.toUtf8()).IsOk());
            text = entry;
        }
        const Result<QString> link = ResolveProgramLink(text);
        EXPECT_EQ(link.ValueOr({}), c.link);
        if (link.IsError()) {
            EXPECT_FALSE(link.Err().Reason().empty());
        }
    }
}
