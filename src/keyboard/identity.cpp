/*
 * Recognizes the keyboard and its firmware files by strict matching. One function tests an
 * attached HID interface from its cheapest facts to its most specific ones and gives up at the
 * first mismatch. The other reads a file name from left to right with a single cursor that small
 * local helpers move forward. The two share no state.
 */
#include "keyboard/identity.h"

#include "keyboard/protocol.h"

namespace rv57 {

bool IsRv57Interface(TJvHidDevice* device, int vendorId, int productId) {
    if (device == nullptr || !device->IsPluggedIn()) return false;
    const HidAttributes a = device->Attributes();
    // The ids are compared by their low 16 bits, since the int arguments are narrowed first.
    if (a.VendorID != static_cast<std::uint16_t>(vendorId) ||
        a.ProductID != static_cast<std::uint16_t>(productId))
        return false;
    const HidCaps caps = device->Caps();
    if (caps.UsagePage != kRv57UsagePage || caps.Usage != kRv57Usage) return false;
    if (caps.InputReportByteLength != kRv57ReportLength ||
        caps.OutputReportByteLength != kRv57ReportLength)
        return false;
    // Both directions must carry the command report id; an interface with it on input alone is
    // refused.
    return device->HasValueCapWithReportId(HidReportType::Input, kCommandReportId) &&
           device->HasValueCapWithReportId(HidReportType::Output, kCommandReportId);
}

namespace {

bool IsHexDigit(QChar c) {
    const QChar l = c.toLower();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
}

}  // namespace

bool ParseRv57FirmwareFileName(const QString& name, const QString& prefix, int& version,
                               int& checksum) {
    // Set before the first return, so a refused name leaves both results at -1.
    version = -1;
    checksum = -1;
    if (name.size() < 4 || !name.right(4).startsWith(QLatin1Char('.')) ||
        name.right(3).compare(QStringLiteral("hex"), Qt::CaseInsensitive) != 0)
        return false;
    // The extension's letters removed, the point kept.
    const QString text = name.left(name.size() - 3);
    const QString head = prefix + QLatin1Char('-');
    if (!text.startsWith(head)) return false;
    // The cursor shared by the helpers below. Each one leaves it at the first character it did not
    // take.
    qsizetype i = head.size();
    // A non-empty run up to `stop`, which must follow.
    auto skipRun = [&](QChar stop) {
        const qsizetype start = i;
        while (i < text.size() && text.at(i) != stop) ++i;
        return i > start && i < text.size();
    };
    auto expect = [&](QChar c) {
        if (i < text.size() && text.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    };
    // Up to four hex digits, at least one.
    auto hex4 = [&](int& out) {
        // For "1A2" the value goes 1, 26, 418. A fifth digit is left unread.
        int value = 0, digits = 0;
        while (digits < 4 && i < text.size() && IsHexDigit(text.at(i))) {
            value = value * 16 + QStringView(text).mid(i, 1).toInt(nullptr, 16);
            ++digits;
            ++i;
        }
        if (digits == 0) return false;
        out = value;
        return true;
    };
    if (!skipRun(QLatin1Char('-')) || !expect(QLatin1Char('-'))) return false;
    if (!skipRun(QLatin1Char('.')) || !expect(QLatin1Char('.'))) return false;
    if (!skipRun(QLatin1Char('-')) || !expect(QLatin1Char('-'))) return false;
    if (!hex4(version)) return false;
    // The checksum is optional: without the hyphen, or with no hex digit after it, the name is
    // still accepted and the checksum stays -1.
    if (expect(QLatin1Char('-'))) hex4(checksum);
    return true;
}

}  // namespace rv57
