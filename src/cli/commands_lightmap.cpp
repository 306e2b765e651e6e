// rv57ctl's user light maps and LED preview, beside the running program or on the keyboard
// itself: `light map N [--clear] [--key KEY=COLOUR ...]` and `light preview [--png FILE]`.

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "common/keyboardkeys.h"
#include "common/savefile.h"
#include "dbus/clientcalls.h"
#include "dbus/keyboardops.h"
#include "dbus/lightops.h"

namespace rv57 {

namespace {

// The loop stops one short of the end, so the last entry of ScriptColours() is left out here;
// CmdLight, whose colours go one number further, lists the whole table. Writing the test as i + 1
// < size also keeps an empty table from wrapping round below zero.
QString BasicColourNames() {
    QStringList names;
    for (std::size_t i = 0; i + 1 < remote::ScriptColours().size(); ++i)
        names << QLatin1String(remote::ScriptColours()[i]);
    return names.join(QStringLiteral(", "));
}

}  // namespace

// Reads the whole command line into `clear` and `cells` before anything is sent, so a mistake in
// the last option ends with kExitUsage and no key of the map changed.
int CmdLightMap(CliContext& ctx, const QStringList& argsIn) {
    const QString usage =
        QStringLiteral("usage: light map N [--clear] [--key KEY=COLOUR ...] (N from 1 to 5)");
    QStringList args = argsIn;
    if (args.isEmpty()) {
        PrintError(usage);
        return kExitUsage;
    }
    bool ok = false;
    const int map = args.front().toInt(&ok, 10);
    // toInt skips spaces around a number, so the comparison with the trimmed text is what refuses
    // " 3". The two messages state 1 to 5 in words and have to follow kFirstUserMap and
    // kLastUserMap if those change.
    if (!ok || map < remote::kFirstUserMap || map > remote::kLastUserMap ||
        args.front().trimmed() != args.front()) {
        PrintError(QStringLiteral("the user map number must be 1 to 5"));
        return kExitUsage;
    }
    args.removeFirst();
    // --clear sets a flag wherever it stands among the options, so its place relative to --key is
    // lost. The cells do keep the order they were given in, and a key named twice is passed on
    // twice.
    bool clear = false;
    std::vector<remote::MapCell> cells;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--clear")) {
            clear = true;
            continue;
        }
        // A --key with nothing after it is caught here, before takeFirst() would be called on an
        // empty list.
        if (opt != QLatin1String("--key") || args.isEmpty()) {
            PrintError(usage);
            return kExitUsage;
        }
        const QString cell = args.takeFirst();
        // "ESC=red" splits at 3 into "ESC" and "red". Asking for eq > 0 refuses both a word
        // without '=' (-1) and one with no key before it (0); the message then shows the whole
        // word, as there is no key part to name.
        const qsizetype eq = cell.lastIndexOf(QLatin1Char('='));
        const auto key = eq > 0 ? remote::KeyByName(cell.left(eq)) : std::nullopt;
        if (!key) {
            PrintError(QStringLiteral("unknown key %1; keys are named as the key list names them "
                                      "(KEY_ESC or ESC, KEY_F1 or F1, ...)")
                           .arg(eq > 0 ? cell.left(eq) : cell));
            return kExitUsage;
        }
        const auto colour = remote::MapColourByName(cell.mid(eq + 1));
        if (!colour) {
            PrintError(QStringLiteral("unknown colour %1 for a key; the colours are %2 (or 0 to "
                                      "7) and off")
                           .arg(cell.mid(eq + 1), BasicColourNames()));
            return kExitUsage;
        }
        cells.push_back({*key, *colour});
    }
    // Either way the same map number, clear flag and cells are handed over; only the route and the
    // reporting function differ.
    if (ThroughProgram(ctx)) return Report(remote::CallSetLightMap(map, clear, cells));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::SetLightMap(model, map, clear, cells, nullptr);
    }));
}

namespace {

// Gives six lower-case digits, padded with zeros: 0x0000FF becomes "0000ff". The mask drops a top
// byte, which would otherwise make the text eight digits long.
QString Hex(std::uint32_t rgb) {
    return QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// The key table in the keyboard's rows: a row begins at each of these keys.
std::vector<std::vector<int>> KeyRows() {
    // Only membership counts here, not the order of the names. A name that is not spelled as in
    // kKeyboardKeyNames starts no row and raises no error: its keys just stay on the row before.
    static constexpr std::array<std::string_view, 6> kRowStarts{
        "KEY_GRAVE_ACCENT", "KEY_TAB",   "KEY_CAPSLOCK",
        "KEY_LSHIFT",       "KEY_LCTRL", "KEY_NONUS_BACK_OBLIQUELINE"};
    // Starts with one empty row to take the keys that stand before the first row start in the
    // table; without it rows.back() would have nothing to refer to.
    std::vector<std::vector<int>> rows(1);
    for (std::size_t k = 0; k < kKeyboardKeyNames.size(); ++k) {
        if (std::ranges::find(kRowStarts, kKeyboardKeyNames[k]) != kRowStarts.end())
            rows.emplace_back();
        // What is stored is the key's index in kKeyboardKeyNames. The printing and drawing code
        // looks it up among the frame's key numbers, so both must count keys the same way.
        rows.back().push_back(static_cast<int>(k));
    }
    return rows;
}

// Goes by keyboard row rather than by the frame's order, which is why the colours are first put in
// a map by key. Keys missing from the frame are skipped, and a row with none of its keys in the
// frame prints no line.
void PrintFrameText(const remote::LightFrame& frame) {
    std::map<int, std::uint32_t> lit;
    for (const auto& k : frame.keys) lit[k.key] = k.rgb;
    for (const std::vector<int>& row : KeyRows()) {
        QStringList cells;
        for (int key : row)
            if (lit.count(key))
                cells << QStringLiteral("%1 %2").arg(remote::ShortKeyName(key), Hex(lit[key]));
        if (!cells.isEmpty()) PrintLine(cells.join(QStringLiteral("  ")));
    }
    QStringList states;
    // Names and states are paired by index, so StateLightNames() needs an entry for each state in
    // the frame, in the same order.
    for (std::size_t j = 0; j < frame.states.size(); ++j)
        states << QStringLiteral("%1 %2").arg(
            QLatin1String(remote::StateLightNames()[j]),
            frame.states[j] ? QStringLiteral("on") : QStringLiteral("off"));
    PrintLine(QStringLiteral("state  ") + states.join(QStringLiteral("  ")));
    QStringList side;
    // The text numbers the side lights from 1, while in the JSON form they are a plain array
    // counted from 0.
    for (std::size_t j = 0; j < frame.side.size(); ++j)
        side << QStringLiteral("%1 %2").arg(j + 1).arg(Hex(frame.side[j]));
    PrintLine(QStringLiteral("side  ") + side.join(QStringLiteral("  ")));
}

void PrintFrameJson(const remote::LightFrame& frame) {
    QJsonArray keys;
    // Keys stay in the frame's order here, without the grouping into rows that the text form does.
    for (const auto& k : frame.keys)
        keys.append(QJsonObject{{QStringLiteral("key"), remote::ShortKeyName(k.key)},
                                {QStringLiteral("colour"), QLatin1Char('#') + Hex(k.rgb)}});
    QJsonObject states;
    // QJsonObject keeps its members sorted by name, so a reader must find a state light by its
    // name and not by its position.
    for (std::size_t j = 0; j < frame.states.size(); ++j)
        states.insert(QLatin1String(remote::StateLightNames()[j]), frame.states[j]);
    QJsonArray side;
    for (std::uint32_t rgb : frame.side) side.append(QLatin1Char('#') + Hex(rgb));
    const QJsonObject doc{{QStringLiteral("keys"), keys},
                          {QStringLiteral("state"), states},
                          {QStringLiteral("side"), side}};
    PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
}

// The frame as a picture: the keys in their rows (a key without an LED grey), then the state
// lights and the side lights, each a square of its colour.
QByteArray FramePng(const remote::LightFrame& frame) {
    constexpr int kCell = 20, kGap = 4;
    constexpr QRgb kBackground = 0xFF303030, kNoLed = 0xFF707070, kStateOn = 0xFFA6CAF0,
                   kStateOff = 0xFF000000;
    const auto rows = KeyRows();
    // Starting from the number of side lights makes the picture wide enough for them even if each
    // key row is shorter. The state lights must fit in the same width.
    std::size_t widest = frame.side.size();
    for (const auto& row : rows) widest = std::max(widest, row.size());
    // Each square takes 24 pixels with its gap, and one more gap closes the right edge: 15 columns
    // give 15 * 24 + 4 = 364.
    const int width = static_cast<int>(widest) * (kCell + kGap) + kGap;
    // The 2 added lines are for the state and side lights, and the second gap makes room for their
    // shift downwards. With 7 key rows the height is 9 * 24 + 8 = 224; the side lights then cover
    // 200 to 219, leaving 4 below.
    const int height = static_cast<int>(rows.size() + 2) * (kCell + kGap) + 2 * kGap;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBackground);
    // `extra` moves a square further down; the two lines of lights use it to stand a little apart
    // from the keys.
    auto square = [&](int column, int line, QRgb colour, int extra = 0) {
        const int x0 = kGap + column * (kCell + kGap);
        const int y0 = kGap + line * (kCell + kGap) + extra;
        for (int y = y0; y < y0 + kCell; ++y)
            for (int x = x0; x < x0 + kCell; ++x) image.setPixel(x, y, colour);
    };
    std::map<int, std::uint32_t> lit;
    for (const auto& k : frame.keys) lit[k.key] = k.rgb;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto it = lit.find(rows[r][c]);
            // A key that is in the frame with colour 0 is drawn black, and so differs from the
            // grey of a key the frame does not hold. The OR sets the top byte, as the constants
            // above have it.
            square(static_cast<int>(c), static_cast<int>(r),
                   it == lit.end() ? kNoLed : (0xFF000000u | it->second));
        }
    const int line = static_cast<int>(rows.size());
    for (std::size_t j = 0; j < frame.states.size(); ++j)
        square(static_cast<int>(j), line, frame.states[j] ? kStateOn : kStateOff, kGap);
    for (std::size_t j = 0; j < frame.side.size(); ++j)
        square(static_cast<int>(j), line + 1, 0xFF000000u | frame.side[j], kGap);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array stands for failure; CmdLightPreview turns it into an error before it opens
    // the target.
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace

int CmdLightPreview(CliContext& ctx, const QStringList& args) {
    QString png;
    if (!args.isEmpty()) {
        if (args.size() != 2 || args.front() != QLatin1String("--png")) {
            PrintError(QStringLiteral("usage: light preview [--png FILE]"));
            return kExitUsage;
        }
        // Made absolute so that the JSON answer names the file whole. The path is not sent to the
        // program: even when the frame comes from there, rv57ctl writes the picture itself.
        png = QFileInfo(args.at(1)).absoluteFilePath();
    }
    const Result<remote::LightFrame> frame =
        ThroughProgram(ctx) ? remote::CallLightPreview()
                            : Directly<remote::LightFrame>(ctx, [](TClassDeviceRV57& model) {
                                  return remote::ReadLightFrame(model);
                              });
    if (frame.IsError()) {
        // An error with an empty reason adds no line of its own, but the command still ends with
        // kExitFailed.
        if (!frame.Err().Reason().empty()) PrintError(frame.Err());
        return kExitFailed;
    }
    if (!png.isEmpty()) {
        const QByteArray bytes = FramePng(frame.Value());
        // The picture is complete in memory before WriteFileAtomic is called, so a failed PNG
        // leaves a file already at that path as it was.
        const Result<void> written = bytes.isEmpty()
                                         ? Result<void>(Error(ErrorKind::Failed, "no PNG was made"))
                                         : WriteFileAtomic(png, bytes);
        if (written.IsError()) {
            PrintError(QStringLiteral("cannot write %1: %2")
                           .arg(png, QString::fromStdString(written.Err().Reason())));
            return kExitFailed;
        }
        // As for the other files rv57ctl writes: with JSON, where the picture went.
        if (ctx.json)
            PrintLine(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("file"), png}})
                                            .toJson(QJsonDocument::Compact)));
        return kExitOk;
    }
    if (ctx.json)
        PrintFrameJson(frame.Value());
    else
        PrintFrameText(frame.Value());
    return kExitOk;
}

}  // namespace rv57
