/*
 * Turns a textual request for a key function into the bytes of a key's record in the active
 * profile, then has the profile applied. AssignKeyFunction chooses between two paths: launch and
 * text go through AssignText, which hands the live record and text buffer on once its checks pass,
 * while combo, repeat and macro are built in a scratch KeyRecord that replaces the live one only
 * on success. ParseCombination and KeyPressByName turn names into press words for those builders.
 * Show and ApplyShown come last, so a refused request reaches neither.
 */
#include "dbus/keyfunctionops.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "common/appservices.h"
#include "common/utf16.h"
#include "dbus/opsteps.h"
#include "keyboard/profile.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keydescription.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/keynames.h"
#include "keyfunc/macrostore.h"

namespace rv57::remote {

namespace {

// Marks a key table code as a consumer usage. PressWordOf then takes the low 12 bits as the usage,
// so 0x80E9 stands for usage 0x0E9; without the bit only the low byte is used.
constexpr std::uint16_t kConsumerCodeBit = 0x8000;
// One index serves both the modifier table and the flags of a Combination, so the two must have
// the same length.
static_assert(std::tuple_size_v<decltype(Combination::modifiers)> == kHotKeyModifiers.size());

Error Invalid(const std::string& why) {
    return Error(ErrorKind::Invalid, why);
}

// A press as the dialogs' key capture stores it: a keyboard usage, or a consumer usage.
std::uint16_t PressWordOf(std::uint16_t code) {
    return (code & kConsumerCodeBit) != 0 ? ConsumerPressWord(code & 0x0FFF)
                                          : KeyPressWord(static_cast<std::uint8_t>(code));
}

// The modifier of the hot key dialog's table named `name` (its caption; "Win+" too).
const HotKeyModifier* ModifierByName(QStringView name) {
    // Bound by reference on purpose: the address returned has to lie inside kHotKeyModifiers, as
    // ParseCombination computes an index from it.
    for (const HotKeyModifier& m : kHotKeyModifiers) {
        const QString caption = QString::fromLatin1(m.caption.data(), m.caption.size());
        const QString section = QString::fromLatin1(m.section.data(), m.section.size());
        if (name.compare(caption, Qt::CaseInsensitive) == 0 ||
            name.compare(section, Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

}  // namespace

// Takes modifiers off the front, word by word, and stops at the first word that is none; whatever
// is left, plus signs included, is looked up as one key name. For "Ctrl+=+" the word "Ctrl" is
// taken, then "=" is no modifier, so "=+" goes to KeyPressByName whole.
Result<Combination> ParseCombination(const QString& text) {
    Combination c;
    QStringView rest(text);
    bool any = false;
    while (!rest.isEmpty()) {
        const qsizetype plus = rest.indexOf(QLatin1Char('+'));
        const QStringView word = plus < 0 ? rest : rest.first(plus);
        const HotKeyModifier* m = ModifierByName(word);
        if (m == nullptr) break;
        // The distance from the start of the table is the modifier's index, which is also its
        // place in c.modifiers.
        const auto i = static_cast<std::size_t>(m - kHotKeyModifiers.data());
        if (c.modifiers[i])
            return Invalid("the combination names " + word.toString().toStdString() + " twice");
        c.modifiers[i] = true;
        any = true;
        rest = plus < 0 ? QStringView() : rest.mid(plus + 1);
        // Without this test "Ctrl+" would leave nothing to look up and pass as Ctrl alone.
        if (plus >= 0 && rest.isEmpty())
            return Invalid("the combination \"" + text.toStdString() + "\" ends with \"+\"");
    }
    // Modifiers alone skip the lookup and leave the key at 0. An empty text skips the loop as well
    // and is refused below.
    if (!rest.isEmpty()) {
        const std::optional<std::uint16_t> key = KeyPressByName(rest.toString());
        if (!key)
            return Invalid("the combination \"" + text.toStdString() + "\" names no key as \"" +
                           rest.toString().toStdString() +
                           "\" (modifiers Ctrl, Shift, Alt, Win, then a key by its name)");
        c.key = *key;
    }
    // As the dialog's Ok: neither a key nor a modifier builds nothing.
    if (c.key == 0 && !any) return Invalid("the combination names no key and no modifier");
    return c;
}

namespace {

// Launch and text keys: the key's text buffer, as the text entry leaves it.
Result<void> AssignText(TClassDeviceRV57& model, int key, int active, bool launch,
                        const QString& text, std::uint8_t* record) {
    const std::string what = launch ? "the program's path" : "the text";
    if (text.isEmpty()) return Invalid(what + " is empty");
    // The window cuts a longer text; a script's text cut short would launch or type something
    // else than asked, so it is refused.
    if (text.size() > kMaxKeyText)
        return Invalid(what + " must be at most " + std::to_string(kMaxKeyText) + " characters");
    if (launch) {
        // The program runs it from its own folder: a path must name the file whole.
        if (!QFileInfo(text).isAbsolute())
            return Invalid("the program must be given as an absolute path");
        // QFileInfo::exists follows symbolic links, so a link whose target is gone counts as
        // missing too.
        if (!QFileInfo::exists(text))
            return Error(ErrorKind::NotFound, text.toStdString() + " does not exist");
    }
    // The getter fills in the slot along with returning the buffer, so it has to run before
    // AssignTextFunction, which needs both.
    std::uint8_t slot = 0;
    char16_t* buffer =
        launch ? model.GetKeyProgramPath(key, slot, active) : model.GetKeyString(key, slot, active);
    if (buffer == nullptr) return Error(ErrorKind::Failed, "the key has no text buffer");
    // The same memory seen as bytes, not a copy: what AssignTextFunction writes lands in the
    // buffer the model handed out.
    const std::span<std::uint8_t, kKeyTextBufferSize> bytes(reinterpret_cast<std::uint8_t*>(buffer),
                                                            kKeyTextBufferSize);
    // Only the action part of the record is passed; the span starts after the head.
    if (!AssignTextFunction(launch ? MenuItemId::AssignLaunch : MenuItemId::AssignString,
                            ActionSpan(record + kKeyHeadSize, kKeyActionSize), bytes, text, slot))
        return Error(ErrorKind::Failed, "the function could not be assigned");
    return Success();
}

// The hot key dialog's record: the modifiers in the head and codes m0..m3, key.
Result<void> BuildCombination(KeyRecord& r, const QString& text) {
    const Result<Combination> parsed = ParseCombination(text);
    if (parsed.IsError()) return parsed.Err();
    const Combination& c = parsed.Value();
    // Modifiers that are not ticked leave a 0 in their place instead of closing the gap. With
    // modifiers 0 and 2 ticked the codes are {m0, 0, m2, 0, key}.
    std::array<std::uint16_t, 5> codes{};
    bool none = true;
    for (std::size_t i = 0; i < kHotKeyModifiers.size(); ++i) {
        const HotKeyModifier& m = kHotKeyModifiers[i];
        // Written for unticked modifiers too, so that a tick already present in the record is
        // cleared.
        r.bytes[m.headByte] = c.modifiers[i] ? 1 : 0;
        codes[i] = c.modifiers[i] ? m.code : 0;
        none = none && !c.modifiers[i];
    }
    // A key alone is what the dialog's "None" gives.
    r.Set<KeyRecordLayout::HotKeyNone>(none ? 1 : 0);
    codes[kHotKeyKeyIndex] = c.key;
    r.SetEvents(codes);
    r.SetPlayCount(0);
    return Success();
}

// The repeat dialog's record: press, delay, release, delay, played `count` times.
Result<void> BuildRepeat(KeyRecord& r, const KeyFunctionRequest& request) {
    const std::optional<std::uint16_t> press = KeyPressByName(request.argument);
    if (!press) return Invalid("no key is named \"" + request.argument.toStdString() + "\"");
    // A speed of 0 is refused while a count of 0 is valid; -1 passes both tests as "not given" and
    // gets its default below.
    if (request.speed == 0 || request.speed < -1 || request.speed > kMaxRepeatSpeed)
        return Invalid("the speed must be 1 to " + std::to_string(kMaxRepeatSpeed) + " (ms)");
    if (request.count < -1 || request.count > kMaxRepeatCount)
        return Invalid("the count must be 0 to " + std::to_string(kMaxRepeatCount) +
                       " (0: while the key is held)");
    // From here on the speed is 1 to 255 and the count 0 to 255, so the narrowing casts below lose
    // nothing.
    const int speed = request.speed < 0 ? 1 : request.speed;
    const int count = request.count < 0 ? 0 : request.count;
    // The top two bits mark the word as a delay and the low bits hold the milliseconds: a speed of
    // 10 gives 0xC00A. The limit of 255 keeps the speed clear of the mark.
    const auto delay = static_cast<std::uint16_t>(0xC000 | speed);
    // Keeps the low 14 bits, so the release names the same key as the press, and replaces the top
    // two bits with 01: a word 0x8004 would become 0x4004.
    const auto release = static_cast<std::uint16_t>((*press & 0x3FFF) | 0x4000);
    // The second delay stands between a release and the next press when the sequence is played
    // again.
    r.SetEvents({*press, delay, release, delay});
    r.SetPlayCount(static_cast<std::uint8_t>(count));
    return Success();
}

// The macro selection dialog's record: the macro's name and codes under the key's own
// playback settings, changed as asked.
Result<void> BuildMacro(KeyRecord& r, const KeyFunctionRequest& request) {
    using L = KeyRecordLayout;
    // Counts how many ways of looping were asked for. At 0 the flags taken over from the key stay
    // as they are; at 1 they are rewritten below; 2 is a contradiction and refused.
    const int chosen = (request.loop >= 0 ? 1 : 0) + (request.until.isEmpty() ? 0 : 1);
    if (chosen > 1) return Invalid("give one of --loop, --until-press and --until-release");
    if (request.loop == 0 || request.loop < -1 || request.loop > kMaxMacroLoop)
        return Invalid("the loop count must be 1 to " + std::to_string(kMaxMacroLoop));
    if (!request.until.isEmpty() && request.until != QLatin1String("press") &&
        request.until != QLatin1String("release"))
        return Invalid("a macro repeats until a press or a release");
    const AppServices* services = Services();
    const QString folder = services ? services->ConfigFolder() : QString();
    // An absent services object and an empty folder name end in the same refusal, before a store
    // is made.
    if (folder.isEmpty()) return Error(ErrorKind::NotFound, "there is no configuration folder");
    MacroStore store(folder);
    store.LoadMacroStore(false);
    const int found = store.FindMacroByName(request.argument);
    if (found < 0) {
        QStringList names;
        for (int i = 0; i < store.Count(); ++i) names << store.MacroName(i);
        return Error(ErrorKind::NotFound,
                     "no macro is named \"" + request.argument.toStdString() + "\"" +
                         (names.isEmpty() ? std::string("; the macro file holds none")
                                          : "; the macros are " +
                                                names.join(QStringLiteral(", ")).toStdString()));
    }
    // Name and codes come from the macro; playback and dialog settings stay the key's.
    KeyRecord macro = store.Macro(found);
    // Carries the head's bytes from RepeatValue onwards out of the key's record into the copy of
    // the macro. This has to happen before r is overwritten, or the key's settings would be lost.
    std::copy(r.bytes.begin() + L::RepeatValue::offset, r.bytes.begin() + kKeyHeadSize,
              macro.bytes.begin() + L::RepeatValue::offset);
    r = macro;
    if (chosen == 1) {
        // All three flags are written, so exactly one remains set whatever the key had before. A
        // loop of 3 gives LoopTimes 1, the two others 0 and RepeatValue 3.
        r.Set<L::LoopTimes>(request.loop >= 0 ? 1 : 0);
        r.Set<L::LoopUntilPressed>(request.until == QLatin1String("press") ? 1 : 0);
        r.Set<L::LoopUntilReleased>(request.until == QLatin1String("release") ? 1 : 0);
        if (request.loop >= 0) r.Set<L::RepeatValue>(static_cast<std::uint8_t>(request.loop));
    }
    // Derives the playback values from the flags, whether they came from the request or the key.
    // Repeat-until-pressed is cleared first because only one branch sets it. LoopTimes wins if
    // several flags are set, and with none set the play count is left alone.
    r.SetRepeatUntilPressed(false);
    if (r.Get<L::LoopTimes>())
        r.SetPlayCount(r.Get<L::RepeatValue>());
    else if (r.Get<L::LoopUntilPressed>())
        r.SetRepeatUntilPressed(true);
    else if (r.Get<L::LoopUntilReleased>())
        r.SetPlayCount(0);
    return Success();
}

// None means that the kind has no dialog, which is also true of launch and text; the caller has to
// rule those out before it calls a kind unknown.
MenuItemId DialogItemOf(const QString& kind) {
    if (kind == QLatin1String("combo")) return MenuItemId::HotKey;
    if (kind == QLatin1String("repeat")) return MenuItemId::KeyboardRepeat;
    if (kind == QLatin1String("macro")) return MenuItemId::MacroSelect;
    return MenuItemId::None;
}

}  // namespace

// The spellings must match the literals compared in AssignKeyFunction and DialogItemOf.
// AssignKeyFunction also lists them when it refuses an unknown kind.
QStringList KeyFunctionKinds() {
    return {QStringLiteral("launch"), QStringLiteral("text"), QStringLiteral("combo"),
            QStringLiteral("repeat"), QStringLiteral("macro")};
}

// Walks scan codes 0 to 127 and, for each, the plain column before the two extended ones. The
// first match is returned, so a name found in several cells gives the press word of the earliest.
std::optional<std::uint16_t> KeyPressByName(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    for (int scan = 0; scan < 128; ++scan)
        for (KeyColumn column :
             {KeyColumn::Plain, KeyColumn::Extended, KeyColumn::ExtendedInjected}) {
            const KeyNameCell& cell = KeyNameTableCell(scan, column);
            if (cell.code == 0 || cell.name.empty()) continue;
            if (name.compare(
                    QLatin1String(cell.name.data(), static_cast<qsizetype>(cell.name.size())),
                    Qt::CaseInsensitive) == 0)
                return PressWordOf(cell.code);
        }
    return std::nullopt;
}

// The key and the kind are judged from the request alone, then Usable judges the model, and only
// then is the record fetched. Refusals return before Show, so nothing is applied for them.
Result<void> AssignKeyFunction(TClassDeviceRV57& model, int key, const KeyFunctionRequest& request,
                               OperationHost* host) {
    if (key < 0 || key >= static_cast<int>(kDeviceKeyCount))
        return Invalid("the key must be M1, M2 or M3");
    const bool launch = request.kind == QLatin1String("launch");
    const bool text = request.kind == QLatin1String("text");
    const MenuItemId dialog = DialogItemOf(request.kind);
    if (!launch && !text && dialog == MenuItemId::None)
        return Invalid("unknown key function \"" + request.kind.toStdString() +
                       "\"; the functions with a value are " +
                       KeyFunctionKinds().join(QStringLiteral(", ")).toStdString());
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // Clamped because it is used as an index: a negative value falls on the first profile, one too
    // large on the last.
    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    std::uint8_t* record = model.GetKeyAction(key, active);
    if (record == nullptr) return Error(ErrorKind::Failed, "the key has no record");
    if (launch || text) {
        // Every check comes before the first byte is written: a refusal leaves the key as it was.
        const Result<void> assigned =
            AssignText(model, key, active, launch, request.argument, record);
        if (assigned.IsError()) return assigned;
    } else {
        // As the dialogs: a scratch copy of the record, copied back only when it was built.
        const std::optional<KeyRecord> current =
            KeyRecord::FromBytes(std::span<const std::uint8_t>(record, kKeyRecordSize));
        // When the bytes do not form a record, PrepareDialogRecord is given null in place of the
        // current one.
        std::optional<KeyRecord> scratch =
            PrepareDialogRecord(dialog, current ? &*current : nullptr);
        if (!scratch) return Error(ErrorKind::Failed, "the function could not be assigned");
        // The last branch can only be the macro: launch and text took the other path, and an
        // unknown kind was refused above.
        const Result<void> built =
            dialog == MenuItemId::HotKey           ? BuildCombination(*scratch, request.argument)
            : dialog == MenuItemId::KeyboardRepeat ? BuildRepeat(*scratch, request)
                                                   : BuildMacro(*scratch, request);
        if (built.IsError()) return built;
        // The record is replaced whole, so its head and its events come from the same build.
        std::copy(scratch->bytes.begin(), scratch->bytes.end(), record);
    }
    // ApplyShown takes no profile number, so the changed profile has to be shown first.
    Show(model, active, host);
    return ApplyShown(model, host);
}

}  // namespace rv57::remote
