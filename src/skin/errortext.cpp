/*
 * Turns an Error into window text: its own reason, or the name of its kind when that is empty.
 */
#include "skin/errortext.h"

namespace rv57 {

QString ErrorText(const Error& error) {
    if (error.Reason().empty()) return QString::fromLatin1(ErrorKindName(error.Kind()));
    return QString::fromStdString(error.Reason());
}

QString ErrorMessage(const QString& sentence, const Error& error) {
    return sentence.arg(ErrorText(error));
}

}  // namespace rv57
