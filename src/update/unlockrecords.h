#pragma once
// The nine records that unlock the keyboard's boot loader: model data kept as text under
// data/model/ and compiled in.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "common/result.h"

namespace rv57::fw {

inline constexpr std::size_t kUnlockRecordCount = 9;
inline constexpr std::size_t kUnlockRecordSize = 8;  // byte 0 becomes the report id
using UnlockRecord = std::array<std::uint8_t, kUnlockRecordSize>;
using UnlockRecords = std::array<UnlockRecord, kUnlockRecordCount>;

// Reads the text form: one record a line as eight hexadecimal bytes separated by spaces, text
// after them ignored; blank lines and lines starting with "#" skipped. Fails, naming the line
// and the reason, unless exactly nine records are read.
Result<UnlockRecords> ParseUnlockRecords(const QByteArray& text);

// The RV57's records from the compiled-in data; nothing when that data is damaged.
const std::optional<UnlockRecords>& Rv57UnlockRecords();

}  // namespace rv57::fw
