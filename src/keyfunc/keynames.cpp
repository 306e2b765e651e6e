/*
 * Turns key events into names and codes, and stored codes back into names, from one compile-time
 * table of scan code rows and three columns. KeyFromEvent picks a cell from the event's scan code
 * and flags, while KeyName starts from the code and finds the cell through reverse tables built
 * from the same data on first use. For the text, both ask the desktop's provider first and fall
 * back on the table's own name, except for media and browser keys, which keep the table's name.
 * The provider is shared state behind a mutex; the tables do not change once built.
 */
#include "keyfunc/keynames.h"

#include <array>
#include <mutex>
#include <utility>

namespace rv57 {

namespace {

constexpr int kScanCodes = 128;
constexpr int kColumns = 3;
constexpr std::uint16_t kConsumer = 0x8000;
constexpr std::uint16_t kExtendedBit = 0x100;   // event flags shifted by 8
constexpr std::uint16_t kInjectedBit = 0x1000;  // idem

struct TableEntry {
    std::uint8_t scan;
    KeyColumn column;
    std::string_view name;
    std::uint16_t code;
};

constexpr KeyColumn P = KeyColumn::Plain;
constexpr KeyColumn E = KeyColumn::Extended;
constexpr KeyColumn X = KeyColumn::ExtendedInjected;

// Every named cell; codes are HID keyboard usages, consumer usages with bit 15.
constexpr TableEntry kEntries[] = {
    {0x01, P, "Esc", 0x29},
    {0x02, P, "1", 0x1E},
    {0x03, P, "2", 0x1F},
    {0x04, P, "3", 0x20},
    {0x05, P, "4", 0x21},
    {0x06, P, "5", 0x22},
    {0x07, P, "6", 0x23},
    {0x08, P, "7", 0x24},
    {0x09, P, "8", 0x25},
    {0x0A, P, "9", 0x26},
    {0x0B, P, "0", 0x27},
    {0x0C, P, "-_", 0x2D},
    {0x0D, P, "=+", 0x2E},
    {0x0E, P, "Backspace", 0x2A},
    {0x0F, P, "TAB", 0x2B},
    {0x10, P, "Q", 0x14},
    {0x10, X, "Prev Track", 0x80B6},
    {0x11, P, "W", 0x1A},
    {0x12, P, "E", 0x08},
    {0x13, P, "R", 0x15},
    {0x14, P, "T", 0x17},
    {0x15, P, "Y", 0x1C},
    {0x16, P, "U", 0x18},
    {0x17, P, "I", 0x0C},
    {0x18, P, "O", 0x12},
    {0x19, P, "P", 0x13},
    {0x19, X, "Next Track", 0x80B5},
    {0x1A, P, "[{", 0x2F},
    {0x1B, P, "]}", 0x30},
    {0x1C, P, "Enter", 0x28},
    {0x1C, E, "NPAD Enter", 0x58},
    {0x1D, P, "L-CTRL", 0xE0},
    {0x1D, E, "R-CTRL", 0xE4},
    {0x1E, P, "A", 0x04},
    {0x1F, P, "S", 0x16},
    {0x20, P, "D", 0x07},
    {0x20, X, "Mute", 0x80E2},
    {0x21, P, "F", 0x09},
    {0x21, X, "Calculator", 0x8192},
    {0x22, P, "G", 0x0A},
    {0x22, X, "Play/Pause", 0x80CD},
    {0x23, P, "H", 0x0B},
    {0x24, P, "J", 0x0D},
    {0x24, X, "Stop", 0x80B7},
    {0x25, P, "K", 0x0E},
    {0x26, P, "L", 0x0F},
    {0x27, P, ";:", 0x33},
    {0x28, P, "'\"", 0x34},
    {0x29, P, "`~", 0x35},
    {0x2A, P, "L-SHIFT", 0xE1},
    {0x2B, P, "\\|", 0x31},
    {0x2C, P, "Z", 0x1D},
    {0x2D, P, "X", 0x1B},
    {0x2E, P, "C", 0x06},
    {0x2E, X, "Volume-", 0x80EA},
    {0x2F, P, "V", 0x19},
    {0x30, P, "B", 0x05},
    {0x30, X, "Volume+", 0x80E9},
    {0x31, P, "N", 0x11},
    {0x32, P, "M", 0x10},
    {0x32, X, "WWW Home", 0x8223},
    {0x33, P, ",<", 0x36},
    {0x34, P, ".>", 0x37},
    {0x35, P, "/?", 0x38},
    {0x35, E, "NPAD /", 0x54},
    {0x36, E, "R-SHIFT", 0xE5},
    {0x37, P, "NPAD *", 0x55},
    {0x37, E, "PrintScreen", 0x46},
    {0x38, P, "L-ALT", 0xE2},
    {0x38, E, "R-ALT", 0xE6},
    {0x39, P, "Spacebar", 0x2C},
    {0x3A, P, "CapsLock", 0x39},
    {0x3B, P, "F1", 0x3A},
    {0x3C, P, "F2", 0x3B},
    {0x3D, P, "F3", 0x3C},
    {0x3E, P, "F4", 0x3D},
    {0x3F, P, "F5", 0x3E},
    {0x40, P, "F6", 0x3F},
    {0x41, P, "F7", 0x40},
    {0x42, P, "F8", 0x41},
    {0x43, P, "F9", 0x42},
    {0x44, P, "F10", 0x43},
    {0x45, P, "Pause", 0x48},
    {0x45, E, "NumLock", 0x53},
    {0x46, P, "ScrollLock", 0x47},
    {0x47, P, "NPAD 7", 0x5F},
    {0x47, E, "Home", 0x4A},
    {0x48, P, "NPAD 8", 0x60},
    {0x48, E, "Up", 0x52},
    {0x49, P, "NPAD 9", 0x61},
    {0x49, E, "PageUp", 0x4B},
    {0x4A, P, "NPAD -", 0x56},
    {0x4B, P, "NPAD 4", 0x5C},
    {0x4B, E, "Left", 0x50},
    {0x4C, P, "NPAD 5", 0x5D},
    {0x4D, P, "NPAD 6", 0x5E},
    {0x4D, E, "Right", 0x4F},
    {0x4E, P, "NPAD +", 0x57},
    {0x4F, P, "NPAD 1", 0x59},
    {0x4F, E, "End", 0x4D},
    {0x50, P, "NPAD 2", 0x5A},
    {0x50, E, "Down", 0x51},
    {0x51, P, "NPAD 3", 0x5B},
    {0x51, E, "PageDown", 0x4E},
    {0x52, P, "NPAD 0", 0x62},
    {0x52, E, "Insert", 0x49},
    {0x53, P, "NPAD .", 0x63},
    {0x53, E, "Delete", 0x4C},
    {0x56, P, "\\|", 0x64},
    {0x57, P, "F11", 0x44},
    {0x58, P, "F12", 0x45},
    {0x5B, E, "L-WIN", 0xE3},
    {0x5C, E, "R-WIN", 0xE7},
    {0x5D, E, "Menu", 0x65},
    {0x64, P, "F13", 0x68},
    {0x65, P, "F14", 0x69},
    {0x65, X, "WWW Search", 0x8221},
    {0x66, P, "F15", 0x6A},
    {0x66, X, "WWW Favorites", 0x822A},
    {0x67, P, "F16", 0x6B},
    {0x67, X, "WWW Refresh", 0x8227},
    {0x68, P, "F17", 0x6C},
    {0x68, X, "WWW Stop", 0x8226},
    {0x69, P, "F18", 0x6D},
    {0x69, X, "WWW Forward", 0x8225},
    {0x6A, P, "F19", 0x6E},
    {0x6A, X, "WWW Back", 0x8224},
    {0x6B, P, "F20", 0x6F},
    {0x6B, X, "MyComputer", 0x8194},
    {0x6C, P, "F21", 0x70},
    {0x6C, X, "E-Mail", 0x818A},
    {0x6D, P, "F22", 0x71},
    {0x6D, X, "MediaSelect", 0x8183},
    {0x6E, P, "F23", 0x72},
    {0x70, P, "KANA", 0x88},
    {0x71, P, "HANJA/KANJI", 0x91},
    {0x72, P, "KANA/HANGUL", 0x90},
    {0x73, P, "\\", 0x87},
    {0x76, P, "F24", 0x73},
    {0x79, P, "Convert", 0x8A},
    {0x7B, P, "NonConvert", 0x8B},
    {0x7D, P, "Yen", 0x89},
};

using Table = std::array<std::array<KeyNameCell, kColumns>, kScanCodes>;

// Spreads the flat list over the grid. A cell without an entry keeps code 0, which is how the
// lookups tell that no key is there.
constexpr Table BuildTable() {
    Table table{};
    for (const auto& e : kEntries)
        table[e.scan][static_cast<int>(e.column)] = KeyNameCell{e.name, e.code};
    return table;
}

// Evaluated at compile time, so an entry with a scan code above 0x7F breaks the build instead of
// writing outside the table.
constexpr Table kTable = BuildTable();

// Where a code lives in the table: the scan code as the hook reports it (0xF1/0xF2 for the two
// Korean keys) and the column; scan 0 for none.
struct ReverseEntry {
    // Zero can stand for none because row 0 of the table has no entries.
    int scan = 0;
    KeyColumn column = KeyColumn::Plain;
};

struct ReverseTables {
    std::array<ReverseEntry, 256> keyboard{};
    // Indexed by the code without bit 15: Volume+ (0x80E9) sits at 0xE9. The highest usage in the
    // table, 0x22A, fits.
    std::array<ReverseEntry, 1024> consumer{};
};

// The first call builds the tables. Initialisation of a function-local static is thread-safe and
// they are only read afterwards, so callers need no lock.
const ReverseTables& Reverse() {
    static const ReverseTables tables = [] {
        ReverseTables t;
        // Scan order, plain before extended before extended-injected: the later cell wins.
        for (int scan = 0; scan < kScanCodes; ++scan)
            for (int col = 0; col < kColumns; ++col) {
                const std::uint16_t code = kTable[scan][col].code;
                if (code == 0) continue;
                const ReverseEntry entry{scan, static_cast<KeyColumn>(col)};
                if (code & kConsumer) {
                    // A usage of 1024 or more is left out here, and KeyName answers such a code
                    // with an empty name.
                    if ((code & 0x7FFF) < t.consumer.size()) t.consumer[code & 0x7FFF] = entry;
                } else if (code < t.keyboard.size()) {
                    t.keyboard[code] = entry;
                }
            }
        // The Hangul and Hanja keys arrive as extended 0xF2 and 0xF1, not as their rows.
        for (int scan : {0x71, 0x72})
            t.keyboard[kTable[scan][0].code] = ReverseEntry{scan | 0x80, KeyColumn::Extended};
        return t;
    }();
    return tables;
}

std::mutex& SystemNamesLock() {
    static std::mutex lock;
    return lock;
}
SystemKeyNames& SystemNames() {
    static SystemKeyNames names;
    return names;
}

QString SystemName(int scan, bool extended) {
    std::function<QString(int, bool)> name;
    {
        // The function is copied under the lock and called after its release, so a slow provider
        // does not block other threads and one that calls SetSystemKeyNames does not deadlock. A
        // call already under way can therefore still run the old provider after it has been
        // replaced.
        std::lock_guard guard(SystemNamesLock());
        name = SystemNames().name;
    }
    return name ? name(scan, extended) : QString();
}

int SystemScanForVirtualKey(std::uint32_t vk) {
    std::function<int(std::uint32_t)> scan;
    {
        std::lock_guard guard(SystemNamesLock());
        scan = SystemNames().scanForVirtualKey;
    }
    // Without a provider the result is 0, which leaves KeyFromEvent without a scan code and so
    // without a key.
    return scan ? scan(vk) : 0;
}

// The length is passed explicitly because a string_view need not end in a zero byte.
QString OwnName(const KeyNameCell& cell) {
    return QString::fromLatin1(cell.name.data(), static_cast<qsizetype>(cell.name.size()));
}

// The desktop's name for the plain and extended columns, the cell's own name otherwise. Scan
// codes 0xF1/0xF2 (extended) name the plain cells of rows 0x71/0x72.
QString DisplayName(int scan, KeyColumn column) {
    // Masking leads from the reported scan code to its row: 0xF2 & 0x7F = 0x72, the KANA/HANGUL
    // cell. The provider below still gets the unmasked 0xF2.
    const KeyNameCell& cell = scan < kScanCodes ? KeyNameTableCell(scan, column)
                                                : KeyNameTableCell(scan & 0x7F, KeyColumn::Plain);
    if (column != KeyColumn::ExtendedInjected) {
        QString name = SystemName(scan, column == KeyColumn::Extended);
        if (!name.isEmpty()) return name;
    }
    return OwnName(cell);
}

}  // namespace

const KeyNameCell& KeyNameTableCell(int scan, KeyColumn column) {
    // Static, so that the returned reference stays valid after the call, just like one into the
    // table.
    static const KeyNameCell empty{};
    const int col = static_cast<int>(column);
    if (scan < 0 || scan >= kScanCodes || col < 0 || col >= kColumns) return empty;
    return kTable[scan][col];
}

// A new provider shows from the next lookup on, since the reverse tables hold only positions and
// no names.
void SetSystemKeyNames(SystemKeyNames names) {
    std::lock_guard guard(SystemNamesLock());
    SystemNames() = std::move(names);
}

KeyLookup KeyFromEvent(std::uint32_t vk, std::uint16_t scan, std::uint8_t flags) {
    // Shifting brings the flags to the positions of the two masks: flags 0x11 become 0x1100, which
    // is both extended and injected.
    const std::uint16_t v = static_cast<std::uint16_t>(flags << 8);
    const bool extended = v & kExtendedBit;
    const bool injected = v & kInjectedBit;
    // The virtual key matters only here, for extended injected events that arrive without a scan
    // code; in all other cases vk is ignored.
    if (scan == 0 && extended && injected)
        scan = static_cast<std::uint16_t>(SystemScanForVirtualKey(vk));

    if (scan > 0 && scan < kScanCodes) {
        // Keys typed by software (on-screen keyboards, xdotool, our own text keys) carry the
        // injected flag on this desktop: a plain one reads the plain column, an extended one
        // the consumer cell where there is one, else the extended cell.
        KeyColumn column = extended ? KeyColumn::Extended : KeyColumn::Plain;
        // With flags 0x11, scan 0x30 has a cell in the third column and gives Volume+ (0x80E9),
        // while scan 0x1C has none there and stays NPAD Enter (0x58).
        if (extended && injected && KeyNameTableCell(scan, KeyColumn::ExtendedInjected).code != 0)
            column = KeyColumn::ExtendedInjected;
        const KeyNameCell& cell = KeyNameTableCell(scan, column);
        // An empty cell means no key, even if the desktop could name it: scan 0x2A with the
        // extended flag ends here, although its plain cell is L-SHIFT.
        if (cell.code == 0) return {};
        return {DisplayName(scan, column), cell.code};
    }
    // These two scan codes lie above the table, so the branch before did not take them. They count
    // only with the extended flag and yield the codes of rows 0x71 and 0x72, 0x91 and 0x90.
    if ((scan == 0xF1 || scan == 0xF2) && extended) {
        const KeyNameCell& cell = KeyNameTableCell(scan & 0x7F, KeyColumn::Plain);
        QString name = SystemName(scan, true);
        return {name.isEmpty() ? OwnName(cell) : name, cell.code};
    }
    return {};
}

QString KeyName(std::uint16_t code) {
    const ReverseTables& t = Reverse();
    if (code & kConsumer) {
        const int usage = code & 0x7FFF;
        if (usage >= static_cast<int>(t.consumer.size())) return {};
        const ReverseEntry& e = t.consumer[usage];
        // Consumer codes skip the provider and show the table's own name.
        return e.scan ? OwnName(KeyNameTableCell(e.scan, e.column)) : QString();
    }
    if (code == 0 || code >= t.keyboard.size()) return {};
    const ReverseEntry& e = t.keyboard[code];
    // Code 0x28 leads to scan 0x1C, plain: the desktop is asked for that key's name, and "Enter"
    // is used if it has none. A code that no cell carries has scan 0 and gives an empty name.
    return e.scan ? DisplayName(e.scan, e.column) : QString();
}

}  // namespace rv57
