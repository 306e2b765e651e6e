// Which running process is the game a profile links to: every link kind against the processes
// of a fake /proc tree (Wine with C: and Z: paths in several prefixes, Proton's compat data,
// Steam's reaper and environments, Flatpak sandboxes, a native game) and the lookalikes that
// must not match.

#include "shell/gamelink.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "common/savefile.h"
#include "device/classdevice.h"
#include "shell/gameswitch.h"
#include "shell/runningprograms.h"

using namespace rv57;

namespace {

// A folder with a fake /proc, Wine prefixes and game files.
struct World {
    QTemporaryDir dir;
    QString t = dir.path();

    void File(const QString& path) {
        QDir().mkpath(QFileInfo(t + path).path());
        ASSERT_TRUE(WriteFileAtomic(t + path, QByteArray("MZ")).IsOk());
    }
    void Link(const QString& target, const QString& at) {
        QDir().mkpath(QFileInfo(t + at).path());
        ASSERT_TRUE(QFile::link(target, t + at));
    }
    void Prefix(const QString& prefix) {
        Link(QStringLiteral("../drive_c"), prefix + "/dosdevices/c:");
    }
    // A process: its exe, command line words and environment ("NAME=value" each).
    void Process(int pid, const QString& exe, const QStringList& words, const QStringList& env,
                 const QString& cwd = {}, const QByteArray& flatpakInfo = {}) {
        const QString base = QStringLiteral("/proc/%1/").arg(pid);
        Link(exe, base + "exe");
        QByteArray cmdline, environ;
        for (const QString& w : words) cmdline += w.toUtf8() + '\0';
        for (const QString& e : env) environ += e.toUtf8() + '\0';
        ASSERT_TRUE(WriteFileAtomic(t + base + "cmdline", cmdline).IsOk());
        ASSERT_TRUE(WriteFileAtomic(t + base + "environ", environ).IsOk());
        if (!cwd.isEmpty()) Link(t + cwd, base + "cwd");
        if (!flatpakInfo.isEmpty()) {
            QDir().mkpath(t + base + "root");
            ASSERT_TRUE(WriteFileAtomic(t + base + "root/.flatpak-info", flatpakInfo).IsOk());
        }
    }
    // When the process started, in the kernel's clock ticks.
    void Started(int pid, int ticks) {
        QByteArray stat = QByteArray::number(pid) + " (x y) S";
        for (int i = 4; i <= 21; ++i) stat += " 0";
        ASSERT_TRUE(WriteFileAtomic(t + QStringLiteral("/proc/%1/stat").arg(pid),
                                    stat + ' ' + QByteArray::number(ticks) + " 0 0\n")
                        .IsOk());
    }
    RunningProcess Running(int pid) const {
        return IdentifyProcess(ReadProcessFacts(t + QStringLiteral("/proc"), pid));
    }
};

// A device only for its profile links.
class TestDevice : public TClassDevice {
public:
    TestDevice() : TClassDevice(0x1234, 0x5678) {}
    std::uint8_t CommandReportId() const override { return 0; }
    void DeleteSettingsFiles() override {}
    QString DeviceImagePath() const override { return {}; }
    void GetModelName(QString&) const override {}
    int LightSyncMask() const override { return 0; }
    std::uint16_t MinFirmwareVersion() const override { return 0; }
    std::uint16_t MaxFirmwareVersion() const override { return 0; }
    QString ProfileFileExtension() const override { return {}; }
    QString ProfileFileDescription() const override { return {}; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int FirmwareUpdateMethod() const override { return 0; }
    QString FirmwareFileMask() const override { return {}; }
    QString FirmwareNamePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const QString&, int&, int&) const override { return false; }
};

}  // namespace

TEST(GameLink, LinkTextsAreReadAsTheirKindAndKeptWhenUnknown) {
    struct Case {
        const char* text;
        LinkKind kind;
        const char* value;
    };
    const Case cases[] = {
        {"", LinkKind::None, ""},
        {"/opt/game/bin/game", LinkKind::Program, "/opt/game/bin/game"},
        {"/home/u/Games/x.EXE", LinkKind::Windows, "/home/u/Games/x.EXE"},
        {"C:\\Games\\x.exe", LinkKind::Windows, "C:\\Games\\x.exe"},
        {"z:/home/u/x.exe", LinkKind::Windows, "z:/home/u/x.exe"},
        {"steam:730", LinkKind::Steam, "730"},
        {"flatpak:org.example.Game", LinkKind::Flatpak, "org.example.Game"},
        // Not recognised: kept whole, compared as a program's path as before.
        {"steam:", LinkKind::Program, "steam:"},
        {"steam:0", LinkKind::Program, "steam:0"},
        {"steam:73x", LinkKind::Program, "steam:73x"},
        {"flatpak:org.example", LinkKind::Program, "flatpak:org.example"},
        {"flatpak:org.1x.Game", LinkKind::Program, "flatpak:org.1x.Game"},
        {"x.exe", LinkKind::Program, "x.exe"},
        {".exe", LinkKind::Program, ".exe"},
        {"some old text", LinkKind::Program, "some old text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GameLink link = ParseGameLink(QString::fromUtf8(c.text));
        EXPECT_EQ(link.kind, c.kind);
        EXPECT_EQ(link.value, QString::fromUtf8(c.value));
    }
}

TEST(GameLink, EachProcessMatchesExactlyTheLinksOfItsGame) {
    World w;
    const QString home = "HOME=" + w.t + "/home/u";
    w.Prefix("/home/u/.wine");
    w.File("/home/u/.wine/drive_c/Games/x.exe");
    w.File("/home/u/.wine/drive_c/Games/notx.exe");
    w.Prefix("/pfxB");
    w.File("/pfxB/drive_c/Games/x.exe");
    w.Link(w.t + "/media/disc", "/pfxB/dosdevices/d:");
    w.File("/media/disc/setup.exe");
    w.Prefix("/compat/730/pfx");
    w.File("/compat/730/pfx/drive_c/Program Files/Game/Game.exe");
    w.File("/lib/steamapps/common/Game/game.exe");
    w.File("/opt/game/bin/game");
    const QString winPath = QString(w.t).replace('/', '\\');

    const QString preloader = "/usr/lib/wine/wine64-preloader";
    const QString reaper = w.t + "/steam/ubuntu12_32/reaper";
    // Wine in the user's default prefix, another prefix, a Z: path through the loader, Proton.
    w.Process(101, preloader, {"C:\\Games\\x.exe"}, {home});
    w.Process(102, preloader, {"C:\\Games\\x.exe"}, {home, "WINEPREFIX=" + w.t + "/pfxB"});
    w.Process(103, "/usr/lib/wine/wine64",
              {"/usr/lib/wine/wine64", "Z:" + winPath + "\\lib\\steamapps\\common\\Game\\game.exe"},
              {home});
    w.Process(104, w.t + "/proton/files/bin/wine64-preloader",
              {"C:\\Program Files\\Game\\Game.exe", "-dx11"},
              {home, "WINEPREFIX=" + w.t + "/pfxB", "STEAM_COMPAT_DATA_PATH=" + w.t + "/compat/730",
               "SteamAppId=730"});
    // Steam's reaper, and a game known only by its SteamGameId.
    w.Process(105, reaper, {reaper, "SteamLaunch", "AppId=440", "--", "/x/hl2.sh"}, {home});
    w.Process(106, "/usr/bin/python3", {"python3", "run.py"}, {"SteamGameId=570"});
    w.Process(107, "/app/bin/game", {"/app/bin/game"}, {}, {},
              "[Application]\nname=org.example.Game\nruntime=x\n");
    w.Process(108, w.t + "/opt/game/bin/game", {"game"}, {home});
    // A prefix that is gone: only the file name is left to compare; a relative path in the
    // working folder; a second drive.
    w.Process(110, preloader, {"C:\\Games\\X.EXE"}, {home, "WINEPREFIX=" + w.t + "/gone"});
    w.Process(111, "/usr/lib/wine/wine64", {"wine64", "x.exe"}, {home},
              "/home/u/.wine/drive_c/Games");
    w.Process(116, preloader, {"D:\\setup.exe"}, {home, "WINEPREFIX=" + w.t + "/pfxB"});
    // Lookalikes: a native program with a .exe argument, ids that are near, another file of a
    // near name, another sandbox, an AppId that is the game's own argument.
    w.Process(109, "/usr/bin/less", {"less", "C:\\Games\\x.exe"}, {home});
    w.Process(112, reaper, {reaper, "AppId=4400"}, {"SteamAppId=4401", "SteamGameId=44"});
    w.Process(113, preloader, {"C:\\Games\\notx.exe"}, {home});
    w.Process(114, "/app/bin/game", {"/app/bin/game"}, {}, {},
              "[Application]\nname=org.example.Game2\n");
    w.Process(115, reaper, {reaper, "SteamLaunch", "--", "AppId=440"}, {});

    const std::map<char, QString> links{
        {'A', w.t + "/home/u/.wine/drive_c/Games/x.exe"},
        {'B', "C:\\Games\\x.exe"},
        {'C', w.t + "/pfxB/drive_c/Games/x.exe"},
        {'D', "steam:730"},
        {'E', "steam:440"},
        {'F', "steam:570"},
        {'G', "flatpak:org.example.Game"},
        {'H', w.t + "/opt/game/bin/game"},
        {'I', w.t + "/compat/730/pfx/drive_c/Program Files/Game/Game.exe"},
        {'K', w.t + "/lib/steamapps/common/Game/game.exe"},
        {'L', "D:\\SETUP.exe"},
        {'M', "some old text"},
    };
    const std::map<int, std::string> expected{
        {101, "AB"}, {102, "BC"}, {103, "K"},   {104, "DI"}, {105, "E"}, {106, "F"},
        {107, "G"},  {108, "H"},  {110, "ABC"}, {111, "AB"}, {116, "L"}, {109, ""},
        {112, ""},   {113, ""},   {114, ""},    {115, ""},
    };
    TestDevice device;
    for (const auto& [pid, want] : expected) {
        const RunningProcess process = w.Running(pid);
        std::string got;
        for (const auto& [name, text] : links) {
            device.SetProfileLink(0, text);
            if (IsLinkedProgram(device, 0, process)) got += name;
        }
        EXPECT_EQ(got, want) << "process " << pid;
    }
}

TEST(GameLink, WindowsPathsResolveThroughThePrefixOfTheProcess) {
    World w;
    w.Prefix("/p");
    w.File("/p/drive_c/a/b.exe");
    ProcessFacts facts;
    facts.winePrefix = w.t + "/p";
    EXPECT_EQ(ResolveWindowsPath("c:\\a\\b.exe", facts), w.t + "/p/drive_c/a/b.exe");
    EXPECT_EQ(ResolveWindowsPath("C:/a/b.exe", facts), w.t + "/p/drive_c/a/b.exe");
    EXPECT_EQ(ResolveWindowsPath("Z:" + QString(w.t).replace('/', '\\') + "\\p\\drive_c\\a\\b.exe",
                                 facts),
              w.t + "/p/drive_c/a/b.exe");
    // A missing file, an unmapped drive, a path on the current drive: not found here.
    EXPECT_TRUE(ResolveWindowsPath("C:\\a\\c.exe", facts).isEmpty());
    EXPECT_TRUE(ResolveWindowsPath("Q:\\a\\b.exe", facts).isEmpty());
    EXPECT_TRUE(ResolveWindowsPath("\\a\\b.exe", facts).isEmpty());
    EXPECT_TRUE(ResolveWindowsPath("b.exe", facts).isEmpty());
    facts.folder = w.t + "/p/drive_c/a";
    EXPECT_EQ(ResolveWindowsPath("b.exe", facts), w.t + "/p/drive_c/a/b.exe");
}

// The programs offered to link: one entry a game, newest first, each kind by what names it, and
// nothing for launchers or what cannot be linked; the filter keeps what has all its words.
TEST(RunningPrograms, EachGameOnceNewestFirstByWhatNamesIt) {
    World w;
    w.Prefix("/home/u/.wine");
    w.File("/home/u/.wine/drive_c/Games/x.exe");
    w.File("/opt/game/bin/game");
    const QString home = "HOME=" + w.t + "/home/u";
    w.Process(201, w.t + "/opt/game/bin/game", {"game"}, {});
    w.Process(202, "/usr/lib/wine/wine64-preloader", {"C:\\Games\\x.exe"}, {home});
    w.Process(203, "/usr/bin/python3", {"python3"}, {"SteamAppId=440"});
    w.Process(204, "/usr/bin/true", {"reaper"}, {"SteamAppId=440"});  // the same game
    w.Process(205, "/app/bin/g", {"g"}, {}, {}, "[Application]\nname=org.example.Game\n");
    w.Process(206, "/usr/bin/bash", {"bash"}, {});
    w.Process(207, "/usr/bin/python3", {"python3"}, {"SteamAppId=570"});
    w.Process(208, "/usr/lib/wine/wine64-preloader", {"game.exe"}, {home});  // nowhere
    w.Process(209, "/app/bin/n", {"n"}, {}, {}, "[Application]\nname=org.example.Named\n");
    const int ticks[] = {500, 300, 100, 900, 700, 800, 50, 1000, 600};
    for (int i = 0; i < 9; ++i) w.Started(201 + i, ticks[i]);

    const std::vector<RunningProgram> programs =
        ListRunningPrograms(w.t + "/proc", {SteamGame{"440", "Team Fortress 2", {}}},
                            {FlatpakApp{"org.example.Named", "Named Game"}});
    std::vector<std::pair<QString, QString>> got;
    for (const RunningProgram& p : programs) got.emplace_back(p.label, p.link);
    const QString x = w.t + "/home/u/.wine/drive_c/Games/x.exe";
    const QString game = w.t + "/opt/game/bin/game";
    const std::vector<std::pair<QString, QString>> want{
        {"Team Fortress 2  steam:440", "steam:440"},
        {"flatpak:org.example.Game", "flatpak:org.example.Game"},
        {"Named Game  flatpak:org.example.Named", "flatpak:org.example.Named"},
        {"game  " + game, game},
        {"x.exe  " + x, x},
        {"steam:570", "steam:570"},
    };
    EXPECT_EQ(got, want);

    EXPECT_TRUE(MatchesFilter(programs[0], "fortress STEAM"));
    EXPECT_TRUE(MatchesFilter(programs[0], "  "));
    EXPECT_FALSE(MatchesFilter(programs[0], "fortress 570"));
    EXPECT_TRUE(ListRunningPrograms(w.t + "/nothing", {}).empty());
}
