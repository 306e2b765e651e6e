#include <cstdio>

#include "cli/cli.h"

namespace rv57 {

void PrintError(const QString& text) {
    std::fputs((QStringLiteral("rv57ctl: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
               stderr);
}

void PrintLine(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

namespace {
QString ReasonText(const Error& error) {
    if (error.Reason().empty()) return QString::fromLatin1(ErrorKindName(error.Kind()));
    return QString::fromStdString(error.Reason());
}
}  // namespace

void PrintError(const Error& error) {
    PrintError(ReasonText(error));
}

void PrintError(const QString& sentence, const Error& error) {
    PrintError(sentence.arg(ReasonText(error)));
}

}  // namespace rv57
