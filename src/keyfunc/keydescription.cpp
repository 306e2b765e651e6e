/*
 * Turns stored key records into the words shown for them. DescribeKeyAction chooses by dialog
 * mode: hot keys and repeated keys go through RecordKeyAt to CapturedKeyOf, which looks the code
 * up in the name table, repeated mouse buttons go through MouseChoiceOf, and macros give their
 * stored name.
 */
#include "keyfunc/keydescription.h"

#include <QStringList>

#include "keyfunc/keynames.h"
#include "keyfunc/macrostore.h"

namespace rv57 {

CapturedKey CapturedKeyOf(std::uint16_t word) {
    // The lookup uses the low 12 bits, while the result carries the whole word. 0x10E9 has 01 in
    // bits 12 and 13, so it is looked up as 0x80E9.
    std::uint16_t code = word & 0x0FFF;
    // Source bits 01: a consumer usage, which the name table keeps with bit 15.
    if (((word >> 12) & 0x3) == 0x1) code |= 0x8000;
    QString name = KeyName(code);
    if (name.isEmpty()) return {};
    return {std::move(name), word};
}

CapturedKey RecordKeyAt(const KeyRecord& record, std::size_t index) {
    if (record.EventCount() == 0) return {};
    return CapturedKeyOf(record.EventWord(index));
}

int MouseChoiceOf(const KeyRecord& record) {
    if (record.EventCount() == 0) return 0;
    const std::uint16_t first = record.EventWord(0);
    if (first & kMouseRight) return 1;
    if (first & kMouseMiddle) return 2;
    return 0;
}

QString DescribeKeyAction(int mode, const KeyRecord& record,
                          const std::function<QString(int)>& text) {
    switch (mode) {
        case 0: {
            QStringList parts;
            // A nonzero HotKeyNone hides the modifiers even when their head bytes are set; the key
            // itself is still listed.
            if (record.Get<KeyRecordLayout::HotKeyNone>() == 0)
                for (const HotKeyModifier& m : kHotKeyModifiers)
                    if (record.bytes[m.headByte] != 0)
                        parts << QString::fromLatin1(m.caption.data(),
                                                     static_cast<qsizetype>(m.caption.size()));
            const QString key = RecordKeyAt(record, kHotKeyKeyIndex).name;
            if (!key.isEmpty()) parts << key;
            return parts.join(QLatin1Char('+'));
        }
        case 1: {
            const auto choice = static_cast<std::size_t>(MouseChoiceOf(record));
            return text ? text(kMouseChoiceTexts[choice]) : QString();
        }
        case 2:
            return RecordKeyAt(record, kFireKeyIndex).name;
        case 3:
        case 4: {
            // A name is at most 15 units; a damaged record may lack the terminating zero.
            KeyRecord named = record;
            // The zero is two bytes wide and goes into the copy, because the caller's record is
            // read-only.
            const std::size_t last = KeyRecordLayout::Name::offset + 2 * kMacroNameUnits;
            named.bytes[last] = named.bytes[last + 1] = 0;
            return MacroNameOf(named);
        }
        default:
            return {};
    }
}

}  // namespace rv57
