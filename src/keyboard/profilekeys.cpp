#include "keyboard/profilekeys.h"

#include "common/utf16.h"
#include "keyboard/profile.h"

namespace rv57 {

std::vector<LaunchOrTextKey> LaunchAndTextKeys(const ProfileRecord& record) {
    std::vector<LaunchOrTextKey> keys;
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const int key = static_cast<int>(k);
        if (QString path = ReadUtf16Buffer(record.ProgramPath(k)); !path.isEmpty())
            keys.push_back({key, false, std::move(path)});
        if (QString text = ReadUtf16Buffer(record.SendString(k)); !text.isEmpty())
            keys.push_back({key, true, std::move(text)});
    }
    return keys;
}

QString VisibleText(const QString& text) {
    QString out;
    for (const char32_t c : text.toStdU32String()) {
        if (c == U'\\')
            out += QStringLiteral("\\\\");
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
        else if (c == 0x2028 || c == 0x2029 || (c >= 0x200B && c <= 0x200F) ||
                 (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF)
            // Separators and direction marks that would hide or reorder what follows.
            out += QStringLiteral("\\u{%1}").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromStdU32String(std::u32string(1, c));
    }
    return out;
}

QStringList DescribeLaunchAndTextKeys(const std::vector<LaunchOrTextKey>& keys) {
    QStringList lines;
    for (const LaunchOrTextKey& k : keys)
        lines.push_back(
            k.text ? QStringLiteral("M%1 types \"%2\"").arg(k.key + 1).arg(VisibleText(k.content))
                   : QStringLiteral("M%1 starts the program %2")
                         .arg(k.key + 1)
                         .arg(VisibleText(k.content)));
    return lines;
}

}  // namespace rv57
