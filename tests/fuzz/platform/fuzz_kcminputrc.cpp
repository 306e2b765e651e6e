// kcminputrc is the desktop's file, whatever it holds: the repeat values must land in it, and
// setting them again must change nothing more.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "platform/keyboardrepeat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString once = rv57::UpdateKcmInputRc(text, 500, 25.5);
    if (!once.contains(QStringLiteral("\nRepeatDelay=500\n")) &&
        !once.startsWith(QStringLiteral("RepeatDelay=500\n")))
        std::abort();
    if (rv57::UpdateKcmInputRc(once, 500, 25.5) != once) std::abort();
    return 0;
}
