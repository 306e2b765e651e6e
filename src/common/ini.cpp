#include "common/ini.h"

#include <QFile>
#include <charconv>
#include <climits>

#include "common/savefile.h"

namespace rv57 {
namespace {

// The result is a view into the caller's text, so it lasts only as long as that text does.
// All-blank input gives an empty view.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only A to Z; bytes outside ASCII must match exactly, whatever the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
        if (lo(static_cast<unsigned char>(a[i])) != lo(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The section name of a header line, or nothing when the line is not a header.
std::optional<std::string_view> HeaderName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    const auto close = t.find(']');
    // A missing "]" is accepted and the name then runs to the end of the line; text after the
    // first "]" is ignored, so "[ Main ] x" names "Main".
    if (close != std::string_view::npos) t = t.substr(0, close);
    return Trim(t);
}

// Key and value of a key line, or nothing for blank, comment and "="-less lines.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // Only the first "=" splits: "a = b=c" gives "a" and "b=c". A ";" later in the line stays part
    // of the value.
    return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
}

}  // namespace

std::optional<int> ParseIniInteger(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    if (t.front() == '-' || t.front() == '+') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // The sign comes before the prefix, so "-$10" is -16. A bare "$" leaves nothing to parse, and
    // a bare "0x" stays decimal and fails at the "x".
    int base = 10;
    if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) return std::nullopt;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    // Parsing must reach the end of the text, so "12 px" is refused rather than read as 12.
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    if (negative) v = -v;
    // Hexadecimal texts may spell a negative 32-bit value ($FFFFFFFF is -1).
    if (base == 16 && !negative && v > INT_MAX && v <= 0xFFFFFFFFLL)
        v = static_cast<int>(static_cast<unsigned>(v));
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

IniDocument IniDocument::Parse(const QByteArray& text) {
    IniDocument doc;
    std::string_view all(text.constData(), static_cast<std::size_t>(text.size()));
    // One line end is chosen for the whole document: "\n" only when the text has line feeds and
    // none of them follows a carriage return. An empty or single-line text gets "\r\n".
    doc.eol_ =
        all.find("\r\n") != std::string_view::npos || all.find('\n') == std::string_view::npos
            ? "\r\n"
            : "\n";
    doc.finalEol_ = all.empty() || all.back() == '\n';
    int current = -1;
    std::size_t pos = 0;
    while (pos < all.size()) {
        auto nl = all.find('\n', pos);
        std::string_view line =
            all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Line l;
        l.text = std::string(line);
        if (HeaderName(line)) {
            l.header = true;
            current = static_cast<int>(doc.lines_.size());
        }
        l.section = current;
        doc.lines_.push_back(std::move(l));
    }
    return doc;
}

int IniDocument::FindHeader(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].header && EqualNoCase(*HeaderName(lines_[i].text), Trim(section)))
            return static_cast<int>(i);
    return -1;
}

// The walk stops at the next header, even one that repeats the name, so keys under a later
// duplicate header are not found.
int IniDocument::FindKeyLine(int header, std::string_view key) const {
    for (std::size_t i = static_cast<std::size_t>(header) + 1;
         i < lines_.size() && lines_[i].section == header; ++i) {
        auto kv = KeyValue(lines_[i].text);
        if (kv && EqualNoCase(kv->first, Trim(key))) return static_cast<int>(i);
    }
    return -1;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindHeader(section) >= 0;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const int h = FindHeader(section);
    if (h < 0) return std::nullopt;
    const int k = FindKeyLine(h, key);
    if (k < 0) return std::nullopt;
    std::string_view v = KeyValue(lines_[static_cast<std::size_t>(k)].text)->second;
    if (v.size() > kMaxValue) v = v.substr(0, kMaxValue);
    return std::string(v);
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    auto v = Value(section, key);
    // A key that is present without a value gives an empty string here, not `def`; ReadInteger
    // does fall back to `def` for it, since an empty text does not parse.
    return v ? *v : std::string(def);
}

int IniDocument::ReadInteger(std::string_view section, std::string_view key, int def) const {
    auto v = Value(section, key);
    if (!v) return def;
    return ParseIniInteger(*v).value_or(def);
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const int h = FindHeader(section);
    if (h < 0) return keys;
    for (std::size_t i = static_cast<std::size_t>(h) + 1;
         i < lines_.size() && lines_[i].section == h; ++i)
        if (auto kv = KeyValue(lines_[i].text); kv && !kv->first.empty())
            keys.emplace_back(kv->first);
    return keys;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.header) out.emplace_back(*HeaderName(l.text));
    return out;
}

void IniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
    std::string text(Trim(key));
    text.push_back('=');
    text.append(value);
    const int h = FindHeader(section);
    if (h < 0) {
        Line header;
        header.text.push_back('[');
        header.text.append(Trim(section));
        header.text.push_back(']');
        header.header = true;
        header.section = static_cast<int>(lines_.size());
        const int idx = header.section;
        lines_.push_back(std::move(header));
        lines_.push_back(Line{text, idx, false});
        finalEol_ = true;
        return;
    }
    const int k = FindKeyLine(h, key);
    if (k >= 0) {
        // The line is replaced whole, so its spacing and the spelling of the key become the
        // caller's.
        lines_[static_cast<std::size_t>(k)].text = text;
        return;
    }
    // After the last non-blank line of the section.
    std::size_t insert = static_cast<std::size_t>(h) + 1;
    // Blank lines that separate sections stay below the new key: with the header at 0, a key at 1
    // and a blank line at 2, the new line goes in at 2.
    for (std::size_t i = insert; i < lines_.size() && lines_[i].section == h; ++i)
        if (!Trim(lines_[i].text).empty()) insert = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), Line{text, h, false});
    if (insert == lines_.size() - 1) finalEol_ = true;
}

// A text with mixed line ends comes out in the one style Parse chose; finalEol_ decides only
// whether the last line gets an end too.
QByteArray IniDocument::Serialize() const {
    QByteArray out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out.append(lines_[i].text.data(), static_cast<qsizetype>(lines_[i].text.size()));
        if (i + 1 < lines_.size() || finalEol_)
            out.append(eol_.data(), static_cast<qsizetype>(eol_.size()));
    }
    return out;
}

IniDocument ReadIniFile(const QString& path) {
    auto data = ReadWholeFile(path, 16 * 1024 * 1024);
    return data ? IniDocument::Parse(*data) : IniDocument();
}

Result<void> WriteIniValues(const QString& path, std::string_view section,
                            std::initializer_list<IniKeyValue> values) {
    IniDocument doc;
    if (QFile::exists(path)) {
        // Keep a file we could not read rather than replace it.
        auto data = ReadRegularFile(path, 16 * 1024 * 1024);
        if (data.IsError()) return data.Err();
        doc = IniDocument::Parse(data.Value());
    }
    for (const auto& [key, value] : values) doc.Write(section, key, value);
    return WriteFileAtomic(path, doc.Serialize());
}

Result<void> WriteIniValue(const QString& path, std::string_view section, std::string_view key,
                           std::string_view value) {
    return WriteIniValues(path, section, {{key, value}});
}

}  // namespace rv57
