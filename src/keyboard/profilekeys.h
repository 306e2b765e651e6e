#pragma once
// The keys of a profile that start a program or type a text. A profile file from someone else
// can carry them; before an import takes such a file, the user is shown every one of them with
// its whole program path or text, control characters made visible.

#include <QString>
#include <QStringList>
#include <vector>

namespace rv57 {

struct ProfileRecord;

struct LaunchOrTextKey {
    int key = 0;        // key slot, 0 to 2 (the page's M1 to M3)
    bool text = false;  // types `content`; otherwise starts the program `content`
    QString content;
};

// Every key slot with a program path or a text, whatever function the key now has: the record's
// buffers are what a launch or text key runs.
std::vector<LaunchOrTextKey> LaunchAndTextKeys(const ProfileRecord& record);

// `text` with each control character shown by name: line feed as \n, carriage return \r, tab \t,
// others as \xNN (\u{NNNN} above 0xFF), and a backslash as \\.
QString VisibleText(const QString& text);

// One line a key: `M1 starts the program /path` or `M2 types "text\n"`.
QStringList DescribeLaunchAndTextKeys(const std::vector<LaunchOrTextKey>& keys);

}  // namespace rv57
