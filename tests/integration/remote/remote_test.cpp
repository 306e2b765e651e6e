// The program as a user's session runs it (rv57 Emulate, offscreen, on a private session bus)
// and rv57ctl as a script runs it beside it: each command gives the same output, exit code,
// keyboard and files as rv57ctl on the keyboard itself; callers of another user are refused;
// what the bus introspects is the shipped interface XML.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include "../../support/qtapp.h"
#include "../../support/sessionbus.h"
#include "common/ini.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "device/classdevice.h"
#include "emulator/statefile.h"
#include "firmware/firmwareimage.h"
#include "firmware/hexfile.h"
#include "keyboard/profile.h"
#include "keyboard/protocol.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

using namespace rv57;

namespace {

// What one finished process left behind. The defaulted equality compares the exit code and both
// texts, so a test can hold a run through the service against a direct run in a single EXPECT_EQ.
struct CtlRun {
    // Stays -1 until a real result is stored. A lookup that finds no step returns such an empty
    // CtlRun, and -1 matches none of the codes 0, 1 and 2 that the scripts expect.
    int code = -1;
    QString out, err;
    bool operator==(const CtlRun&) const = default;
};

// gtest finds this by argument-dependent lookup when it prints a failed comparison. Without it a
// CtlRun would be shown as raw bytes, and the `<< run` in the checks would not compile.
std::ostream& operator<<(std::ostream& os, const CtlRun& r) {
    return os << "exit " << r.code << ", out \"" << r.out.toStdString() << "\", err \""
              << r.err.toStdString() << "\"";
}

// Each test gets a fresh fixture and so a fresh temporary folder. The program side uses
// prog/config and program.state, the direct side direct-config and direct.state, so neither run
// can pick up the other's results. A test that needs the program starts a SessionBus, stores its
// address in busAddress, calls StartProgram, and calls StopProgram before it reads files or state
// the program saves.
class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("prog");
        QDir(root.path()).mkpath("run");
        // The XDG convention wants a runtime folder that its owner alone may enter. mkpath leaves
        // the mode to the umask, so it is set here.
        QFile::setPermissions(root.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A real copy rather than a link: on Linux a running program's own path has its links
        // resolved, and the tests expect the profiles in prog/config, beside this copy, not in the
        // build folder. QFile::copy also carries over the permission to execute.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/rv57"), root.filePath("prog/rv57")));
        ASSERT_TRUE(
            QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins"), root.filePath("prog/skins")));
        // Ends in a slash, so file names are appended with a plain `+`. The path of direct-config
        // has none and gets it at each use.
        config = root.filePath("prog/config/");
    }
    // A failed ASSERT leaves the test before it reaches StopProgram. The kill then ends the
    // program before the folder with its executable and state is removed. It gives the program no
    // chance to save, which no longer matters at this point.
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // Starts from the environment of the test run and replaces what would lead out of the
    // temporary folder. Call it with true only after busAddress is set, as the address is copied
    // at the moment of the call.
    QProcessEnvironment Env(bool withBus) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RV57_TRACE_MESSAGES", "1");
        // The state file that the tests load after StopProgram to see what the emulated keyboard
        // held. Direct runs name a different file by option.
        env.insert("RV57_EMULATOR_STATE", root.filePath("program.state"));
        // Removed first so that a run without a bus does not reach the session bus of whoever runs
        // the tests. The usual fallback, a socket in the runtime folder, is out of the way too,
        // because XDG_RUNTIME_DIR now points to the private one.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (withBus) env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        return env;
    }

    // Returns once the program has printed the line "started", so commands sent afterwards find it
    // ready. The ASSERTs in here leave only this method; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void StartProgram() {
        program.setProcessEnvironment(Env(true));
        program.start(root.filePath("prog/rv57"), {"Emulate"});
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Output is gathered over several reads because the line may arrive in pieces, and split
        // into lines so that "started" inside a longer line does not count. The loop also ends
        // when the program exits, so an early death is reported at once with its error output
        // instead of after 30 seconds.
        while (!out.split('\n').contains("started") && t.elapsed() < 30000 &&
               program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput();
        }
        ASSERT_TRUE(out.split('\n').contains("started")) << program.readAllStandardError().data();
    }

    // Ends the program as a user would from outside; it saves the emulated keyboard.
    void StopProgram() {
        // A second process on the same bus asks the running one to end. Both waits are needed: the
        // first for the request to be delivered, the second for the program to have finished
        // writing its files, which the tests read next.
        QProcess destroy;
        destroy.setProcessEnvironment(Env(true));
        destroy.start(root.filePath("prog/rv57"), {"Destroy"});
        ASSERT_TRUE(destroy.waitForFinished(20000));
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitCode(), 0);
    }

    // Runs a program to its end and returns its two outputs separately. `prepare` is called after
    // the environment is set and before the start, since a child process modifier has no effect on
    // a process that is already running. A program that cannot start or takes over 60 seconds
    // fails the test, but the method still returns what it has, so a script goes on to its next
    // step.
    CtlRun Process(const QString& exe, const QStringList& args, const QProcessEnvironment& env,
                   const std::function<void(QProcess&)>& prepare = {}) const {
        QProcess p;
        p.setProcessEnvironment(env);
        if (prepare) prepare(p);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << exe.toStdString();
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // rv57ctl beside the running program (through its service).
    CtlRun Ctl(const QStringList& args) const {
        return Process(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"), args, Env(true));
    }
    // rv57ctl on an emulated keyboard of its own, with no bus and its own folders.
    CtlRun Direct(const QStringList& args) const {
        // The fixed options come first and the command after them. Each call is a new process, so
        // what one step leaves for the next passes through direct.state and direct-config alone;
        // deleting both gives a factory-fresh start.
        return Process(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"),
                       QStringList{"--emulate", "--emulator-state", root.filePath("direct.state"),
                                   "--config", root.filePath("direct-config")} +
                           args,
                       Env(false));
    }

    // Declared before `program`, so it is destroyed after it: the process is gone before its
    // folder is removed.
    QTemporaryDir root;
    QString config;
    QString busAddress;
    QProcess program;
};

// A file that cannot be loaded fails the test and yields a default state, so the checks that
// follow run on that instead of stopping the test program.
emu::EmulatorState LoadState(const QString& path) {
    auto state = emu::LoadEmulatorState(path);
    EXPECT_TRUE(state.IsOk()) << path.toStdString();
    return state.ValueOr(emu::EmulatorState{});
}

// Copies the raw settings bytes into a SettingsBlock so that fields can be read by name. It does
// not look at the checksum; a test that cares calls ChecksumOk itself.
SettingsBlock SettingsOf(const emu::EmulatorState& state) {
    SettingsBlock s;
    s.Assign(state.memory.settings.span());
    return s;
}

// A macro file with one macro, "Spam" (press and release A), in `folder`.
void WriteMacroFile(const QString& folder) {
    // Call this before StartProgram, and for both folders, so that the two sides begin with the
    // same store. The macro has three events, press, delay and release, and that count is checked
    // again in the profile at the end of the first test. The ASSERTs leave only this function, so
    // callers wrap it.
    QDir().mkpath(folder);
    MacroStore store(folder);
    store.LoadMacroStore(false);
    KeyRecord m;
    m.SetAction(GetMacroTemplate());
    m.SetEvents({KeyPressWord(0x04), DelayWord(20), KeyReleaseWord(0x04)});
    ASSERT_GE(store.AppendMacro(QStringLiteral("Spam"), m), 0);
    ASSERT_TRUE(store.SaveMacroStore().IsOk());
}

// `key` counts from 0: M1 is 0 and M3 is 2. A profile that cannot be read fails the test and gives
// a default-constructed record.
KeyRecord KeyOf(const QString& profileFile, std::size_t key) {
    const auto file = ReadProfileFile(profileFile);
    EXPECT_TRUE(file.IsOk()) << profileFile.toStdString();
    KeyRecord r;
    if (file.IsOk())
        r.Assign(std::span<const std::uint8_t>(file.Value().KeyAction(key), kKeyRecordSize));
    return r;
}

// Text after the end of the document is a parse error in Qt, so this also checks that nothing else
// was printed. On an error the object is empty and lookups in it give 0, false or an empty string,
// so the caller's checks fail without a crash.
QJsonObject ParseJson(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

}  // namespace

// A HEX file of an application image of `version` in `folder`, named with its true image sum
// unless `sum` says otherwise.
QString FirmwareFile(const QString& folder, std::uint16_t version, int sum = -1) {
    fw::FirmwareImage image;
    // The pattern depends on the version, so images of two versions differ in their bytes: for
    // version 7, address 0 holds 7 and address 1 holds 38. The loop includes 0xC000, the end
    // address given to the header.
    for (std::uint32_t a = 0; a <= 0xC000; ++a)
        image.Data()[a] = static_cast<std::uint8_t>(a * 31 + version);
    // Order matters: the fill would overwrite a header written into that range before it, and the
    // seal has to come last, over the finished bytes.
    EXPECT_TRUE(fw::WriteImageHeader(image.Data(), "Vamu-KB-QP4412C", version, 0xC000));
    image.Seal();
    // Four upper-case digits with leading zeros: version 7 becomes "0007".
    auto hex4 = [](int v) {
        return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
    };
    // The name carries the version and the sum. A negative `sum` selects the image's own; another
    // value puts a sum in the name that need not fit the content, which is how the first test
    // makes its damaged file (0x1234).
    const QString path = folder + QStringLiteral("/Vamu-KB-QP4412C-201231-1.00-%1-%2.hex")
                                      .arg(hex4(version), hex4(sum < 0 ? image.ImageSum() : sum));
    const std::string text =
        fw::WriteHexText(image.Data(), 0, fw::kImageSize - 1, {.recordSize = 32});
    EXPECT_TRUE(
        WriteFileAtomic(path, QByteArray(text.data(), static_cast<qsizetype>(text.size()))).IsOk());
    return path;
}

// The script runs beside the program first and its answers are kept; then the program is stopped,
// its files are checked, and the same script runs directly and must give the same answers. Steps
// build on the keyboard and files that earlier ones left, so their order is part of the test. Some
// checks find a step by its index, so a step added in the middle means adjusting those numbers.
TEST_F(RemoteTest, AScriptBesideTheProgramDoesWhatItDoesOnTheKeyboardItself) {
    test::SessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    busAddress = bus.Address();
    ASSERT_NO_FATAL_FAILURE(WriteMacroFile(config));
    ASSERT_NO_FATAL_FAILURE(WriteMacroFile(root.filePath("direct-config")));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Hides the fixture's process of the same name. Here it is the path of a file that exists, as
    // the launch step needs; the same text is expected later in the shown profile.
    const QString program = QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl");
    // The version must be above the emulated keyboard's 0.06, so that the flash is an update and
    // going back to the built-in image afterwards is refused without --force.
    const QString newer = FirmwareFile(root.path(), 0x0007);
    const QString damaged = FirmwareFile(root.path(), 0x0008, 0x1234);

    // Each step with its exit code: a refusal by the checks (1) and a usage error (2) too.
    const std::vector<std::pair<QStringList, int>> script{
        {{"--json", "profile", "list"}, 0},
        {{"profile", "activate", "2"}, 0},
        {{"profile", "list"}, 0},
        {{"light", "effect", "breathe", "--colour", "red", "--speed", "3", "--brightness", "4"}, 0},
        {{"light", "effect", "trial-of-light", "--colour", "red"}, 1},
        {{"light", "effect", "sparkle"}, 2},
        {{"profile", "activate", "5"}, 2},
        {{"key", "M2", "media", "play-pause"}, 0},
        {{"key", "M4", "button-off"}, 2},
        {{"key", "M1", "media", "louder"}, 2},
        {{"light", "side", "streamer", "--colour", "blue", "--speed", "2"}, 0},
        {{"light", "side", "all-light", "--colour", "multicolour"}, 1},
        {{"light", "side", "colourful-cycle", "--speed", "5"}, 2},
        {{"rollover", "full"}, 0},
        {{"game-mode", "on", "--no-alt-tab", "--swap-wasd"}, 0},
        {{"repeat", "--delay", "0.5", "--rate", "20"}, 0},
        {{"repeat", "--delay", "2"}, 2},
        {{"profile", "rename", "1", "Racing"}, 0},
        {{"profile", "rename", "1", "A name far too long for it"}, 1},
        {{"profile", "link", "1", "/usr/games/racer"}, 0},
        {{"profile", "link", "3", "--none"}, 0},
        {{"key", "M1", "combo", "Ctrl+Alt+Delete"}, 0},
        {{"key", "M1", "combo", "Ctrl+Hyper"}, 1},
        {{"key", "M1", "combo", "Ctrl+Alt+Delete", "F1"}, 2},
        {{"key", "M1", "text", "hello", "there"}, 0},
        {{"key", "M1", "text", QString(521, 'x')}, 1},
        {{"key", "M3", "repeat", "A", "--speed", "20", "--count", "3"}, 0},
        {{"key", "M3", "repeat", "A", "--speed", "0"}, 2},
        {{"key", "M3", "repeat", "Nokey"}, 1},
        {{"key", "M3", "launch", program}, 0},
        {{"key", "M3", "launch", "/nowhere/at/all"}, 1},
        {{"key", "M1", "macro", "Spam", "--loop", "3"}, 0},
        {{"key", "M1", "macro", "Nope"}, 1},
        {{"key", "M1", "macro", "Spam", "--loop", "2", "--until-press"}, 2},
        {{"--device", "1", "profile", "list"}, 1},
        {{"--device", "0", "read"}, 0},
        {{"--json", "read"}, 0},
        {{"--json", "profile", "export", "2", "EXPORT"}, 0},
        {{"apply", "EXPORT", "--profile", "4"}, 1},
        {{"apply", "EXPORT", "--profile", "4", "--trust-keys"}, 0},
        {{"profile", "activate", "2"}, 0},
        {{"sync"}, 0},
        {{"--json", "sync"}, 0},
        {{"devices"}, 0},
        {{"--json", "devices"}, 0},
        {{"devices", "all"}, 2},
        {{"firmware", "info"}, 0},
        {{"firmware", "flash"}, 0},
        {{"firmware", "flash", damaged}, 1},
        {{"firmware", "flash", newer}, 0},
        {{"firmware", "flash"}, 1},
        {{"firmware", "flash", "--force"}, 0},
        {{"--json", "profile", "list"}, 0},
    };
    // Each run exports to a file of its own.
    auto exportingTo = [](QStringList args, const QString& file) {
        // Replaces only an argument that is exactly EXPORT. The list is a copy, so the script
        // keeps its placeholder and stepOf can search for it.
        args.replaceInStrings(QRegularExpression("^EXPORT$"), file);
        return args;
    };
    std::vector<CtlRun> beside;
    for (const auto& [args, code] : script) {
        // The run is stored whether or not its code is right, so `beside` keeps one entry for each
        // step and the indices below stay valid.
        beside.push_back(Ctl(exportingTo(args, root.filePath("beside.RV57"))));
        EXPECT_EQ(beside.back().code, code)
            << args.join(' ').toStdString() << ": " << beside.back();
    }
    // The profile files and program.state are read from here on, so the program has to have ended
    // and saved them.
    ASSERT_NO_FATAL_FAILURE(StopProgram());

    // The first step lists the profiles before anything has changed, the last one after
    // everything: the active profile goes from 0 to 2.
    const QJsonObject before = ParseJson(beside.front().out);
    EXPECT_EQ(before["active"].toInt(), 0);
    ASSERT_EQ(before["profiles"].toArray().size(), kProfileCount);
    EXPECT_EQ(before["profiles"].toArray()[0].toObject()["name"].toString(), "PROFILE1");
    EXPECT_TRUE(before["profiles"].toArray()[0].toObject()["link"].isNull());
    const QJsonObject after = ParseJson(beside.back().out);
    EXPECT_EQ(after["active"].toInt(), 2);
    EXPECT_TRUE(after["profiles"].toArray()[2].toObject()["active"].toBool());
    EXPECT_TRUE(beside[2].out.contains("2  \"PROFILE3\"  not linked  active\n"));
    EXPECT_TRUE(beside[4].err.contains("trial-of-light has no colour"));
    // Finds the first step with exactly these arguments, the placeholder EXPORT included. A
    // command that occurs more than once, such as the plain firmware flash, needs an index for its
    // later runs.
    auto stepOf = [&](const QStringList& args) {
        for (std::size_t i = 0; i < script.size(); ++i)
            if (script[i].first == args) return beside[i];
        ADD_FAILURE() << args.join(' ').toStdString();
        return CtlRun{};
    };
    EXPECT_TRUE(stepOf({"key", "M3", "launch", "/nowhere/at/all"}).err.contains("does not exist"));
    EXPECT_TRUE(stepOf({"key", "M1", "macro", "Nope"}).err.contains("the macros are Spam"));
    EXPECT_TRUE(
        stepOf({"--device", "1", "profile", "list"}).err.contains("there is no RV57 keyboard 1"));
    EXPECT_TRUE(stepOf({"apply", "EXPORT", "--profile", "4"}).err.contains("--trust-keys"));
    const QJsonObject read = ParseJson(stepOf({"--json", "read"}).out);
    EXPECT_TRUE(read["checksumsOk"].toBool());
    EXPECT_EQ(read["keys"].toArray().size(), 3);
    EXPECT_TRUE(stepOf({"--device", "0", "read"}).out.endsWith("checksums ok\n"));
    EXPECT_EQ(ParseJson(stepOf({"--json", "profile", "export", "2", "EXPORT"}).out)["file"],
              root.filePath("beside.RV57"));
    EXPECT_TRUE(stepOf({"sync"}).out.endsWith("checksums ok\n")) << stepOf({"sync"});
    const QJsonArray keyboards =
        ParseJson(stepOf({"--json", "devices"}).out)["keyboards"].toArray();
    ASSERT_EQ(keyboards.size(), 1);
    // Still 0.06, because the devices steps come before the flashes in the script.
    EXPECT_EQ(keyboards[0].toObject()["firmware"].toString(), "0.06");
    EXPECT_TRUE(stepOf({"devices"}).out.contains("062A:8530  firmware 0.06 (supported)"))
        << stepOf({"devices"});
    EXPECT_TRUE(stepOf({"firmware", "flash", newer})
                    .out.startsWith("updating the RV57 from firmware 0.06 to firmware 0.07 with "))
        << stepOf({"firmware", "flash", newer});
    EXPECT_TRUE(
        stepOf({"firmware", "flash", newer}).out.endsWith("Firmware update is successful.\n"))
        << stepOf({"firmware", "flash", newer});
    // The second plain flash, after the newer file: back to the built-in image needs --force.
    EXPECT_TRUE(beside[script.size() - 3].err.contains("newer than the image's 0.06"))
        << beside[script.size() - 3];
    EXPECT_TRUE(stepOf({"firmware", "flash", damaged}).err.contains("Firmware file error!"));
    // The damaged file is refused before the line that announces an update is printed: its reason
    // is on the error output, and nothing on the standard one.
    EXPECT_TRUE(stepOf({"firmware", "flash", damaged}).out.isEmpty());

    // The keyboard holds profile 2 with the new effect, and so do its file and the settings.
    const emu::EmulatorState kept = LoadState(root.filePath("program.state"));
    const SettingsBlock s = SettingsOf(kept);
    // Set near the start by "breathe", red, speed 3, brightness 4. The refused effects after it
    // and the firmware updates at the end must have left these values alone.
    EXPECT_EQ(s.Get<SettingsBlock::Effect>(), 3);
    EXPECT_EQ(s.Get<SettingsBlock::EffectColour>(), 0);
    EXPECT_EQ(s.Get<SettingsBlock::EffectSpeed>(), 3);
    EXPECT_EQ(s.Get<SettingsBlock::Brightness>(), 4);
    const auto file = ReadProfileFile(config + ProfileFileName(2));
    ASSERT_TRUE(file.IsOk());
    EXPECT_TRUE(std::ranges::equal(file.Value().Span<ProfileRecord::Settings>(), s.span()));
    EXPECT_TRUE(std::ranges::equal(file.Value().Span<ProfileRecord::DeviceKeys>(),
                                   kept.memory.keys.span()));
    // From the step "streamer", blue, speed 2. The two side-light steps after it are refused and
    // must not show here. Blue is 5, as it is for the main effect in the test with two clients.
    EXPECT_EQ(s.Get<SettingsBlock::SideEffect>(), 1);
    EXPECT_EQ(s.Get<SettingsBlock::SideColour>(), 5);
    EXPECT_EQ(s.Get<SettingsBlock::SideSpeed>(), 2);
    EXPECT_EQ(s.Get<SettingsBlock::KeyMode>(), 1);
    EXPECT_EQ(s.Get<SettingsBlock::GameMode>(), 1);
    // The value for --no-alt-tab and --swap-wasd given together.
    EXPECT_EQ(s.Get<SettingsBlock::GameModeOptions>(), 0x42);
    // Direct serves only as a reader here: it shows a file that the program wrote.
    const CtlRun shown = Direct({"profile", "show", config + ProfileFileName(2)});
    // What the last accepted step for each key and setting left. The delay of 0.5 seconds is
    // stored as 1, and the later "--delay 2", a usage error, has not replaced it; M3 has its
    // program, although a launch step with a missing path followed.
    for (const QString& line :
         {QStringLiteral("key 1: Assign Macro: Spam\n"), QStringLiteral("key 2: Play / pause\n"),
          QStringLiteral("key 3 program: %1\n").arg(program),
          QStringLiteral("repeat delay: 1 (0.50 s)\n"),
          QStringLiteral("repeat speed: 20 (20.24 per second)\n")})
        EXPECT_TRUE(shown.out.contains(line)) << line.toStdString() << "\n" << shown;
    // The macro key plays the macro's codes three times, its text key kept its text.
    const KeyRecord macroKey = KeyOf(config + ProfileFileName(2), 0);
    EXPECT_EQ(macroKey.ActionType(), kActionMacro);
    // Two different threes: the play count comes from "--loop 3", the event count from the press,
    // delay and release of Spam.
    EXPECT_EQ(macroKey.PlayCount(), 3);
    EXPECT_EQ(macroKey.EventCount(), 3);
    EXPECT_EQ(macroKey.EventWord(0), KeyPressWord(0x04));
    // The profile applied to 4 is the exported profile 2, launch key and all.
    EXPECT_EQ(KeyOf(config + ProfileFileName(4), 2).bytes,
              KeyOf(config + ProfileFileName(2), 2).bytes);
    // The export was made in the middle of the script. That it equals the file at the end shows
    // that applying it to profile 4, the syncs and the flashes left profile 2 unchanged.
    EXPECT_EQ(ReadWholeFile(root.filePath("beside.RV57")),
              ReadWholeFile(config + ProfileFileName(2)));
    const CtlRun renamed = Direct({"profile", "show", config + ProfileFileName(1)});
    EXPECT_TRUE(renamed.out.contains("name: Racing\nlinked application: /usr/games/racer\n"))
        << renamed;
    EXPECT_EQ(ReadIniFile(config + "config_RV57.ini").Value("Setting", "ActiveProfile"), "2");

    // The same script without the program: the same answers, keyboard and files.
    for (std::size_t i = 0; i < script.size(); ++i) {
        CtlRun direct = Direct(exportingTo(script[i].first, root.filePath("direct.RV57")));
        // Answers name the export file, which differs between the two sides. The direct path is
        // replaced by the other one in both texts, so that what remains to compare is the answer
        // itself.
        for (QString* text : {&direct.out, &direct.err})
            text->replace(root.filePath("direct.RV57"), root.filePath("beside.RV57"));
        EXPECT_EQ(direct, beside[i]) << script[i].first.join(' ').toStdString();
    }
    EXPECT_EQ(ReadWholeFile(root.filePath("direct.RV57")),
              ReadWholeFile(root.filePath("beside.RV57")));
    // Compares the whole memory of the two emulated keyboards, not just the settings checked
    // above.
    EXPECT_EQ(LoadState(root.filePath("direct.state")).memory, kept.memory);
    for (int i = 0; i < kProfileCount; ++i)
        EXPECT_EQ(ReadWholeFile(root.filePath("direct-config/") + ProfileFileName(i)),
                  ReadWholeFile(config + ProfileFileName(i)))
            << i;
}

namespace {

// The members of the com.example interfaces of an introspection document, each as
// "interface kind name(type direction name, ...)", sorted: annotations and the standard
// interfaces left out, the order of arguments kept.
QStringList Members(const QString& xml) {
    // Reads the document as a stream. `interface` holds the name of the interface the reader is
    // inside and `args` the arguments of the current method or signal; the entry is put together
    // at the closing tag, when the arguments are complete. A method Ping of com.example.X with a
    // string argument `text` would give "com.example.X method Ping(s in text)".
    QStringList members;
    QXmlStreamReader r(xml);
    QString interface, member;
    QStringList args;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            const auto a = r.attributes();
            if (name == u"interface") interface = a.value("name").toString();
            if (!interface.startsWith("com.example.")) continue;
            if (name == u"method" || name == u"signal") {
                member = interface + ' ' + name.toString() + ' ' + a.value("name").toString();
                // Without this a member with no arguments would take over those of the member
                // before it instead of ending in "()".
                args.clear();
            }
            // A missing direction is written as "in", so a document that leaves it out for a
            // method's input equals one that spells it out.
            if (name == u"arg")
                args << a.value("type").toString() + ' ' +
                            (a.hasAttribute("direction") ? a.value("direction").toString()
                                                         : QStringLiteral("in")) +
                            ' ' + a.value("name").toString();
        } else if (r.isEndElement() && (r.name() == u"method" || r.name() == u"signal") &&
                   interface.startsWith("com.example.")) {
            members << member + '(' + args.join(", ") + ')';
        } else if (r.isEndElement() && r.name() == u"interface") {
            // Elements between interfaces, such as nodes, must not count as part of the interface
            // that has just ended.
            interface.clear();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    members.sort();
    return members;
}

// A file that cannot be opened fails the test and reads as empty text.
QString ReadText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// Compares the live objects with the shipped XML as lists of members, so layout and order in the
// documents do not matter. The device object is there because the program runs with an emulated
// keyboard. gdbus has to be on the PATH.
TEST_F(RemoteTest, TheBusIntrospectsTheShippedInterfaces) {
    test::SessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    busAddress = bus.Address();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    for (const auto& [path, file] : std::map<QString, QString>{
             {"/com/example/RV57", "com.example.RV57.Manager1.xml"},
             {"/com/example/RV57/device/0", "com.example.RV57.Device1.xml"}}) {
        const CtlRun introspected = Process("gdbus",
                                            {"introspect", "--session", "--dest",
                                             "com.example.RV57", "--object-path", path, "--xml"},
                                            Env(true));
        ASSERT_EQ(introspected.code, 0) << introspected;
        const QStringList shipped = Members(ReadText(RV57_SOURCE_DIR "/data/dbus/" + file));
        // Two empty lists would be equal, so without this a document with no members in it could
        // pass the comparison.
        EXPECT_FALSE(shipped.isEmpty());
        EXPECT_EQ(Members(introspected.out), shipped) << path.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(StopProgram());
}

// The same call is made twice, first as the user the program runs as, then as another. The first
// shows that the call works, so that the failure of the second is due to the caller. Changing user
// needs root, hence the skip.
TEST_F(RemoteTest, ACallerOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "calling as another user needs root to change user";
    // A bus that lets every user connect, as a shared bus might: the program itself must
    // refuse them. Its socket is in a folder everyone may enter.
    QDir(root.path()).mkpath("bus");
    QFile::setPermissions(root.filePath("bus"), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeOther |
                                                    QFile::ReadOther | QFile::ExeGroup);
    // A temporary folder is created for its owner alone. Others get the right to pass through but
    // not to list it; without that the second caller would fail at the socket's path and the
    // program's own check would not be tested.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeOther | QFile::ExeGroup);
    const QString conf = root.filePath("bus.conf");
    {
        // The block closes the file and so writes it out before the bus reads it.
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // EXTERNAL identifies a client by the user at the other end of the socket. The policy then
        // admits every user, which a session bus does not do by default, so the call gets as far
        // as the program.
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                               "Configuration 1.0//EN\" "
                               "\"http://www.freedesktop.org/standards/dbus/1.0/"
                               "busconfig.dtd\">\n<busconfig><type>session</type>"
                               "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                               "<policy context=\"default\"><allow user=\"*\"/>"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n")
                    .arg(root.filePath("bus"))
                    .toUtf8());
    }
    test::SessionBus bus(conf);
    ASSERT_FALSE(bus.Address().isEmpty());
    busAddress = bus.Address();
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    const QStringList call{"call",          "--session",
                           "--dest",        "com.example.RV57",
                           "--object-path", "/com/example/RV57/device/0",
                           "--method",      "com.example.RV57.Device1.ListProfiles"};
    const CtlRun own = Process("gdbus", call, Env(true));
    EXPECT_EQ(own.code, 0) << own;
    EXPECT_TRUE(own.out.contains("PROFILE1")) << own;
    const CtlRun other = Process("gdbus", call, Env(true), [](QProcess& p) {
        // Runs in the child between fork and exec. The group changes first, because after setuid
        // the process no longer has the right to change it. _exit skips the exit handlers
        // inherited from the test program. Code 99 also counts as a failed call, but without the
        // AccessDenied text, so a failed change of user is not mistaken for a refusal.
        p.setChildProcessModifier([] {
            // nobody
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        });
    });
    EXPECT_NE(other.code, 0) << other;
    // The name of the error shows that the refusal came from the program and not from the bus or
    // the file system.
    EXPECT_TRUE(other.err.contains("com.example.RV57.Error.AccessDenied")) << other;
    EXPECT_FALSE(other.out.contains("PROFILE1")) << other;
    ASSERT_NO_FATAL_FAILURE(StopProgram());
}

TEST_F(RemoteTest, ASetterCutAtAnyTransferLeavesTheOldEffectOrTheNewAndSaysSo) {
    // The same change on a factory-fresh keyboard, cut at each transfer in turn. rv57ctl keeps
    // the keyboard's state file only when the keyboard changed: no file is the old keyboard.
    emu::EmulatorState factory;
    factory.memory = emu::KeyboardMemory::Factory();
    const int before = SettingsOf(factory).Get<SettingsBlock::Effect>();
    // If the factory effect were already 3, the old and the new keyboard could not be told apart
    // below.
    ASSERT_NE(before, 3);
    bool reachedTheEnd = false;
    // The limit ends the loop even if the command keeps failing; the check of reachedTheEnd after
    // it then fails the test.
    for (int n = 1; n < 200 && !reachedTheEnd; ++n) {
        // Each round starts from a factory-fresh keyboard and empty folders. Otherwise a change
        // that got through in one round would be the old state of the next.
        QFile::remove(root.filePath("direct.state"));
        QDir(root.filePath("direct-config")).removeRecursively();
        const CtlRun cut = Direct({"--emulator-fault", QStringLiteral("unplug-at=%1").arg(n),
                                   "light", "effect", "breathe", "--colour", "red"});
        if (cut.code == 0) {
            reachedTheEnd = true;  // the change needs fewer transfers than n
            EXPECT_EQ(
                SettingsOf(LoadState(root.filePath("direct.state"))).Get<SettingsBlock::Effect>(),
                3);
            continue;
        }
        EXPECT_EQ(cut.code, 1) << n << ": " << cut;
        EXPECT_FALSE(cut.err.isEmpty()) << n;
        // No file means an unchanged keyboard, so there is nothing more to check for this cut.
        if (!QFile::exists(root.filePath("direct.state"))) continue;
        const SettingsBlock s = SettingsOf(LoadState(root.filePath("direct.state")));
        // A settings block written in part would fail here even if its effect byte held one of the
        // two permitted values.
        EXPECT_TRUE(s.ChecksumOk()) << n;
        const int effect = s.Get<SettingsBlock::Effect>();
        EXPECT_TRUE(effect == 3 || effect == before) << n << ": effect " << effect;
    }
    EXPECT_TRUE(reachedTheEnd);
}

namespace {

// A macro of four event words, played once. The four come back as "codes" in the macro listing of
// the import test.
KeyRecord Wave() {
    KeyRecord r;
    r.SetAction(GetMacroTemplate());
    SetMacroName(r, "Wave");
    r.SetEvents({0x0004, 0x4004, 0x0005, 0x4005});
    r.SetPlayCount(1);
    return r;
}

// The files a script imports: good and refused profiles and macros, each as its name says.
struct Fixtures {
    // Writes the files while it is constructed, so they exist as soon as the object does. It keeps
    // a reference to the folder, which must outlive it. The ASSERTs in Write leave only Write: a
    // file that could not be written fails the test but does not stop the others from being made.
    explicit Fixtures(const QTemporaryDir& root) : root_(root) {
        ProfileRecord good = ProfileRecord::Default(1);
        WriteUtf16Buffer(good.Span<ProfileRecord::Name>(), "Imported");
        const KeyRecord wave = Wave();
        std::ranges::copy(wave.bytes, good.KeyAction(0));
        // The sum must follow the last change to the record, or the file would be refused as
        // damaged.
        good.UpdateSum();
        Write("good.RV57", good.span());
        ProfileRecord launch = ProfileRecord::Default(0);
        WriteUtf16Buffer(launch.ProgramPath(1), "/usr/bin/xterm");
        SettingsBlock s = launch.SettingsCopy();
        s.Set<SettingsBlock::Effect>(2);
        // There are two levels of sums: the settings block has its own, set before the block is
        // stored in the profile, and the profile's sum is set last, over the stored blocks. The
        // lighting block below follows the same order.
        s.UpdateChecksum();
        launch.StoreSettings(s);
        // Every block of the keyboard differs from the default profile's, so that a cut
        // import has each of them to write.
        LightingBlock l = launch.LightingCopy();
        l.Matrix(1)[0] = 3;
        l.UpdateChecksum();
        launch.StoreLighting(l);
        EXPECT_TRUE(AssignKeyFunction(MenuItemId::PlayPause, launch.KeyActionPart(2)));
        launch.UpdateSum();
        Write("launch.RV57", launch.span());
        ProfileRecord range = ProfileRecord::Default(1);
        // The sum is renewed after this value is set, so the file passes the checksum and is
        // refused for the repeat delay alone.
        range.Set<ProfileRecord::RepeatDelay>(7);
        range.UpdateSum();
        Write("range.RV57", range.span());
        // Copied from the finished good profile and then changed by one bit without a new sum, so
        // the checksum is what fails.
        ProfileRecord badSum = good;
        badSum.span()[3] ^= 1;
        Write("badsum.RV57", badSum.span());
        // The lengths, 100 bytes here and 70000 in the next file, appear in the refusals that the
        // import test expects.
        Write("short.RV57", good.span().first(100));
        Write("big.RV57", QByteArray(70000, 0));
        Write("wave.macro", MakeMacroFile(wave).span());
        MacroFileImage badMacro = MakeMacroFile(wave);
        // One bit is changed after the image was made, so it no longer fits its checksum.
        badMacro.span()[10] ^= 1;
        Write("badsum.macro", badMacro.span());
    }
    QString Path(const char* name) const { return root_.filePath(name); }
    void Write(const char* name, std::span<const std::uint8_t> bytes) const {
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes).IsOk());
    }
    void Write(const char* name, const QByteArray& bytes) const {
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes).IsOk());
    }

private:
    const QTemporaryDir& root_;
};

}  // namespace

TEST_F(RemoteTest, EveryCommandThatPrintsWritesOneJsonDocumentWhenAsked) {
    // The index counts from 0 and the default names from 1: profile 1 is "PROFILE2", as checked
    // below.
    ASSERT_TRUE(Direct({"profile", "default", "1", root.filePath("p.RV57")}).code == 0);
    const Fixtures files(root);
    // Puts Wave into the store that the following direct runs share, so that listing and exporting
    // it have something to work on.
    ASSERT_EQ(Direct({"macro", "import", files.Path("wave.macro")}).code, 0);
    const std::vector<std::pair<QStringList, QStringList>> commands{
        {{"devices"}, {"keyboards", "accessFix"}},
        {{"read"}, {"settings", "lighting", "keys", "checksumsOk"}},
        {{"sync"}, {"settings", "lighting", "keys", "checksumsOk"}},
        {{"profile", "list"}, {"active", "profiles"}},
        {{"profile", "show", root.filePath("p.RV57")}, {"name", "key1", "effect", "repeatDelay"}},
        {{"firmware", "info"}, {"file", "version", "imageSum", "endAddress"}},
        {{"light", "preview"}, {"keys", "state", "side"}},
        {{"light", "preview", "--png", root.filePath("f.png")}, {"file"}},
        {{"macro", "list"}, {"macros"}},
        {{"macro", "import", files.Path("wave.macro")}, {"name"}},
        {{"macro", "export", "Wave", root.filePath("w.macro")}, {"name", "file"}},
    };
    for (const auto& [args, keys] : commands) {
        const CtlRun run = Direct(QStringList{"--json"} + args);
        EXPECT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run;
        // A single line break means the document stands on one line and nothing is printed beside
        // it.
        EXPECT_EQ(run.out.count('\n'), 1) << run;
        const QJsonObject doc = ParseJson(run.out);
        // The table checks that the keys are present; the values of a few are checked after the
        // loop.
        for (const QString& key : keys)
            EXPECT_TRUE(doc.contains(key))
                << args.join(' ').toStdString() << ": " << key.toStdString();
    }
    const QJsonObject devices = ParseJson(Direct({"--json", "devices"}).out);
    ASSERT_EQ(devices["keyboards"].toArray().size(), 1);
    EXPECT_EQ(devices["keyboards"].toArray()[0].toObject()["firmware"].toString(), "0.06");
    EXPECT_EQ(ParseJson(Direct({"--json", "profile", "show", root.filePath("p.RV57")}).out)["name"],
              "PROFILE2");
    // A file written is named whole, as the script can open it from anywhere.
    EXPECT_EQ(
        ParseJson(
            Direct({"--json", "macro", "export", "Wave", root.filePath("w.macro")}).out)["file"]
            .toString(),
        root.filePath("w.macro"));
}

TEST_F(RemoteTest, TwoScriptsAtOnceAreServedOneAfterTheOtherOrRefusedBusy) {
    test::SessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    busAddress = bus.Address();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Two effects that differ in every byte the setter writes.
    const std::array<QStringList, 2> changes{
        QStringList{"light", "effect", "breathe", "--colour", "red", "--speed", "1"},
        QStringList{"light", "effect", "meteor", "--colour", "blue", "--speed", "4"}};
    // Effect and colour as the settings hold them, in the order of `changes`: breathe in red is 3
    // and 0, meteor in blue is 7 and 5.
    const std::array<std::pair<int, int>, 2> wanted{{{3, 0}, {7, 5}}};
    std::set<int> ends;
    for (int round = 0; round < 3; ++round) {
        // Both clients are started before either is waited for, so that their requests can
        // overlap. Which of them comes first is left open, and the checks below accept either
        // order.
        std::array<QProcess, 2> clients;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            clients[i].setProcessEnvironment(Env(true));
            clients[i].start(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"), changes[i]);
        }
        int done = 0;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            ASSERT_TRUE(clients[i].waitForFinished(60000));
            const QString err = QString::fromUtf8(clients[i].readAllStandardError());
            // Success means the change was carried out. The other permitted answer is exit code 1
            // with "busy"; a different error fails the test.
            if (clients[i].exitCode() == 0) {
                ++done;
                ends.insert(static_cast<int>(i));
                continue;
            }
            EXPECT_EQ(clients[i].exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(err.contains("busy")) << err.toStdString();
        }
        EXPECT_GE(done, 1) << round;
        // What the keyboard holds is one of the two changes, whole, and the program agrees.
        const CtlRun listed = Ctl({"--json", "read"});
        ASSERT_EQ(listed.code, 0) << listed;
        SettingsBlock s;
        const QByteArray bytes =
            QByteArray::fromHex(ParseJson(listed.out)["settings"].toString().toLatin1());
        // The length must be checked before the next step, which reads kSettingsSize bytes from
        // this buffer.
        ASSERT_EQ(static_cast<std::size_t>(bytes.size()), kSettingsSize);
        s.Assign(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), kSettingsSize));
        EXPECT_TRUE(s.ChecksumOk());
        // Read as a pair, so that a mixture shows: effect 3 with colour 5 would be half of each
        // change and matches neither entry of `wanted`.
        const std::pair<int, int> held{s.Get<SettingsBlock::Effect>(),
                                       s.Get<SettingsBlock::EffectColour>()};
        EXPECT_TRUE(held == wanted[0] || held == wanted[1]) << held.first << " " << held.second;
    }
    EXPECT_FALSE(ends.empty());
    ASSERT_NO_FATAL_FAILURE(StopProgram());
}

TEST_F(RemoteTest, AKeyFunctionCutAtAnyTransferLeavesTheOldKeyOrTheNewAndSaysSo) {
    // The keyboard writes a record in pieces: one cut in the middle holds part of each until
    // the next connection writes back what the profile's file holds, which is the old key or
    // the new one, whole.
    const KeyRecord oldKey = KeyRecord::Default();
    // Recognises Ctrl+Alt+Delete by its five events: Ctrl first, Alt third and the press of
    // Delete, 0x4C, fifth. The second and fourth are not looked at.
    auto isNew = [](const KeyRecord& k) {
        return k.ActionType() == kActionKeyCombination && k.EventCount() == 5 &&
               k.EventWord(0) == kModCtrl && k.EventWord(2) == kModAlt &&
               k.EventWord(4) == KeyPressWord(0x4C);
    };
    bool reachedTheEnd = false;
    for (int n = 1; n < 200 && !reachedTheEnd; ++n) {
        QFile::remove(root.filePath("direct.state"));
        QDir(root.filePath("direct-config")).removeRecursively();
        const CtlRun cut = Direct({"--emulator-fault", QStringLiteral("unplug-at=%1").arg(n), "key",
                                   "M1", "combo", "Ctrl+Alt+Delete"});
        const QString file = root.filePath("direct-config/") + ProfileFileName(0);
        // No profile file yet means that the cut came before anything was saved, which counts as
        // the old key.
        const KeyRecord kept = QFile::exists(file) ? KeyOf(file, 0) : oldKey;
        EXPECT_TRUE(isNew(kept) || std::ranges::equal(kept.Action(), oldKey.Action())) << n;
        if (cut.code == 0) {
            reachedTheEnd = true;
            EXPECT_TRUE(isNew(kept)) << n;
        } else {
            EXPECT_EQ(cut.code, 1) << n << ": " << cut;
            EXPECT_FALSE(cut.err.isEmpty()) << n;
        }
        // The next connection leaves the keyboard holding what the file holds.
        const CtlRun synced = Direct({"sync"});
        // `kept` was read before this sync, so the comparison below checks that the keyboard
        // followed the file and not the other way round.
        EXPECT_EQ(synced.code, 0) << n << ": " << synced;
        // rv57ctl keeps the keyboard's state file only when the keyboard changed.
        const emu::KeyboardMemory memory = QFile::exists(root.filePath("direct.state"))
                                               ? LoadState(root.filePath("direct.state")).memory
                                               : emu::KeyboardMemory::Factory();
        const auto keys = memory.keys.span();
        // The keyboard stores a key in a form of its own, so the record is converted first. M1 is
        // the first key, so the comparison starts at the beginning of the key block and covers one
        // record.
        const DeviceKeyRecord held = kept.DeviceForm();
        EXPECT_TRUE(std::equal(held.span().begin(), held.span().end(), keys.begin())) << n;
    }
    EXPECT_TRUE(reachedTheEnd);
}

// Like the first test, one script runs on both sides and its answers, files and keyboards are
// compared. The fixtures are written once and read by both, so messages that name them are the
// same. Most answers are checked by their index in the script, counted from 0, so new steps belong
// at its end or those numbers must change with them.
TEST_F(RemoteTest, ImportsLightMapsThePreviewAndMacrosAreTheSameBesideTheProgramAndDirectly) {
    const Fixtures files(root);
    test::SessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    busAddress = bus.Address();
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // FILE stands for a fixture of the same name, OUT.x for an output file of each run's own.
    const std::vector<std::pair<QStringList, int>> script{
        // The side lights move with time: off, the frame is the same at any moment.
        {{"light", "side", "off"}, 0},
        {{"light", "map", "2", "--key", "ESC=red", "--key", "w=blue", "--key", "KEY_F1=7", "--key",
          "esc=green"},
         0},
        {{"light", "map", "2", "--key", "FN=red"}, 1},
        {{"light", "map", "6"}, 2},
        {{"light", "map", "1", "--key", "NOPE=red"}, 2},
        {{"light", "map", "1", "--key", "ESC=multicolour"}, 2},
        {{"light", "preview"}, 0},
        {{"--json", "light", "preview"}, 0},
        {{"light", "preview", "--png", "OUT.png"}, 0},
        {{"profile", "import", "good.RV57", "1"}, 0},
        {{"profile", "import", "launch.RV57", "0"}, 1},
        {{"profile", "import", "launch.RV57", "0", "--trust-keys"}, 0},
        {{"profile", "import", "short.RV57", "1"}, 1},
        {{"profile", "import", "badsum.RV57", "1"}, 1},
        {{"profile", "import", "range.RV57", "1"}, 1},
        {{"profile", "import", "big.RV57", "1"}, 1},
        {{"profile", "import", "good.RV57", "5"}, 2},
        {{"macro", "import", "wave.macro"}, 0},
        {{"macro", "import", "badsum.macro"}, 1},
        {{"--json", "macro", "list"}, 0},
        {{"macro", "list"}, 0},
        {{"macro", "export", "Wave", "OUT.macro"}, 0},
        {{"macro", "export", "Nobody", "OUT.macro"}, 1},
    };
    auto run = [&](const QString& side, const std::function<CtlRun(const QStringList&)>& ctl) {
        std::vector<CtlRun> runs;
        for (const auto& [args, code] : script) {
            // "OUT.png" becomes "beside.png" or "direct.png": mid(3) keeps the extension with its
            // dot. An argument with a dot that names a file in the folder becomes its full path;
            // requiring the dot keeps plain command words from being taken for folder entries.
            QStringList real;
            for (const QString& a : args)
                real << (a.startsWith("OUT.") ? root.filePath(side + a.mid(3))
                         : QFile::exists(root.filePath(a)) && a.contains('.') ? root.filePath(a)
                                                                              : a);
            runs.push_back(ctl(real));
            EXPECT_EQ(runs.back().code, code)
                << args.join(' ').toStdString() << ": " << runs.back();
        }
        return runs;
    };
    const std::vector<CtlRun> beside = run("beside", [&](const QStringList& a) { return Ctl(a); });
    ASSERT_NO_FATAL_FAILURE(StopProgram());

    // What the steps say.
    auto step = [&](const char* first, const char* second, int nth = 0) -> const CtlRun& {
        // Counts down `nth` at matching steps only, since the second condition is not evaluated
        // for the others; 0 gives the first match. ("light", "preview") thus finds the plain
        // preview, which comes before the one with --json.
        for (std::size_t i = 0; i < script.size(); ++i)
            if (script[i].first.join(' ').contains(QLatin1String(first) + ' ' + second) &&
                nth-- == 0)
                return beside[i];
        ADD_FAILURE() << first << ' ' << second;
        return beside.front();
    };
    EXPECT_TRUE(beside[2].err.contains("the key FN has no LED")) << beside[2];
    EXPECT_TRUE(beside[4].err.contains("unknown key NOPE")) << beside[4];
    EXPECT_TRUE(beside[5].err.contains("unknown colour multicolour")) << beside[5];
    // ESC was given twice: the last colour counts.
    EXPECT_TRUE(step("light", "preview").out.startsWith("ESC 00ff00  F1 ffffff  F2 000000"))
        << step("light", "preview");
    // The map step gave this key as "w", in lower case, and F1 as KEY_F1 with colour 7; the
    // preview shows them as W and F1, the latter in white.
    EXPECT_TRUE(step("light", "preview").out.contains("  W 0000ff  ")) << step("light", "preview");
    const QJsonObject frame = ParseJson(beside[7].out);
    EXPECT_EQ(frame["keys"].toArray()[0].toObject()["key"].toString(), "ESC");
    EXPECT_EQ(frame["keys"].toArray()[0].toObject()["colour"].toString(), "#00ff00");
    EXPECT_EQ(frame["side"].toArray().size(), 16);
    EXPECT_FALSE(frame["state"].toObject()["caps-lock"].toBool());
    // The first four bytes of the PNG signature. A missing file reads as empty text and fails here
    // too.
    EXPECT_TRUE(ReadWholeFile(root.filePath("beside.png")).value_or("").startsWith("\x89PNG"));
    for (const auto& [i, reason] : std::vector<std::pair<int, const char*>>{
             {10,
              "launch.RV57: it has keys that start programs or type text (M2 starts the "
              "program /usr/bin/xterm)"},
             {12, "short.RV57: not a profile file (it is 100 bytes long"},
             {13, "badsum.RV57: damaged (checksum)"},
             {14, "range.RV57: damaged (repeat delay"},
             {15, "big.RV57: too large (70000 bytes"},
             {18, "badsum.macro:"}})
        EXPECT_TRUE(beside[static_cast<std::size_t>(i)].err.contains(reason)) << beside[i];
    // The trusted keys are listed as apply lists them.
    EXPECT_EQ(beside[11].out,
              "the profile has keys that start programs or type text:\n"
              "  M2 starts the program /usr/bin/xterm\n");
    // The refused import prints the same list as the trusted one, so a script can show what it
    // would be trusting; the refusal itself is on the error output.
    EXPECT_EQ(beside[11].out, beside[10].out);
    // The profile's macro joined the store first, so the file's macro is stored numbered.
    EXPECT_EQ(beside[17].out, "Wave#1\n");
    const QJsonArray macros = ParseJson(beside[19].out)["macros"].toArray();
    // Wave from the key in good.RV57 and Wave#1 from wave.macro. The damaged macro file added
    // nothing.
    ASSERT_EQ(macros.size(), 2);
    EXPECT_EQ(macros[0].toObject()["name"].toString(), "Wave");
    EXPECT_EQ(macros[0].toObject()["codes"].toInt(), 4);
    EXPECT_EQ(macros[0].toObject()["keys"].toArray()[0].toObject()["profile"].toInt(), 1);
    EXPECT_EQ(macros[0].toObject()["keys"].toArray()[0].toObject()["key"].toString(), "M1");
    EXPECT_TRUE(beside[20].out.contains("\"Wave\"  4 codes  on profile 1 M1\n")) << beside[20];
    EXPECT_TRUE(beside[22].err.contains("no macro is named Nobody")) << beside[22];

    // Profile 1 is the imported file; profile 0, the active one, holds the trusted file on the
    // keyboard and in its file.
    const auto one = ReadProfileFile(config + ProfileFileName(1));
    ASSERT_TRUE(one.IsOk());
    EXPECT_EQ(one.Value().NameText(), "Imported");
    // The result may be empty, so it is tested before it is used.
    const auto m1 = KeyRecord::FromBytes(
        std::span<const std::uint8_t>(one.Value().KeyAction(0), kKeyRecordSize));
    ASSERT_TRUE(m1 && m1->IsMacro());
    EXPECT_EQ(MacroNameOf(*m1), "Wave");
    const auto active = ReadProfileFile(config + ProfileFileName(0));
    ASSERT_TRUE(active.IsOk());
    // Path 1 belongs to M2, the key named in the refusal above.
    EXPECT_EQ(ReadUtf16Buffer(active.Value().ProgramPath(1)), "/usr/bin/xterm");
    const emu::EmulatorState kept = LoadState(root.filePath("program.state"));
    EXPECT_TRUE(std::ranges::equal(active.Value().Span<ProfileRecord::Settings>(),
                                   kept.memory.settings.span()));
    // launch.RV57 was imported into the active profile, so its effect has to be on the keyboard as
    // well as in the file.
    EXPECT_EQ(SettingsOf(kept).Get<SettingsBlock::Effect>(), 2);
    const auto exported = CheckMacroFileAt(root.filePath("beside.macro"));
    ASSERT_TRUE(exported.IsOk()) << exported.Err().Reason();
    EXPECT_EQ(exported.Value().Action()[3], 4);

    // The same script without the program: the same answers, keyboard and files.
    const std::vector<CtlRun> direct =
        run("direct", [&](const QStringList& a) { return Direct(a); });
    // Answers are compared as they are, with no paths replaced as in the first test. A step that
    // prints the name of its OUT file would therefore differ between the sides.
    for (std::size_t i = 0; i < script.size(); ++i)
        EXPECT_EQ(direct[i], beside[i]) << script[i].first.join(' ').toStdString();
    for (const char* out : {".png", ".macro"})
        EXPECT_EQ(ReadWholeFile(root.filePath(QStringLiteral("direct") + out)),
                  ReadWholeFile(root.filePath(QStringLiteral("beside") + out)))
            << out;
    EXPECT_EQ(LoadState(root.filePath("direct.state")).memory, kept.memory);
    for (int i = 0; i < kProfileCount; ++i)
        EXPECT_EQ(ReadWholeFile(root.filePath("direct-config/") + ProfileFileName(i)),
                  ReadWholeFile(config + ProfileFileName(i)))
            << i;
    EXPECT_EQ(ReadWholeFile(root.filePath("direct-config/macro.kov")),
              ReadWholeFile(config + "macro.kov"));
    // Applying the file lists the trusted keys just as importing it does. This comes last because
    // it is a step the program's side did not run, and it must not disturb the comparisons above.
    EXPECT_EQ(Direct({"apply", files.Path("launch.RV57"), "--trust-keys"}).out, beside[11].out);
}

TEST_F(RemoteTest, AnImportCutAtAnyTransferLeavesTheOldProfileOrTheNewAndSaysSo) {
    const Fixtures files(root);
    const QStringList import{"profile", "import", files.Path("launch.RV57"), "0", "--trust-keys"};
    const QString profileFile = root.filePath("direct-config/") + ProfileFileName(0);
    // Removes both things that carry state between direct runs, so the next one starts from the
    // factory.
    auto fresh = [&] {
        QFile::remove(root.filePath("direct.state"));
        QDir(root.filePath("direct-config")).removeRecursively();
    };
    // The profile as a connection of a factory-fresh keyboard leaves it (the old one), and as
    // an import leaves it (the new one: the keyboard's key records made from its keys).
    fresh();
    ASSERT_EQ(Direct({"sync"}).code, 0);
    const QByteArray old = ReadWholeFile(profileFile).value_or("");
    fresh();
    ASSERT_EQ(Direct(import).code, 0);
    const QByteArray imported = ReadWholeFile(profileFile).value_or("");
    ASSERT_FALSE(old.isEmpty());
    // If both were the same, the check in the loop could not tell an import that was cut from one
    // that was finished.
    ASSERT_NE(old, imported);
    bool reachedTheEnd = false;
    for (int n = 1; n < 400 && !reachedTheEnd; ++n) {
        fresh();
        // The same command as the uncut import, with the fault option in front, so a round without
        // a cut must end with the same file.
        const CtlRun cut =
            Direct(QStringList{"--emulator-fault", QStringLiteral("unplug-at=%1").arg(n)} + import);
        reachedTheEnd = cut.code == 0;
        if (!reachedTheEnd) {
            EXPECT_EQ(cut.code, 1) << n << ": " << cut;
            EXPECT_FALSE(cut.err.isEmpty()) << n;
        }
        // The file holds one profile whole, and the next connection puts it on the keyboard.
        const QByteArray file = ReadWholeFile(profileFile).value_or("");
        // A missing file reads as empty text and equals neither, so even a cut at the first
        // transfer must leave a profile file behind.
        EXPECT_TRUE(file == old || file == imported) << n;
        if (reachedTheEnd) {
            EXPECT_EQ(file, imported);
        }
        const CtlRun synced = Direct({"sync"});
        EXPECT_EQ(synced.code, 0) << n << ": " << synced;
        // Read again after the sync, which connects to the keyboard and may write the file; the
        // blocks below are compared with what it holds now.
        const auto profile = ReadProfileFile(profileFile);
        ASSERT_TRUE(profile.IsOk()) << n;
        // rv57ctl keeps the state file only when the keyboard changed: none is a factory one.
        emu::EmulatorState state;
        state.memory = emu::KeyboardMemory::Factory();
        if (QFile::exists(root.filePath("direct.state")))
            state = LoadState(root.filePath("direct.state"));
        // Settings, lighting and keys are compared in turn, because a cut may fall between the
        // writes of two blocks and leave one of them old.
        EXPECT_TRUE(std::ranges::equal(profile.Value().Span<ProfileRecord::Settings>(),
                                       state.memory.settings.span()))
            << n;
        EXPECT_TRUE(std::ranges::equal(profile.Value().Span<ProfileRecord::Lighting>(),
                                       state.memory.lighting.span()))
            << n;
        EXPECT_TRUE(std::ranges::equal(profile.Value().Span<ProfileRecord::DeviceKeys>(),
                                       state.memory.keys.span()))
            << n;
    }
    // Fails if no round got through: the loop would then have tested cuts but not the finished
    // import.
    EXPECT_TRUE(reachedTheEnd);
}
