// rv57ctl's file transfers beside the running program or on the keyboard itself: `profile
// import FILE N [--trust-keys]`, `macro list`, `macro import FILE`, `macro export NAME FILE`.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "common/savefile.h"
#include "dbus/clientcalls.h"
#include "dbus/macroops.h"
#include "dbus/profileimport.h"
#include "device/classdevice.h"
#include "keyboard/profilecheck.h"
#include "keyboard/profilekeys.h"
#include "keyfunc/macrostore.h"

namespace rv57 {

namespace {

constexpr char kTrustKeys[] = "--trust-keys";

// The macro store needs no keyboard; without the program rv57ctl holds its lock meanwhile, so
// that the program cannot start and load the store in between.
template <class T>
Result<T> WithoutKeyboard(CliContext& ctx, const std::function<Result<T>()>& op) {
    if (!ctx.emulate && !ctx.HoldInstanceLock())
        return Error(ErrorKind::Busy, {});  // the reason is printed already
    return op();
}

void PrintMacros(const CliContext& ctx, const std::vector<remote::MacroEntry>& list) {
    auto keyName = [](int key) { return QStringLiteral("M%1").arg(key + 1); };
    if (ctx.json) {
        QJsonArray macros;
        for (const remote::MacroEntry& m : list) {
            QJsonArray keys;
            for (const remote::MacroUse& u : m.usedBy)
                keys.append(QJsonObject{{QStringLiteral("profile"), u.profile},
                                        {QStringLiteral("key"), keyName(u.key)}});
            macros.append(QJsonObject{{QStringLiteral("name"), m.name},
                                      {QStringLiteral("codes"), m.codes},
                                      {QStringLiteral("keys"), keys}});
        }
        PrintLine(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("macros"), macros}})
                                        .toJson(QJsonDocument::Compact)));
        return;
    }
    for (const remote::MacroEntry& m : list) {
        QStringList keys;
        for (const remote::MacroUse& u : m.usedBy)
            keys << QStringLiteral("profile %1 %2").arg(u.profile).arg(keyName(u.key));
        PrintLine(QStringLiteral("\"%1\"  %2 codes  %3")
                      .arg(m.name)
                      .arg(m.codes)
                      .arg(keys.isEmpty()
                               ? QStringLiteral("not on a key")
                               : QStringLiteral("on ") + keys.join(QStringLiteral(", "))));
    }
}

// The store's names, one a line, for the shell's completion: it only reads the file, never
// creating or repairing it (the program or another rv57ctl may be using it), and needs neither
// the program nor its lock. A missing or damaged store has no names.
int PrintMacroNames(const CliContext& ctx) {
    MacroStore store(ctx.configDir);
    const auto data = ReadWholeFile(store.FilePath(), MacroStoreLayout::kSize);
    if (!data || !store.LoadFromBytes(std::span<const std::uint8_t>(
                     reinterpret_cast<const std::uint8_t*>(data->constData()),
                     static_cast<std::size_t>(data->size()))))
        return kExitOk;
    for (int i = 0; i < store.Count(); ++i) PrintLine(store.MacroName(i));
    return kExitOk;
}

int PrintedOrFailed(const Error& error) {
    if (!error.Reason().empty()) PrintError(error);
    return kExitFailed;
}

}  // namespace

int CmdProfileImport(CliContext& ctx, const QStringList& argsIn) {
    QStringList args = argsIn;
    const bool trust = args.removeAll(QLatin1String(kTrustKeys)) > 0;
    bool ok = false;
    const int index = args.size() == 2 ? args.at(1).toInt(&ok, 10) : -1;
    if (!ok || index < 0 || index >= kProfileCount || args.at(1).trimmed() != args.at(1)) {
        PrintError(QStringLiteral("usage: profile import FILE N [--trust-keys] (N from 0 to 4)"));
        return kExitUsage;
    }
    // The program may run in another folder: the file is named whole.
    const QString file = QFileInfo(args.front()).absoluteFilePath();
    // The keys to trust are shown as `apply` shows them; a file that cannot be read is refused
    // below with its reason.
    if (const Result<ImportedProfile> read = ReadProfileForImport(file); read.IsOk())
        ListLaunchAndTextKeys(DescribeLaunchAndTextKeys(LaunchAndTextKeys(read.Value().record)));
    if (ThroughProgram(ctx)) return Report(remote::CallImportProfile(index, file, trust));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::ImportProfile(model, index, file, trust, nullptr);
    }));
}

bool IsMacroStoreCommand(const QString& sub) {
    return QStringList{"list", "import", "export"}.contains(sub);
}

int CmdMacroStore(CliContext& ctx, const QString& sub, const QStringList& args) {
    const bool program = ThroughProgram(ctx);
    if (sub == QLatin1String("list")) {
        if (args == QStringList{QStringLiteral("--names")}) return PrintMacroNames(ctx);
        if (!args.isEmpty()) {
            PrintError(QStringLiteral("usage: macro list"));
            return kExitUsage;
        }
        const auto list = program ? remote::CallListMacros()
                                  : WithoutKeyboard<std::vector<remote::MacroEntry>>(
                                        ctx, [] { return remote::ListMacros(); });
        if (list.IsError()) return PrintedOrFailed(list.Err());
        PrintMacros(ctx, list.Value());
        return kExitOk;
    }
    if (sub == QLatin1String("import")) {
        if (args.size() != 1) {
            PrintError(QStringLiteral("usage: macro import FILE"));
            return kExitUsage;
        }
        const QString file = QFileInfo(args.front()).absoluteFilePath();
        const auto name =
            program ? remote::CallImportMacro(file)
                    : WithoutKeyboard<QString>(ctx, [&] { return remote::ImportMacro(file); });
        if (name.IsError()) return PrintedOrFailed(name.Err());
        // The name it was stored under, which a script needs when the file's name was taken.
        if (ctx.json)
            PrintLine(
                QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("name"), name.Value()}})
                                      .toJson(QJsonDocument::Compact)));
        else
            PrintLine(name.Value());
        return kExitOk;
    }
    if (args.size() != 2) {
        PrintError(QStringLiteral("usage: macro export NAME FILE"));
        return kExitUsage;
    }
    const QString file = QFileInfo(args.at(1)).absoluteFilePath();
    const auto done = program ? remote::CallExportMacro(args.front(), file)
                              : WithoutKeyboard<void>(
                                    ctx, [&] { return remote::ExportMacro(args.front(), file); });
    if (done.IsError()) return PrintedOrFailed(done.Err());
    // The text form says nothing on success; a script reading JSON learns where the file went.
    if (ctx.json)
        PrintLine(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("name"), args.front()},
                                                        {QStringLiteral("file"), file}})
                                  .toJson(QJsonDocument::Compact)));
    return kExitOk;
}

}  // namespace rv57
