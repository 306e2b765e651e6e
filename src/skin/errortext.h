#pragma once
// The one place where the windows turn a failure into the words they show: every message,
// notification and status line of a window that reports an Error takes its text from here
// (here, below every window library, so that each can reach it).

#include <QString>

#include "common/result.h"

namespace rv57 {

// The reason of `error` as the user reads it; its kind's name when it gives no reason.
QString ErrorText(const Error& error);

// `sentence` with its %1 replaced by the reason of `error`.
QString ErrorMessage(const QString& sentence, const Error& error);

}  // namespace rv57
