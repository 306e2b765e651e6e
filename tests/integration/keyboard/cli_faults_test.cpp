// rv57ctl cut short at every transfer, and on a full disk: what stays behind is the old state or
// the new one, never a mix, and the exit code and the message say what happened.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "../../support/ctlprocess.h"
#include "../../support/qtapp.h"
#include "common/savefile.h"
#include "keyboard/pendingmark.h"
#include "keyboard/profile.h"
#include "keyfunc/keyfunctions.h"

using namespace rv57;

namespace {

using test::CtlResult;
using Snapshot = QMap<QString, QByteArray>;

CtlResult Ctl(const QString& folder, QStringList args) {
    return test::RunCtl(std::move(args), folder, 60000);
}

QByteArray FileBytes(const ProfileRecord& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

QString Hex(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toHex());
}

// Every file of the folder and of its config folder, hidden ones too.
Snapshot Files(const QString& folder) {
    Snapshot s;
    for (const QString& sub : {QString(), QStringLiteral("config/")}) {
        const QDir dir(folder + "/" + sub);
        for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            s.insert(sub + n, ReadWholeFile(dir.filePath(n)).value_or(QByteArray("(unreadable)")));
    }
    return s;
}

void Restore(const Snapshot& s, const QString& folder) {
    ASSERT_TRUE(QDir(folder).mkpath("config"));
    for (auto it = s.begin(); it != s.end(); ++it)
        ASSERT_TRUE(WriteFileAtomic(folder + "/" + it.key(), it.value()).IsOk());
}

// The profile to apply: every block differs from the defaults.
ProfileRecord Applied() {
    ProfileRecord p = ProfileRecord::Default(1);
    SettingsBlock s = p.SettingsCopy();
    s.Set<SettingsBlock::Brightness>(2);
    s.Set<SettingsBlock::Effect>(3);
    p.StoreSettings(s);
    p.Span<ProfileRecord::Lighting>()[0] = 4;
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k)
        std::ranges::copy(MenuTemplate(MenuItemId::Mute), p.KeyActionPart(k).begin());
    p.UpdateChecksums();
    return p;
}

// What `read` prints for the blocks of `p`.
QStringList BlockLines(const ProfileRecord& p) {
    QStringList lines{QStringLiteral("settings ") + Hex(p.Span<ProfileRecord::Settings>()),
                      QStringLiteral("lighting ") + Hex(p.Span<ProfileRecord::Lighting>())};
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k)
        lines << QStringLiteral("key%1 ").arg(k) + Hex(p.DeviceKey(k));
    lines << QStringLiteral("checksums ok");
    return lines;
}

// The active profile as its file has it (the first one while no choice was saved).
std::optional<ProfileRecord> ActiveProfileFile(const QString& folder) {
    const QByteArray ini = ReadWholeFile(folder + "/config/config_RV57.ini").value_or("");
    const qsizetype at = ini.indexOf("ActiveProfile=");
    const int index = at < 0 ? 0 : ini.at(at + 14) - '0';
    auto file = ReadProfileFile(folder + "/config/" + ProfileFileName(index));
    if (file.IsError()) return std::nullopt;
    return file.Value();
}

class CliFaults : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        // A keyboard in step with five default profiles, the first one active.
        const CtlResult sync = Ctl(root.path(), {"sync"});
        ASSERT_EQ(sync.code, 0) << sync.err.toStdString();
        start = Files(root.path());
        ASSERT_TRUE(start.contains("config/Default2.RV57"));
        old = start.value("config/Default2.RV57");
        applied = Applied();
        ASSERT_NE(FileBytes(applied), old);
        profileFile = root.filePath("p.RV57");
        ASSERT_TRUE(WriteFileAtomic(profileFile, applied.span()).IsOk());
        start.remove("p.RV57");
    }

    // A fresh copy of the starting state in a folder of its own.
    QString Fresh() {
        runs.push_back(std::make_unique<QTemporaryDir>());
        const QString folder = runs.back()->path();
        Restore(start, folder);
        return folder;
    }

    // After `apply` was cut short in `folder`: the profile file is old or new, whole, and a
    // following sync brings the keyboard in line with the active profile's file.
    void CheckAfterCut(const QString& folder, const CtlResult& apply, bool& reachedNew) {
        const Snapshot after = Files(folder);
        const QByteArray profile = after.value("config/Default2.RV57");
        EXPECT_TRUE(profile == old || profile == FileBytes(applied)) << "a mix in Default2.RV57";
        // Once a run got far enough to save the profile, every later cut keeps it.
        if (reachedNew) {
            EXPECT_EQ(profile, FileBytes(applied));
        }
        // The keyboard was written to: the profile had been saved before.
        if (after.value("kbd.state") != start.value("kbd.state")) {
            EXPECT_EQ(profile, FileBytes(applied));
        }
        reachedNew = reachedNew || profile == FileBytes(applied);
        if (apply.code == 0) {
            // Success is only claimed when the keyboard holds the profile.
            EXPECT_EQ(profile, FileBytes(applied));
            const CtlResult read = Ctl(folder, {"read"});
            EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts), BlockLines(applied));
        } else {
            EXPECT_FALSE(apply.err.isEmpty());
        }

        const CtlResult sync = Ctl(folder, {"sync"});
        EXPECT_EQ(sync.code, 0) << sync.err.toStdString();
        const auto active = ActiveProfileFile(folder);
        ASSERT_TRUE(active.has_value());
        const CtlResult read = Ctl(folder, {"read"});
        EXPECT_EQ(read.code, 0) << read.err.toStdString();
        EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts), BlockLines(*active));
        // The profile survived the sync; nothing is left of interrupted saves or writes.
        EXPECT_EQ(ReadWholeFile(folder + "/config/Default2.RV57").value_or(""), profile);
        for (const QString& name : Files(folder).keys())
            EXPECT_FALSE(name.contains(".saving-") || name.endsWith(PendingWriteMark::kFileName))
                << name.toStdString();
    }

    QTemporaryDir root;
    Snapshot start;
    QByteArray old;
    ProfileRecord applied;
    QString profileFile;
    std::vector<std::unique_ptr<QTemporaryDir>> runs;
};

}  // namespace

TEST_F(CliFaults, ApplyUnpluggedAtEveryTransferLeavesTheOldProfileOrTheNewOneWhole) {
    bool reachedNew = false;
    int last = 0;
    for (int n = 1; n < 500; ++n) {
        SCOPED_TRACE(n);
        const QString folder = Fresh();
        const CtlResult apply =
            Ctl(folder, {"--emulator-fault", QStringLiteral("unplug-at=%1").arg(n), "apply",
                         profileFile, "--profile", "1"});
        if (apply.code == 0) {
            // The keyboard stayed to the end: n is past the run's last transfer.
            last = n - 1;
            CheckAfterCut(folder, apply, reachedNew);
            break;
        }
        EXPECT_EQ(apply.code, 1);
        CheckAfterCut(folder, apply, reachedNew);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(last, 20);
    EXPECT_TRUE(reachedNew);

    // A transfer that fails while the keyboard stays: the same holds, and the next connection
    // repairs what the failed write left.
    reachedNew = false;
    for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE(n);
        const QString folder = Fresh();
        const CtlResult apply =
            Ctl(folder, {"--emulator-fault", QStringLiteral("fail-at=%1").arg(n), "apply",
                         profileFile, "--profile", "1"});
        EXPECT_TRUE(apply.code == 0 || apply.code == 1) << apply.code;
        CheckAfterCut(folder, apply, reachedNew);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(reachedNew);
}

// The configuration folder on a file system with no space left, mounted in a user and mount
// namespace of the test's own so that no privilege is needed.
TEST_F(CliFaults, ApplyOnAFullDiskSaysWhichFileAndChangesNoFile) {
    if (QProcess::execute("unshare", {"--user", "--map-root-user", "--mount", "true"}) != 0)
        GTEST_SKIP() << "unshare --user --map-root-user --mount is not allowed here";
    const QString folder = Fresh();
    const QString out = folder + "/out";
    ASSERT_TRUE(QDir().mkpath(out + "/after"));
    const QString config = folder + "/config";
    const QString script = QStringLiteral(
        "set -e; mkdir -p \"$OUT/before\"; cp -a \"$CONFIG\"/. \"$OUT/before\"/; "
        "mount -t tmpfs -o size=128k tmpfs \"$CONFIG\"; cp -a \"$OUT/before\"/. "
        "\"$CONFIG\"/; dd if=/dev/zero of=\"$CONFIG/.filler\" bs=4096 2>/dev/null || true; "
        "set +e; \"$CTL\" --emulate --emulator-state \"$STATE\" --config \"$CONFIG\" apply "
        "\"$PROFILE\" --profile 1 2>\"$OUT/err\"; echo $? >\"$OUT/rc\"; rm \"$CONFIG/.filler\"; "
        "cp -a \"$CONFIG\"/. \"$OUT/after\"/");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OUT", out);
    env.insert("CONFIG", config);
    env.insert("STATE", folder + "/kbd.state");
    env.insert("PROFILE", profileFile);
    env.insert("CTL", QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"));
    p.setProcessEnvironment(env);
    p.start("unshare", {"--user", "--map-root-user", "--mount", "sh", "-c", script});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << p.readAllStandardError().toStdString();

    EXPECT_EQ(ReadWholeFile(out + "/rc").value_or("").trimmed(), "1");
    const QString err = QString::fromUtf8(ReadWholeFile(out + "/err").value_or(""));
    EXPECT_TRUE(err.contains("Default2.RV57") && err.contains("no space left"))
        << err.toStdString();
    // Every file as it was, and nothing else there.
    Snapshot before, after;
    for (const QString& n : QDir(out + "/before").entryList(QDir::Files | QDir::Hidden))
        before.insert(n, ReadWholeFile(out + "/before/" + n).value_or(""));
    for (const QString& n : QDir(out + "/after").entryList(QDir::Files | QDir::Hidden))
        after.insert(n, ReadWholeFile(out + "/after/" + n).value_or(""));
    EXPECT_EQ(after, before);
    // The keyboard was not written either.
    EXPECT_EQ(Files(folder).value("kbd.state"), start.value("kbd.state"));
}

namespace {

// A profile file with one field out of range (the sums made to hold).
QByteArray OutOfRange(const std::function<void(ProfileRecord&)>& change) {
    ProfileRecord p = ProfileRecord::Default(0);
    change(p);
    p.UpdateChecksums();
    return FileBytes(p);
}

}  // namespace

TEST_F(CliFaults, ProfilesWithAFieldOutOfRangeAreRefusedNamingIt) {
    struct Case {
        const char* field;
        std::function<void(ProfileRecord&)> change;
    };
    const Case cases[] = {
        {"game mode",
         [](ProfileRecord& p) {
             auto s = p.Span<ProfileRecord::Settings>();
             std::fill(s.begin(), s.end() - 2, 0xFF);
         }},
        {"key 1 code count",
         [](ProfileRecord& p) { p.KeyActionPart(0)[ActionLayout::EventCount::offset] = 255; }},
        {"key 2 action type", [](ProfileRecord& p) { p.KeyActionPart(1)[0] = 0x41; }},
        {"user matrix 2 cell 3",
         [](ProfileRecord& p) { p.Span<ProfileRecord::Lighting>()[kMatrixSize + 3] = 9; }},
        {"repeat delay", [](ProfileRecord& p) { p.Set<ProfileRecord::RepeatDelay>(0x7FFFFFFF); }},
        {"repeat speed", [](ProfileRecord& p) { p.Set<ProfileRecord::RepeatSpeed>(-5); }},
        {"key 3 text has no end",
         [](ProfileRecord& p) {
             auto t = p.SendString(2);
             std::fill(t.begin(), t.end(), 'a');
         }},
    };
    const QString file = root.filePath("bad.RV57");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(WriteFileAtomic(file, OutOfRange(c.change)).IsOk());
        for (const char* sub : {"check", "show"}) {
            const CtlResult r = test::RunCtl({"profile", sub, file}, QString(), 60000);
            EXPECT_EQ(r.code, 1) << sub;
            EXPECT_TRUE(r.err.contains(c.field)) << r.err.toStdString();
        }
        const QString folder = Fresh();
        const CtlResult apply = Ctl(folder, {"apply", file, "--profile", "1"});
        EXPECT_EQ(apply.code, 1);
        EXPECT_TRUE(apply.err.contains(c.field)) << apply.err.toStdString();
        // Nothing reached the keyboard or the files.
        EXPECT_EQ(Files(folder), start);
    }
}

TEST_F(CliFaults, AFifoOrAFolderGivenAsAFileIsRefusedAtOnce) {
    const QString fifo = root.filePath("fifo.RV57");
    ASSERT_EQ(QProcess::execute("mkfifo", {fifo}), 0);
    for (const QStringList& args :
         {QStringList{"profile", "check", fifo}, QStringList{"profile", "show", root.path()},
          QStringList{"macro", "check", fifo}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CtlResult r = test::RunCtl(args, QString(), 20000);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("not a")) << r.err.toStdString();
    }
    const CtlResult apply = Ctl(Fresh(), {"apply", fifo});
    EXPECT_EQ(apply.code, 1);
    EXPECT_TRUE(apply.err.contains("not a regular file")) << apply.err.toStdString();
}

TEST_F(CliFaults, ADamagedProfileFileIsKeptAsideAndTheUserIsToldOnce) {
    const QString folder = Fresh();
    QByteArray damaged = old;
    damaged[40] = static_cast<char>(damaged[40] ^ 0x01);
    ASSERT_TRUE(WriteFileAtomic(folder + "/config/Default2.RV57", damaged).IsOk());
    // A save killed before its rename, by a process that has ended, and one of a live process.
    QProcess ended;
    ended.start("sleep", {"0.05"});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString stale =
        folder + QStringLiteral("/config/.Default3.RV57.saving-%1-0000abcd").arg(gone);
    const QString live =
        folder + QStringLiteral("/config/.Default4.RV57.saving-%1-0000abcd").arg(::getpid());
    ASSERT_TRUE(WriteFileAtomic(stale, QByteArray("part")).IsOk());
    ASSERT_TRUE(WriteFileAtomic(live, QByteArray("part")).IsOk());

    const CtlResult sync = Ctl(folder, {"sync"});
    EXPECT_EQ(sync.code, 0) << sync.err.toStdString();
    EXPECT_TRUE(sync.err.contains("Default2.RV57") && sync.err.contains("damaged"))
        << sync.err.toStdString();
    const QStringList kept =
        QDir(folder + "/config")
            .entryList({QStringLiteral("Default2.RV57.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadWholeFile(folder + "/config/" + kept.front()), damaged);
    EXPECT_EQ(ReadWholeFile(folder + "/config/Default2.RV57"),
              FileBytes(ProfileRecord::Default(1)));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));

    // Told once: the next run finds a good file.
    const CtlResult again = Ctl(folder, {"sync"});
    EXPECT_EQ(again.code, 0);
    EXPECT_FALSE(again.err.contains("damaged")) << again.err.toStdString();
}
