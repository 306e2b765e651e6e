// rv57ctl's keyboard commands: read the keyboard, synchronise it as the program does, apply a
// profile file, write a default profile, check and show profile files, check exported macros.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <memory>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "dbus/client.h"
#include "dbus/keyboardops.h"
#include "device/deviceevents.h"
#include "keyboard/profilecheck.h"
#include "keyboard/profilekeys.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

namespace rv57 {

namespace {

// apply's confirmation that the file's launch and text keys are wanted.
constexpr char kTrustKeysOption[] = "--trust-keys";

// The bytes come out in order as two lower-case digits each with nothing between them, so 0x0A
// 0xFF gives "0aff". An empty span gives an empty string.
QString Hex(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toHex());
}

// "0" to "4"; nothing otherwise.
std::optional<int> ProfileIndexArg(const QString& text) {
    // The range comes from kProfileCount, while the callers' messages spell it out as 0 to 4, so
    // both must change together. The comparison with the trimmed text refuses a number with spaces
    // around it, such as " 3", even where toInt accepts it.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < 0 || v >= kProfileCount || text.trimmed() != text) return std::nullopt;
    return v;
}

// The keyboard model claiming the keyboard through the controller's events.
class Connection {
public:
    // Constructing touches nothing. The keyboard is claimed by Open or OpenForInspection, and one
    // of them must have returned true before ReadBlocks or `model` is used.
    explicit Connection(CliContext& ctx) : ctx_(ctx) {}
    ~Connection() {
        // The controller belongs to the context and outlives this object. Its events are stopped
        // here, in the destructor's body, because `model` still exists at this point; otherwise
        // they would go on to a destroyed model. The pointer is null when the controller could not
        // be made.
        if (controller_) StopDeviceEvents(*controller_);
    }
    // A second owner would stop the controller's events while the first still depends on them.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects as the program does when the keyboard arrives: every profile is loaded first,
    // then the connection sequence reads the keyboard, merges it into the active profile and
    // writes back what must go back. False (with the reason printed) when there is no usable
    // keyboard.
    bool Open() { return Claim(std::make_unique<TClassDeviceRV57>(), true); }

    // Claims the keyboard without synchronising (see InspectingModel).
    bool OpenForInspection() { return Claim(std::make_unique<InspectingModel>(), false); }

    // Reads the keyboard's three blocks into the model's buffers.
    bool ReadBlocks() {
        // The connection is tested again because the keyboard may have gone since Claim succeeded.
        // With it gone, the && skips the read and the same message is printed.
        if (model->IsConnected() && model->ReadKeyboardData()) return true;
        PrintError(QStringLiteral("the keyboard did not answer while its memory was read"));
        return false;
    }

    // Null until Claim has a controller. After a failed Claim it may be set without being usable,
    // so callers go by the returned bool and not by this pointer.
    std::unique_ptr<TClassDeviceRV57> model;

private:
    // A model that claims the keyboard and answers its replies but leaves it as it is: no
    // connection sequence (which may write a profile back) and no re-read when the keyboard
    // reports a change of its own (which may too).
    class InspectingModel : public TClassDeviceRV57 {
    public:
        // Deliberately empty: calling the base version here would bring back the connection
        // sequence that an inspection must avoid.
        void DeviceAttached() override {}
        bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data,
                               std::uint16_t size) override {
            // The id, the exact size and the pointer are tested before the report is copied, so
            // Assign gets a full reply. A self-change notice ends here with true. Other reports go
            // to the base class, which still needs the replies to this program's own read
            // commands.
            if (reportId == kCommandReportId && size == kReplySize && data != nullptr) {
                ReplyReport r;
                r.Assign(std::span<const std::uint8_t>(data, size));
                if (r.Get<ReplyReport::Code>() == kNotifySelfChanged) return true;
            }
            return TClassDeviceRV57::HandleInputReport(reportId, data, size);
        }
    };

    // Takes ownership of the model and stops at the first step that fails, with the reason already
    // printed. What was set up until then stays in the members, and the destructor undoes the
    // event routing.
    bool Claim(std::unique_ptr<TClassDeviceRV57> m, bool loadProfiles) {
        controller_ = ctx_.Controller();
        if (controller_ == nullptr) return false;
        model = std::move(m);
        if (!ChooseKeyboard(ctx_, *model)) return false;
        // Routing comes before monitoring and before Rescan, because claiming the keyboard relies
        // on its input reports reaching the model. With the order reversed, a reply could arrive
        // with nobody to take it.
        RouteDeviceEvents(*controller_, *model);
        controller_->StartMonitor();
        // As at start-up: every profile is loaded before the keyboard is seen, so that a
        // write-back saves the user's profiles and not blank ones.
        if (loadProfiles) model->CreatePages(QString(), nullptr, 0, 0);
        // The result is looked at right after this call, with no waiting in between: a keyboard
        // that is not claimed by the time Rescan returns counts as absent.
        model->Rescan();
        if (!model->IsConnected()) {
            PrintError(QStringLiteral("no RV57 keyboard found"));
            return false;
        }
        // This holds for a mere inspection as well as for a synchronisation, since both go through
        // Claim. The message gives the supported range so that the user can tell a too old
        // firmware from a too new one.
        if (!model->FirmwareSupported) {
            PrintError(
                QStringLiteral("the keyboard's firmware version %1 is not supported (%2 to %3)")
                    .arg(FormatVersion(static_cast<std::uint16_t>(model->FirmwareVersion)),
                         FormatVersion(model->MinFirmwareVersion()),
                         FormatVersion(model->MaxFirmwareVersion())));
            return false;
        }
        return true;
    }

    // Borrowed, like the controller below: the context must outlive the Connection, whose
    // destructor still uses that controller.
    CliContext& ctx_;
    TJvHidDeviceController* controller_ = nullptr;
};

// The last two bytes hold the sum of those before them, low byte first: a block ending in 34 12 is
// good when Sum16 of the rest is 0x1234. The block must have at least two bytes, or the
// subtraction wraps round; PrintBlocks tests the sizes before it calls this.
bool Sum16Ok(std::span<const std::uint8_t> block) {
    const std::size_t body = block.size() - 2;
    return Sum16(block.first(body)) == LoadLE<std::uint16_t>(block.data() + body);
}

// Prints the keyboard's blocks as read and whether their checksums hold (one JSON object with
// --json): exit 0 when they do, 1 when they do not.
int PrintBlocks(const CliContext& ctx, std::span<const std::uint8_t> settings,
                std::span<const std::uint8_t> lighting, std::span<const std::uint8_t> keys) {
    // The exact sizes are what keeps the record slicing and the checksum reads below inside the
    // spans. It matters most for blocks received from the running program, whose lengths come from
    // outside this process.
    if (settings.size() != kSettingsSize || lighting.size() != kLightingSize ||
        keys.size() != kDeviceKeyCount * kDeviceKeyRecordSize) {
        PrintError(QStringLiteral("the keyboard's memory was read short"));
        return kExitFailed;
    }
    // One flag gathers the result for the two blocks and the key records. After the first bad sum
    // the && skips the later sums, but the records are still listed, so a damaged keyboard can be
    // looked at in full.
    bool ok = Sum16Ok(settings) && Sum16Ok(lighting);
    QJsonArray keyList;
    QStringList keyLines;
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const auto record = keys.subspan(k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
        ok = ok && Sum16Ok(record);
        keyList.append(Hex(record));
        // Keys count from 0 here, so the first line is key0, whereas ShowProfile counts from 1.
        keyLines << QStringLiteral("key%1 ").arg(k) + Hex(record);
    }
    if (ctx.json) {
        const QJsonObject doc{{QStringLiteral("settings"), Hex(settings)},
                              {QStringLiteral("lighting"), Hex(lighting)},
                              {QStringLiteral("keys"), keyList},
                              {QStringLiteral("checksumsOk"), ok}};
        PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
    } else {
        PrintLine(QStringLiteral("settings ") + Hex(settings));
        PrintLine(QStringLiteral("lighting ") + Hex(lighting));
        for (const QString& line : keyLines) PrintLine(line);
        PrintLine(ok ? QStringLiteral("checksums ok") : QStringLiteral("checksums bad"));
    }
    // The exit code is the same for text and JSON, so a script can test it without parsing the
    // output.
    return ok ? kExitOk : kExitFailed;
}

// Prints the model's buffers without asking the keyboard, so ReadBlocks must have filled them
// first.
int PrintBlocks(const CliContext& ctx, TClassDeviceRV57& m) {
    return PrintBlocks(ctx, m.KeyboardSettings(), m.KeyboardLighting(), m.KeyboardKeys());
}

// The span does not own the bytes: the array must stay alive and unchanged while it is used. The
// callers keep it inside the Result they hold until PrintBlocks returns.
std::span<const std::uint8_t> SpanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Shows what the keyboard holds, changing nothing: no write to the keyboard, no file written
// (the model gets no configuration folder). Beside the running program, the program reads it.
int CmdRead(CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("read takes no arguments"));
        return kExitUsage;
    }
    // Decided before a Connection is made, because the context's controller refuses a real
    // keyboard while the program runs.
    if (ThroughProgram(ctx)) {
        const Result<remote::KeyboardBlocks> read = remote::CallReadKeyboard();
        if (read.IsError()) {
            PrintError(read.Err());
            return kExitFailed;
        }
        const remote::KeyboardBlocks& b = read.Value();
        return PrintBlocks(ctx, SpanOf(b.settings), SpanOf(b.lighting), SpanOf(b.keys));
    }
    // Declared before the Connection and therefore destroyed after it, so the model has no
    // configuration folder at any time in its life, its teardown included.
    const NoConfigScope noFiles;
    Connection c(ctx);
    if (!c.OpenForInspection() || !c.ReadBlocks()) return kExitFailed;
    return PrintBlocks(ctx, *c.model);
}

// Connects as the program does when the keyboard arrives, then shows what the keyboard holds.
int CmdSync(CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("sync takes no arguments"));
        return kExitUsage;
    }
    // Beside the program, the program runs its own synchronisation, on its GUI thread.
    if (ThroughProgram(ctx)) {
        // Two kinds of failure come back. An error means that there are no blocks to show; an
        // outcome with a failure still carries the blocks, which are printed after the reason, and
        // the command then returns 1 even when their checksums hold.
        const Result<remote::SyncOutcome> synced = remote::CallSyncKeyboard();
        if (synced.IsError()) {
            PrintError(synced.Err());
            return kExitFailed;
        }
        const remote::KeyboardBlocks& b = synced.Value().blocks;
        if (synced.Value().failure) PrintError(*synced.Value().failure);
        const int printed =
            PrintBlocks(ctx, SpanOf(b.settings), SpanOf(b.lighting), SpanOf(b.keys));
        return synced.Value().failure ? kExitFailed : printed;
    }
    // Open has already merged and written back by the time it returns, so the separate ReadBlocks
    // shows what the keyboard holds after the synchronisation.
    Connection c(ctx);
    if (!c.Open() || !c.ReadBlocks()) return kExitFailed;
    // A file that could not be saved, or a write-back the keyboard did not take (both told);
    // else a sequence cut short, which the keyboard's blocks show.
    const bool failed = c.model->TakeFailure().has_value();
    // OutOfStep is asked for a reason only when no failure was told before, so the user does not
    // get two messages for one problem.
    if (!failed)
        if (const std::optional<Error> apart = remote::OutOfStep(*c.model)) PrintError(*apart);
    const int printed = PrintBlocks(ctx, *c.model);
    // The || binds tighter than the ?:, so a told failure or a keyboard out of step gives 1.
    // Otherwise PrintBlocks decides, which still gives 1 for a bad checksum.
    return failed || remote::OutOfStep(*c.model) ? kExitFailed : printed;
}

// Whatever can be refused from the arguments and the file alone is refused first: usage, size,
// format, ranges, and keys the user has not agreed to. The keyboard or the running program comes
// into it after that, so a bad file changes nothing.
int CmdApply(CliContext& ctx, const QStringList& argsIn) {
    QStringList args = argsIn;
    std::optional<int> profile;
    const qsizetype opt = args.indexOf(QStringLiteral("--profile"));
    if (opt >= 0) {
        // The assignment inside the condition is intended: an empty optional, from a bad number,
        // leads to the usage error just as a missing value does.
        if (opt + 1 >= args.size() || !(profile = ProfileIndexArg(args.at(opt + 1)))) {
            PrintError(QStringLiteral("--profile needs a profile number from 0 to 4"));
            return kExitUsage;
        }
        // Removes the option with its value: "p.bin --profile 2" has the option at index 1 and
        // leaves "p.bin". A second --profile stays in the list and is caught by the count of
        // arguments below.
        args.remove(opt, 2);
    }
    const bool trustKeys = args.removeAll(QLatin1String(kTrustKeysOption)) > 0;
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: apply FILE [--profile N] [--trust-keys]"));
        return kExitUsage;
    }
    const QString file = args.front();
    // Read once: what is checked and shown is what is imported, whatever happens to the file.
    const auto bytes = ReadRegularFile(file, static_cast<qint64>(kProfileSize) + 1);
    if (bytes.IsError()) {
        PrintError(QStringLiteral("refused: %1").arg(QString::fromStdString(bytes.Err().Reason())));
        return kExitFailed;
    }
    // Parsing comes first because the range check needs a whole record to look at. Both use the
    // bytes already in memory.
    const auto parsed = ParseProfileBytes(bytes.Value());
    if (parsed.IsError()) {
        PrintError(parsed.Err().In(file.toStdString() + " is refused"));
        return kExitFailed;
    }
    if (const auto ranged = CheckProfileRanges(parsed.Value()); ranged.IsError()) {
        PrintError(QStringLiteral("%1 is refused: %2")
                       .arg(file, QString::fromStdString(ranged.Err().Reason())));
        return kExitFailed;
    }
    // The list is printed even when --trust-keys was given, so the user sees what is being taken.
    // The option decides only whether the command goes on.
    if (ListLaunchAndTextKeys(DescribeLaunchAndTextKeys(LaunchAndTextKeys(parsed.Value())))) {
        if (!trustKeys) {
            PrintError(QStringLiteral("%1 is refused: give %2 to take these keys")
                           .arg(file, QLatin1String(kTrustKeysOption)));
            return kExitFailed;
        }
    }
    // -1 stands for "no --profile given" on both ways below; ProfileIndexArg can never return it.
    const int target = profile.value_or(-1);
    if (ThroughProgram(ctx)) {
        // The bytes already checked are sent, not just the path, so the program does not depend on
        // the file still being the same.
        const Result<void> applied = remote::CallApplyProfile(bytes.Value(), target, file, true);
        if (applied.IsOk()) return kExitOk;
        PrintError(applied.Err());
        return kExitFailed;
    }
    // Opening synchronises first, so the file is applied to a model that already holds the user's
    // saved profiles and the keyboard's present state.
    Connection c(ctx);
    if (!c.Open()) return kExitFailed;
    TClassDeviceRV57& m = *c.model;
    // The connection may already have failed to save a file (told on stderr).
    if (m.TakeFailure()) return kExitFailed;
    QStringList told;
    // The present handler is kept so that the wrapper can pass each text on and so that it can be
    // put back afterwards. The wrapper merely notes what the user has already been told.
    const auto tell = ctx.services->onTellUser;
    ctx.services->onTellUser = [&](const QString& text) {
        told << text;
        if (tell) tell(text);
    };
    const Result<void> applied =
        remote::ApplyProfileBytes(m, bytes.Value(), target, file, true, nullptr);
    // Must happen before this function returns: the services belong to the context and live on,
    // while the wrapper refers to the locals `told` and `tell`.
    ctx.services->onTellUser = tell;
    if (applied.IsOk()) return kExitOk;
    // A reason the model told as it happened is printed once.
    if (!told.contains(QString::fromStdString(applied.Err().Reason()))) PrintError(applied.Err());
    return kExitFailed;
}

// Works on a file alone. It is given no context, so it needs neither a keyboard nor the running
// program.
int CmdProfileDefault(const QStringList& args) {
    if (args.size() != 2) {
        PrintError(QStringLiteral("usage: profile default N FILE"));
        return kExitUsage;
    }
    const auto index = ProfileIndexArg(args.at(0));
    if (!index) {
        PrintError(QStringLiteral("the profile number must be 0 to 4"));
        return kExitUsage;
    }
    // The record is made for the given number, so N matters to the contents and not just to the
    // check of the arguments.
    const ProfileRecord p = ProfileRecord::Default(*index);
    if (const auto written = WriteFileAtomic(args.at(1), p.span()); written.IsError()) {
        PrintError(
            QStringLiteral("cannot write %1").arg(QString::fromStdString(written.Err().Reason())));
        return kExitFailed;
    }
    return kExitOk;
}

// Prints the reason itself, so a caller that gets nothing back just returns the failure code.
std::optional<ProfileRecord> LoadChecked(const QString& file) {
    auto checked = ReadCheckedProfile(file);
    if (checked.IsError()) {
        PrintError(QString::fromStdString(checked.Err().Reason()));
        return std::nullopt;
    }
    return checked.Value();
}

// The position is the effect number stored in the settings block, 0 to 17, so entries must not be
// sorted or removed. The texts are part of what `profile show` prints.
constexpr std::array<const char*, 18> kEffectNames{"No trace of snow",    "Drip",
                                                   "Constantly bright",   "Breathe",
                                                   "Trial of light",      "Flow by direction",
                                                   "Colorful clouds",     "Meteor",
                                                   "Peak circuit",        "Starry",
                                                   "Running away",        "Speed passion",
                                                   "Hundreds of flowers", "Dapeng wings",
                                                   "Right and left",      "Digital age",
                                                   "Thick and thin hair", "Zhongzhichengcheng"};
// Indexed by the stored side light effect, 0 to 4, in a numbering separate from the backlight's:
// Breathe is 4 here and 3 above.
constexpr std::array<const char*, 5> kSideEffectNames{"OFF", "Streamer", "Colorful cycle",
                                                      "All light", "Breathe"};
// Shared by the effect colour, the side light colour and the paint colour, which are all stored as
// positions in this list.
constexpr std::array<const char*, 9> kColourNames{"red",  "orange", "yellow", "green",      "cyan",
                                                  "blue", "purple", "white",  "multicolour"};

// Effect 3 becomes "3 (Breathe)"; effect 18, past the end of the list, becomes plain "18". The
// negative test must come before the cast to size_t, which would turn -1 into a huge index.
QString Named(int value, std::span<const char* const> names) {
    if (value >= 0 && value < static_cast<int>(names.size()))
        return QStringLiteral("%1 (%2)").arg(value).arg(
            QLatin1String(names[static_cast<std::size_t>(value)]));
    return QString::number(value);
}

// "linked application" as a JSON key: "linkedApplication"; "key 1 program": "key1Program".
QString JsonKey(const QString& label) {
    // A digit uses up the pending capital unchanged, so in "key 1 program" the second space is
    // what raises the p. Labels must stay distinct after this joining, or a later value would
    // replace an earlier one in the JSON object.
    QString key;
    bool upper = false;
    for (const QChar c : label) {
        if (c == QLatin1Char(' ')) {
            upper = true;
            continue;
        }
        key += upper ? c.toUpper() : c;
        upper = false;
    }
    return key;
}

// What a profile file holds, a line each; with --json one object of the same lines, each
// label a key (JsonKey) and each value the text the line shows (null for "(none)").
void ShowProfile(const CliContext& ctx, const ProfileRecord& p) {
    // Both output forms are made from this one list, so a line added below appears in the text and
    // in the JSON. The text keeps this order; QJsonObject keeps its own, by key.
    std::vector<std::pair<QString, QString>> lines;
    auto line = [&](const QString& name, const QString& value) { lines.emplace_back(name, value); };
    // The loop that builds the JSON recognises this exact text and writes null for it, so the two
    // must be changed together.
    auto orNone = [](const QString& s) { return s.isEmpty() ? QStringLiteral("(none)") : s; };
    line(QStringLiteral("name"), p.NameText());
    line(QStringLiteral("linked application"), orNone(p.LinkText()));
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        KeyRecord record;
        record.Assign(std::span<const std::uint8_t>(p.KeyAction(k), kKeyRecordSize));
        const QString path = ReadUtf16Buffer(p.ProgramPath(k));
        const QString text = ReadUtf16Buffer(p.SendString(k));
        // Shown from 1, so index 0 is "key 1". The program and string lines follow only when there
        // is something in them; in JSON their keys are then absent, not null.
        line(QStringLiteral("key %1").arg(k + 1), KeyFunctionName(record, path, text));
        if (!path.isEmpty()) line(QStringLiteral("key %1 program").arg(k + 1), path);
        if (!text.isEmpty()) line(QStringLiteral("key %1 string").arg(k + 1), text);
    }
    const SettingsBlock s = p.SettingsCopy();
    using S = SettingsBlock;
    line(QStringLiteral("game mode"),
         s.Get<S::GameMode>() ? QStringLiteral("on") : QStringLiteral("off"));
    // A set of bits, of which the four tested here have a text: 0x05 gives "Shift+Tab off, Alt+F4
    // off". Other bits are not shown.
    const int options = s.Get<S::GameModeOptions>();
    QStringList opts;
    if (options & 0x01) opts << QStringLiteral("Shift+Tab off");
    if (options & 0x02) opts << QStringLiteral("Alt+Tab off");
    if (options & 0x04) opts << QStringLiteral("Alt+F4 off");
    if (options & 0x40) opts << QStringLiteral("WASD and arrows swapped");
    // This "none" has no brackets, so it stays a string in JSON and does not become null.
    line(QStringLiteral("game mode options"),
         opts.isEmpty() ? QStringLiteral("none") : opts.join(QStringLiteral(", ")));
    line(QStringLiteral("key mode"), s.Get<S::KeyMode>() ? QStringLiteral("full-key rollover")
                                                         : QStringLiteral("16-key rollover"));
    // The stored index counts from 0 and is shown from 1, in step with the "user matrix" lines
    // below. The effect lines follow in either case, so in user mode they show the stored effect
    // and not the active one.
    line(QStringLiteral("backlight"),
         s.Get<S::UserMode>() ? QStringLiteral("user mode %1").arg(s.Get<S::UserModeIndex>() + 1)
                              : QStringLiteral("effect"));
    line(QStringLiteral("effect"), Named(s.Get<S::Effect>(), kEffectNames));
    line(QStringLiteral("effect colour"), Named(s.Get<S::EffectColour>(), kColourNames));
    line(QStringLiteral("effect speed"), QString::number(s.Get<S::EffectSpeed>()));
    line(QStringLiteral("brightness"), QString::number(s.Get<S::Brightness>()));
    line(QStringLiteral("side light effect"), Named(s.Get<S::SideEffect>(), kSideEffectNames));
    line(QStringLiteral("side light colour"), Named(s.Get<S::SideColour>(), kColourNames));
    line(QStringLiteral("side light speed"), QString::number(s.Get<S::SideSpeed>()));
    line(QStringLiteral("side light brightness"), QString::number(s.Get<S::SideBrightness>()));
    // A bad checksum is reported as a value like the others and does not change the exit code.
    line(QStringLiteral("settings checksum"),
         s.ChecksumOk() ? QStringLiteral("ok") : QStringLiteral("bad"));
    const LightingBlock l = p.LightingCopy();
    for (std::size_t i = 0; i < kMatrixCount; ++i) {
        const auto m = l.Matrix(i);
        // Counts cells that are not zero, whatever value they hold: 0, 3, 0, 8 counts as 2 lit
        // cells.
        const auto lit = std::count_if(m.begin(), m.end(), [](std::uint8_t v) { return v != 0; });
        line(QStringLiteral("user matrix %1").arg(i + 1), QStringLiteral("%1 lit cells").arg(lit));
    }
    line(QStringLiteral("lighting checksum"),
         l.ChecksumOk() ? QStringLiteral("ok") : QStringLiteral("bad"));
    // The delay goes in steps of a quarter second starting at a quarter: 0 gives 0.25 s and 3
    // gives 1.00 s. The raw number is printed beside it.
    const int delay = p.Get<ProfileRecord::RepeatDelay>();
    const int speed = p.Get<ProfileRecord::RepeatSpeed>();
    // In floating point: a stored value of any size must not overflow the sum.
    line(QStringLiteral("repeat delay"),
         QStringLiteral("%1 (%2 s)")
             .arg(delay)
             .arg((static_cast<double>(delay) * 250 + 250) / 1000.0, 0, 'f', 2));
    // The rate runs in a straight line from 2.50 per second at 0 to 30.00 at 31; 10 gives 11.37.
    // The factor 27.5 makes the division a floating-point one.
    line(QStringLiteral("repeat speed"),
         QStringLiteral("%1 (%2 per second)")
             .arg(speed)
             .arg(static_cast<float>(speed * 27.5 / 31 + 2.5), 0, 'f', 2));
    line(QStringLiteral("paint colour"), Named(p.Get<ProfileRecord::PaintColour>(), kColourNames));
    if (!ctx.json) {
        for (const auto& [name, value] : lines)
            PrintLine(QStringLiteral("%1: %2").arg(name, value));
        return;
    }
    QJsonObject doc;
    for (const auto& [name, value] : lines)
        doc.insert(JsonKey(name),
                   value == QLatin1String("(none)") ? QJsonValue() : QJsonValue(value));
    PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
}

int CmdProfile(CliContext& ctx, const QStringList& argsIn) {
    // The subcommand's name is taken off first, so the argument counts tested in each handler
    // leave it out. The handlers are tried in turn, and what falls through is `check` or `show`,
    // which share the loading below.
    QStringList args = argsIn;
    if (args.isEmpty()) {
        PrintError(QStringLiteral(
            "usage: profile default N FILE | check FILE | show FILE | list | activate N | rename "
            "N NAME | link N TARGET|--none | export N FILE | import FILE N [--trust-keys]"));
        return kExitUsage;
    }
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("default")) return CmdProfileDefault(args);
    if (sub == QLatin1String("import")) return CmdProfileImport(ctx, args);
    if (IsLiveProfileCommand(sub)) return CmdProfileLive(ctx, sub, args);
    if (sub != QLatin1String("check") && sub != QLatin1String("show")) {
        PrintError(QStringLiteral("unknown profile command %1").arg(sub));
        return kExitUsage;
    }
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: profile %1 FILE").arg(sub));
        return kExitUsage;
    }
    // For `check` this is the whole work: a good file prints nothing and gives 0. `show` passes
    // the same checks before anything is displayed.
    const auto record = LoadChecked(args.front());
    if (!record) return kExitFailed;
    if (sub == QLatin1String("show")) ShowProfile(ctx, *record);
    return kExitOk;
}

int CmdMacro(CliContext& ctx, const QStringList& args) {
    // The store commands are sorted out first because they bring their own argument rules; the
    // count of two below fits `check` alone.
    if (!args.isEmpty() && IsMacroStoreCommand(args.front()))
        return CmdMacroStore(ctx, args.front(), args.mid(1));
    if (args.size() != 2 || args.front() != QLatin1String("check")) {
        PrintError(
            QStringLiteral("usage: macro check FILE | list | import FILE | export NAME FILE"));
        return kExitUsage;
    }
    // Only success or failure is used here; the key record it yields is dropped, and nothing is
    // stored.
    const Result<KeyRecord> check = CheckMacroFileAt(args.at(1));
    if (check.IsError()) {
        PrintError(check.Err().In(args.at(1).toStdString()));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

// The return value says whether anything was listed, not whether it is acceptable: refusing is
// left to the caller, as in CmdApply. An empty list prints nothing, not even the heading.
bool ListLaunchAndTextKeys(const QStringList& described) {
    if (described.isEmpty()) return false;
    PrintLine(QStringLiteral("the profile has keys that start programs or type text:"));
    for (const QString& line : described) PrintLine(QStringLiteral("  ") + line);
    return true;
}

// The model lives until `work` returns, so `work` must not keep the reference. True means that the
// keyboard was connected; a failure inside `work` has to be carried out by `work` itself, for
// example through a captured variable.
bool WithConnectedKeyboard(CliContext& ctx, const std::function<void(TClassDeviceRV57&)>& work) {
    Connection c(ctx);
    if (!c.Open()) return false;
    work(*c.model);
    return true;
}

// The second field is text for the usage message. Nothing here parses it, so it must be kept in
// step by hand with what each handler accepts.
std::vector<CliCommand> KeyboardCommands() {
    return {
        {"read", "", CmdRead},
        {"sync", "", CmdSync},
        {"apply", "FILE [--profile N] [--trust-keys]", CmdApply},
        {"profile",
         "default N FILE | check FILE | show FILE | list | activate N | rename N NAME | link N "
         "TARGET|--none | export N FILE | import FILE N [--trust-keys]",
         CmdProfile},
        {"macro", "check FILE | list | import FILE | export NAME FILE", CmdMacro},
    };
}

}  // namespace rv57
