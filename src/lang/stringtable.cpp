/*
 * Loads the built-in string tables from the program's resources and answers text lookups by row
 * number. BuiltInTable loads them all on its first call, each passing through ParseStringTable,
 * which accepts a file completely or refuses it with the line at fault. A refused or unreadable
 * file becomes a table without rows that still knows its index. GetText is the forgiving end of
 * the path: a bad row number yields a visible marker instead of an error.
 */
#include "lang/stringtable.h"

#include <QFile>
#include <QStringDecoder>
#include <array>
#include <charconv>

namespace rv57 {
namespace {

// Both arrays are indexed by table index, so their order has to stay the same as that of the table
// constants.
constexpr std::array<const char*, kStringTableCount> kCodes = {"EN", "ZH-CN", "ZH-TW"};
constexpr std::array<const char*, kStringTableCount> kResources = {
    ":/lang/en.txt", ":/lang/zh-cn.txt", ":/lang/zh-tw.txt"};

// Undoes the escapes of a row's text; false on an unknown escape or a lone trailing backslash.
bool Unescape(std::string_view in, std::string& out) {
    // The caller passes the same buffer for row after row, so the previous text must go first.
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // Steps onto the character after the backslash; when there is none, the backslash was the
        // last one and the row is refused.
        if (++i == in.size()) return false;
        switch (in[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

StringTable LoadBuiltIn(int index) {
    QFile file(BuiltInTableResource(index));
    if (!file.open(QIODevice::ReadOnly)) return StringTable(index, {});
    Result<std::vector<QString>> parsed = ParseStringTable(file.readAll());
    if (parsed.IsError()) return StringTable(index, {});
    return StringTable(index, std::move(parsed).Value());
}

}  // namespace

QString LanguageCode(int tableIndex) {
    // Also catches the -1 that StringTableIndex gives for a null table, which is how a missing
    // table reads as "EN".
    if (tableIndex < 0 || tableIndex >= kStringTableCount) return QStringLiteral("EN");
    return QString::fromLatin1(kCodes[static_cast<std::size_t>(tableIndex)]);
}

FontCharset StringTable::Charset() const {
    switch (index_) {
        case kSimplifiedChineseTable:
            return kGb2312Charset;
        case kTraditionalChineseTable:
            return kBig5Charset;
        default:
            return kDefaultCharset;
    }
}

QString StringTable::Row(int id) const {
    if (id < 0 || id >= RowCount()) return {};
    return rows_[static_cast<std::size_t>(id)];
}

Result<std::vector<QString>> ParseStringTable(const QByteArray& text, int expectedRows) {
    std::vector<QString> rows;
    auto fail = [](int line, const QString& what) {
        return Error(ErrorKind::Invalid,
                     QStringLiteral("line %1: %2").arg(line).arg(what).toStdString());
    };

    std::string_view all(text.constData(), static_cast<std::size_t>(text.size()));
    if (all.starts_with("\xEF\xBB\xBF")) all.remove_prefix(3);

    std::string decoded;
    int lineNumber = 0;
    while (!all.empty()) {
        // Counted before blank lines and comments are skipped, so that error messages match the
        // line numbers an editor shows.
        ++lineNumber;
        const std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        int id = -1;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
        if (ec != std::errc() || ptr == line.data())
            return fail(lineNumber, QStringLiteral("no row number"));
        const std::size_t digits = static_cast<std::size_t>(ptr - line.data());
        // A row number has to equal the count of rows read so far, which makes the number the
        // vector index. After rows 0 and 1 only 2 is accepted; a gap, a repeat or a negative
        // number fails.
        if (id != static_cast<int>(rows.size()))
            return fail(lineNumber,
                        QStringLiteral("row %1 where row %2 belongs").arg(id).arg(rows.size()));
        if (id >= expectedRows)
            return fail(lineNumber, QStringLiteral("more than %1 rows").arg(expectedRows));

        std::string_view rest = line.substr(digits);
        // A number with nothing after it is a valid empty row.
        if (!rest.empty()) {
            if (rest.front() != ' ')
                return fail(lineNumber, QStringLiteral("no space after the row number"));
            // Just one space is the separator; further spaces belong to the text.
            rest.remove_prefix(1);
        }
        // Working on bytes before decoding is sound because no byte of a multi-byte UTF-8
        // character equals a backslash.
        if (!Unescape(rest, decoded)) return fail(lineNumber, QStringLiteral("unknown escape"));

        // A new stateless decoder for each row: a character cut off at the end counts as an error
        // instead of being carried into the next row.
        QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the QString is built, so hasError means something only after
        // this statement.
        QString row =
            toUtf16(QByteArrayView(decoded.data(), static_cast<qsizetype>(decoded.size())));
        if (toUtf16.hasError()) return fail(lineNumber, QStringLiteral("text is not UTF-8"));
        rows.push_back(std::move(row));
    }
    // Surplus rows were refused in the loop, so this catches a file that ends early.
    if (static_cast<int>(rows.size()) != expectedRows)
        return fail(lineNumber,
                    QStringLiteral("%1 rows instead of %2").arg(rows.size()).arg(expectedRows));
    return rows;
}

QString BuiltInTableResource(int index) {
    if (index < 0 || index >= kStringTableCount) return {};
    return QString::fromLatin1(kResources[static_cast<std::size_t>(index)]);
}

const StringTable* BuiltInTable(int index) {
    // Built once, on the first call, and kept until the program ends, so the returned pointers
    // stay valid and can be compared.
    static const std::array<StringTable, kStringTableCount> tables = {
        LoadBuiltIn(0), LoadBuiltIn(1), LoadBuiltIn(2)};
    if (index < 0 || index >= kStringTableCount) return nullptr;
    return &tables[static_cast<std::size_t>(index)];
}

int StringTableIndex(const StringTable* table) {
    return table != nullptr ? table->Index() : -1;
}

QString GetText(const StringTable* table, int id) {
    if (table == nullptr) return {};
    if (id < 0) return QStringLiteral("[???]");
    if (id >= table->RowCount()) return QStringLiteral("[%1]").arg(id);
    return table->Row(id);
}

}  // namespace rv57
