// rv57ctl firmware: check firmware files, describe the built-in image, and update the keyboard
// the way the update window does, with the state texts and a progress bar on the terminal.

#include <unistd.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "firmware/builtinimage.h"
#include "keyboard/rv57device.h"
#include "lang/stringtable.h"
#include "lang/textids.h"
#include "update/acceptance.h"
#include "update/download.h"
#include "update/flash.h"

namespace rv57 {
namespace {

// Pads to at least four digits and cuts nothing off: 0x1A2 gives 01A2, and 0x12345 gives 12345.
QString Hex4(unsigned v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// Takes the built-in English table directly, so the terminal output does not depend on the
// language chosen in the program.
QString EnglishText(int id) {
    return GetText(BuiltInTable(kEnglishTable), id);
}

// An image as check and info describe it, a line each or one JSON object.
void PrintImage(const CliContext& ctx, const QString& file, int version,
                const fw::FirmwareImage& image, bool checked) {
    const QString v = FormatVersion(static_cast<std::uint16_t>(version));
    if (ctx.json) {
        QJsonObject doc{{QStringLiteral("file"), file},
                        {QStringLiteral("version"), v},
                        {QStringLiteral("imageSum"), Hex4(image.ImageSum())},
                        {QStringLiteral("endAddress"), Hex4(image.EndAddress())}};
        if (checked) doc.insert(QStringLiteral("acceptable"), true);
        PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
        return;
    }
    if (checked) {
        PrintLine(QStringLiteral("%1: acceptable, version %2, image sum %3, end address %4")
                      .arg(file, v, Hex4(image.ImageSum()), Hex4(image.EndAddress())));
        return;
    }
    PrintLine(QStringLiteral("file %1").arg(file));
    PrintLine(QStringLiteral("version %1").arg(v));
    PrintLine(QStringLiteral("image sum %1").arg(Hex4(image.ImageSum())));
    PrintLine(QStringLiteral("end address %1").arg(Hex4(image.EndAddress())));
}

int CmdCheck(const CliContext& ctx, const QStringList& args) {
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: rv57ctl firmware check FILE"));
        return kExitUsage;
    }
    TClassDeviceRV57 model;
    fw::FirmwareImage image;
    const Result<fw::AcceptedImage> c = fw::CheckFirmwareImage(model, image, {args[0]});
    if (c.IsError()) {
        PrintError(c.Err().In(QStringLiteral("%1: not acceptable").arg(args[0]).toStdString()));
        return kExitFailed;
    }
    PrintImage(ctx, args[0], c.Value().version, image, true);
    return kExitOk;
}

int CmdInfo(const CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("usage: rv57ctl firmware info"));
        return kExitUsage;
    }
    TClassDeviceRV57 model;
    model.SetVirtualMode(true);  // registers the built-in image
    fw::FirmwareImage image;
    const Result<fw::AcceptedImage> c =
        fw::CheckFirmwareImage(model, image, fw::DeviceImageSource(model));
    const QString file = QString::fromLatin1(fw::kBuiltInFirmwareName);
    if (c.IsError()) {
        if (!ctx.json) PrintLine(QStringLiteral("file %1").arg(file));
        PrintError(c.Err().In("the built-in image is not acceptable"));
        return kExitFailed;
    }
    PrintImage(ctx, file, c.Value().version, image, false);
    return kExitOk;
}

// The update window's side of a download on a terminal: state texts on their own lines and a
// bar that is redrawn in place (only when standard output is a terminal). The device being
// updated is refused the device class's own transfers until the restart frame is out.
class TerminalUpdate : public PlainAppServices, public fw::DownloadObserver {
public:
    // Takes over only the two folders of the base services; everything about progress is answered
    // here.
    explicit TerminalUpdate(const PlainAppServices& base)
        : PlainAppServices(base.SkinsFolder(), base.ConfigFolder()),
          tty_(isatty(STDOUT_FILENO) == 1) {}

    QString GetText(int id) const override { return EnglishText(id); }
    const TClassDevice* DeviceBeingUpdated() const override { return updating; }

    void SetProgressRange(int minimum, int maximum, int value) override {
        // The range is stored first because setting the position draws at once, and it would
        // otherwise be drawn against the old limits.
        minimum_ = minimum;
        maximum_ = maximum;
        SetProgressPosition(value);
    }
    void SetProgressPosition(int value) override {
        value_ = value;
        Draw();
    }
    void RefreshProgress() override { Draw(); }
    void SetStateTextId(int id) override {
        // Ends the bar's line first, or the text would be written on behind the bar.
        EndBar();
        PrintLine(GetText(id));
    }
    void DownloadEnded() override { updating = nullptr; }
    // Adds a line break only when a bar is standing on the current line, so calling it twice
    // leaves no blank line.
    void EndBar() {
        if (barShown_) std::fputc('\n', stdout);
        barShown_ = false;
        std::fflush(stdout);
    }

    // Not owned; null while no transfer is under way.
    const TClassDevice* updating = nullptr;

private:
    void Draw() {
        if (!tty_) return;
        constexpr int kWidth = 40;
        // An empty or reversed range counts as 1, which avoids dividing by zero before a range has
        // been set.
        const int span = maximum_ > minimum_ ? maximum_ - minimum_ : 1;
        // Values outside the range are pulled to its ends. With 0 to 200 and a value of 50, done
        // is 50, filled is 10 of 40 characters and the percentage is 25; a value of 250 shows a
        // full bar and 100%.
        const int done = std::clamp(value_ - minimum_, 0, span);
        const int filled = done * kWidth / span;
        const QString bar =
            QString(filled, QLatin1Char('#')) + QString(kWidth - filled, QLatin1Char('.'));
        // The carriage return makes the next bar overwrite this one. As no line break follows, the
        // output has to be flushed by hand to appear.
        std::fprintf(stdout, "\r[%s] %3d%%", bar.toLatin1().constData(), done * 100 / span);
        std::fflush(stdout);
        barShown_ = true;
    }

    bool tty_;
    bool barShown_ = false;
    int minimum_ = 0, maximum_ = 0, value_ = 0;
};

// The keyboard as flashing needs it: claimed and identified, nothing more. Flashing reads and
// writes no profile and leaves the keyboard's settings alone, so the connection sync that the
// program runs on attach does not run here.
class FlashTarget final : public TClassDeviceRV57 {
public:
    void DeviceAttached() override { Initialised = IsConnected(); }
};

// The program's answer printed as the download here prints it: the line before it, then its
// state texts, then why it failed.
int FlashThroughProgram(const QString& file, bool force) {
    const Result<remote::FlashOutcome> outcome = remote::CallFlashFirmware(
        file.isEmpty() ? file : QFileInfo(file).absoluteFilePath(), force);
    if (outcome.IsError()) return Report(outcome.Err());
    PrintLine(outcome.Value().line);
    for (const int id : outcome.Value().states) PrintLine(EnglishText(id));
    return outcome.Value().failure ? ReportOrQuiet(*outcome.Value().failure) : kExitOk;
}

int CmdFlash(CliContext& ctx, QStringList args) {
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QLatin1String("--")))) {
        PrintError(
            QStringLiteral("usage: rv57ctl [--emulate ...] firmware flash [--force] [FILE]"));
        return kExitUsage;
    }
    // The running program owns the keyboard: it flashes it, showing the download as busy.
    if (ThroughProgram(ctx)) return FlashThroughProgram(args.value(0), force);
    TJvHidDeviceController* controller = ctx.Controller();
    if (controller == nullptr) return kExitFailed;
    TerminalUpdate window(*ctx.services);
    SetServices(&window);
    FlashTarget model;
    if (!ChooseKeyboard(ctx, model)) {
        SetServices(ctx.services.get());
        return kExitFailed;
    }
    model.SetController(controller);
    controller->OnDeviceData = [&model](TJvHidDevice* d, std::uint8_t id, const std::uint8_t* data,
                                        std::uint16_t size) {
        model.DispatchInputReport(d, id, data, size);
    };
    controller->OnDeviceChange = [&model] { model.Rescan(); };
    controller->StartMonitor();
    model.Rescan();

    const int rc = [&]() -> int {
        if (!model.IsConnected()) {
            PrintError(QStringLiteral("no RV57 keyboard found"));
            return kExitFailed;
        }
        fw::FirmwareImage image;
        const Result<void> flashed = fw::FlashFirmware(model, image, {args.value(0), force}, window,
                                                       [&](const fw::FlashPlan& plan) {
                                                           PrintLine(fw::DescribeFlash(plan));
                                                           window.updating = &model;
                                                       });
        window.updating = nullptr;
        window.EndBar();
        return ReportOrQuiet(flashed);
    }();
    controller->OnDeviceChange = nullptr;
    controller->OnDeviceData = nullptr;
    SetServices(ctx.services.get());
    return rc;
}

int CmdFirmware(CliContext& ctx, const QStringList& args) {
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("check")) return CmdCheck(ctx, rest);
    if (sub == QLatin1String("info")) return CmdInfo(ctx, rest);
    if (sub == QLatin1String("flash")) return CmdFlash(ctx, rest);
    PrintError(
        QStringLiteral("usage: rv57ctl firmware check FILE | info | flash [--force] [FILE]"));
    return kExitUsage;
}

}  // namespace

std::vector<CliCommand> FirmwareCommands() {
    return {{"firmware", "check FILE | info | flash [--force] [FILE]", CmdFirmware}};
}

}  // namespace rv57
