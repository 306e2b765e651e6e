/*
 * Turns Steam's text files into a sorted list of installed games. VdfReader makes a tree of
 * VdfNode from the bytes, and GameOfAppManifest and LibraryFoldersOf pick what they need from it.
 * InstalledSteamGames drives them: it collects library folders from each Steam folder, then reads
 * the manifests in each distinct steamapps folder. Parse errors travel up as Result values and end
 * there, where the file concerned is passed over.
 */
#include "platform/steamlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <set>

#include "common/savefile.h"
#include "platform/processinfo.h"
#include "platform/userfolders.h"

namespace rv57 {

namespace {

// Used for the disk read and again in ParseVdf, so bytes that did not come from ReadSteamFile meet
// the same limit.
constexpr qsizetype kMaxVdf = 4 * 1024 * 1024;
// Nodes calls itself once per nested group, so this also bounds the call stack. The file itself is
// depth 0: 32 nested groups pass, the 33rd is refused.
constexpr int kMaxDepth = 32;

Error Bad(const char* why) {
    return Error(ErrorKind::Invalid, why);
}

// A recursive reader over one buffer. The position i_ is shared by all levels: a nested Nodes call
// stops just behind its closing brace and the outer call carries on from there. The bytes are held
// by reference and must outlive the reader.
class VdfReader {
public:
    explicit VdfReader(const QByteArray& bytes) : b_(bytes) {}

    Result<std::vector<VdfNode>> Nodes(int depth) {
        if (depth > kMaxDepth) return Bad("The Steam file nests its groups too deeply.");
        std::vector<VdfNode> nodes;
        for (;;) {
            Token key = Next();
            if (key.kind == Token::Error) return Bad("The Steam file has an unclosed quote.");
            // Depth decides which ending is right: the end of the input is good only at depth 0, a
            // closing brace only inside a group.
            if (key.kind == Token::End) {
                if (depth > 0) return Bad("The Steam file has an unclosed group.");
                return nodes;
            }
            if (key.kind == Token::Close) {
                if (depth == 0) return Bad("The Steam file closes a group it never opened.");
                return nodes;
            }
            if (key.kind != Token::Text) return Bad("The Steam file has a group without a key.");
            VdfNode node;
            node.key = key.text;
            Token value = Next();
            if (value.kind == Token::Text) {
                node.value = value.text;
            } else if (value.kind == Token::Open) {
                Result<std::vector<VdfNode>> children = Nodes(depth + 1);
                // An error deep inside is handed up unchanged through every level, so no half-read
                // tree gets out.
                if (children.IsError()) return children.Err();
                node.children = std::move(children).Value();
                node.group = true;
            } else if (value.kind == Token::Error) {
                return Bad("The Steam file has an unclosed quote.");
            } else {
                // Left over here are a closing brace or the end of the input right after a key, as
                // in "appid" }.
                return Bad("The Steam file has a key without a value.");
            }
            nodes.push_back(std::move(node));
        }
    }

private:
    struct Token {
        enum Kind { Text, Open, Close, End, Error } kind = End;
        QString text;
    };

    Token Next() {
        for (;;) {
            while (i_ < b_.size() && static_cast<unsigned char>(b_[i_]) <= ' ') ++i_;
            // A default Token has the kind End. i_ stays at the end, so further calls return the
            // same.
            if (i_ >= b_.size()) return {};
            // Comments are recognised only where a token could start, so an unquoted a//b keeps
            // its slashes.
            if (b_[i_] == '/' && i_ + 1 < b_.size() && b_[i_ + 1] == '/') {
                while (i_ < b_.size() && b_[i_] != '\n') ++i_;
                continue;
            }
            const char c = b_[i_];
            if (c == '{' || c == '}') {
                ++i_;
                return {c == '{' ? Token::Open : Token::Close, {}};
            }
            if (c == '"') return Quoted();
            // The casts to unsigned char matter for UTF-8: where char is signed, bytes above 127
            // would compare below a space and split the word. The checks above ensure that the
            // loop takes at least one byte, so Next always moves on.
            QByteArray word;
            while (i_ < b_.size() && static_cast<unsigned char>(b_[i_]) > ' ' && b_[i_] != '{' &&
                   b_[i_] != '}' && b_[i_] != '"')
                word += b_[i_++];
            // A platform condition ("[$WIN32]") after a value says nothing here.
            if (word.startsWith('[') && word.endsWith(']')) continue;
            return {Token::Text, QString::fromUtf8(word)};
        }
    }

    Token Quoted() {
        QByteArray text;
        for (++i_; i_ < b_.size(); ++i_) {
            char c = b_[i_];
            if (c == '"') {
                ++i_;
                return {Token::Text, QString::fromUtf8(text)};
            }
            // Takes the byte after a backslash without testing it as a quote, so \" does not end
            // the text. An escaped backslash followed by n stays a backslash and an n, because
            // both backslashes are consumed together.
            if (c == '\\' && i_ + 1 < b_.size()) {
                c = b_[++i_];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
            }
            text += c;
        }
        return {Token::Error, {}};
    }

    const QByteArray& b_;
    qsizetype i_ = 0;
};

// Steam's own tools, installed as apps of their own.
bool IsSteamTool(const SteamGame& game) {
    static const std::set<QString> tools{QStringLiteral("228980"), QStringLiteral("1070560"),
                                         QStringLiteral("1391110"), QStringLiteral("1628350")};
    // The space in "Proton " keeps a game whose title merely starts with those letters, such as
    // "Protonium", in the list.
    return tools.contains(game.appId) || game.name.startsWith(QLatin1String("Proton ")) ||
           game.name == QLatin1String("Proton Experimental") ||
           game.name.startsWith(QLatin1String("Steam Linux Runtime")) ||
           game.name.startsWith(QLatin1String("Steamworks Common"));
}

std::optional<QByteArray> ReadSteamFile(const QString& path) {
    return ReadWholeFile(path, kMaxVdf);
}

}  // namespace

// The result points into `children`, so it is valid only while this node lives and its children
// are not changed.
const VdfNode* VdfNode::Child(const QString& name) const {
    for (const VdfNode& c : children)
        if (c.key.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

Result<std::vector<VdfNode>> ParseVdf(const QByteArray& bytes) {
    if (bytes.size() > kMaxVdf) return Error(ErrorKind::TooLarge, "The Steam file is too large.");
    return VdfReader(bytes).Nodes(0);
}

Result<SteamGame> GameOfAppManifest(const QByteArray& bytes, const QString& steamapps) {
    Result<std::vector<VdfNode>> nodes = ParseVdf(bytes);
    if (nodes.IsError()) return nodes.Err();
    for (const VdfNode& top : nodes.Value()) {
        // Other top-level nodes are passed over. The first AppState group decides the outcome: if
        // its appid is bad, no later group is tried.
        if (!top.group || top.key.compare(QLatin1String("AppState"), Qt::CaseInsensitive) != 0)
            continue;
        const VdfNode* id = top.Child(QStringLiteral("appid"));
        if (id == nullptr || id->group || !IsSteamAppId(id->value))
            return Bad("The Steam game's manifest has no valid appid.");
        SteamGame game;
        game.appId = id->value;
        const VdfNode* name = top.Child(QStringLiteral("name"));
        // A missing, grouped or blank name falls back to the id, so appId has to be set before
        // this.
        game.name = name != nullptr && !name->group && !name->value.trimmed().isEmpty()
                        ? name->value.trimmed()
                        : game.appId;
        const VdfNode* dir = top.Child(QStringLiteral("installdir"));
        // The value becomes part of a path, so one containing ".." is not used. The game is still
        // returned, with an empty folder.
        if (dir != nullptr && !dir->group && !dir->value.isEmpty() &&
            !dir->value.contains(QLatin1String("..")))
            game.folder = steamapps + QStringLiteral("/common/") + dir->value;
        return game;
    }
    return Bad("The file is not a Steam game's manifest.");
}

Result<QStringList> LibraryFoldersOf(const QByteArray& bytes) {
    Result<std::vector<VdfNode>> nodes = ParseVdf(bytes);
    if (nodes.IsError()) return nodes.Err();
    for (const VdfNode& top : nodes.Value()) {
        if (!top.group ||
            top.key.compare(QLatin1String("libraryfolders"), Qt::CaseInsensitive) != 0)
            continue;
        QStringList folders;
        for (const VdfNode& entry : top.children) {
            // Only the success flag of toUInt counts, not the number: "0" and "1" are libraries,
            // while a key made of letters is another setting.
            bool numbered = false;
            entry.key.toUInt(&numbered);
            if (!numbered) continue;
            // Both layouts end in the same path: "1" "/mnt/games" gives it directly, "1" { "path"
            // "/mnt/games" } through the child.
            QString path = entry.value;
            if (entry.group) {
                const VdfNode* p = entry.Child(QStringLiteral("path"));
                path = p != nullptr && !p->group ? p->value : QString();
            }
            // The slash test also drops the empty path of a group without "path". Duplicates are
            // compared as text here; links to one folder are sorted out in InstalledSteamGames.
            if (path.startsWith(QLatin1Char('/')) && !folders.contains(path)) folders.append(path);
        }
        // An empty list is a success, unlike the error for a file without this group.
        return folders;
    }
    return Bad("The file is not Steam's list of library folders.");
}

QStringList SteamFolders(const QString& home) {
    const QString flatpak = home + QStringLiteral("/.var/app/com.valvesoftware.Steam");
    const QStringList candidates{home + QStringLiteral("/.steam/steam"),
                                 home + QStringLiteral("/.steam/root"),
                                 home + QStringLiteral("/.local/share/Steam"),
                                 flatpak + QStringLiteral("/.local/share/Steam"),
                                 flatpak + QStringLiteral("/data/Steam"),
                                 flatpak + QStringLiteral("/.steam/steam")};
    return ExistingFoldersOnce(candidates);
}

std::vector<SteamGame> InstalledSteamGames(const QString& home) {
    QStringList libraries;
    for (const QString& steam : SteamFolders(home)) {
        // The Steam folder is itself a library, so its games are found even when neither list can
        // be read.
        libraries.append(steam);
        for (const char* list : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
            const std::optional<QByteArray> bytes = ReadSteamFile(steam + QLatin1String(list));
            if (bytes) libraries.append(LibraryFoldersOf(*bytes).ValueOr({}));
        }
    }
    std::vector<SteamGame> games;
    std::set<QString> seenLibraries, seenGames;
    for (const QString& library : libraries) {
        // The real path is empty for a missing folder, and equal for libraries reached through
        // different links, so each steamapps folder is read once.
        const QString steamapps =
            QFileInfo(library + QStringLiteral("/steamapps")).canonicalFilePath();
        if (steamapps.isEmpty() || !seenLibraries.insert(steamapps).second) continue;
        const QStringList manifests =
            QDir(steamapps).entryList({QStringLiteral("appmanifest_*.acf")}, QDir::Files);
        for (const QString& file : manifests) {
            const std::optional<QByteArray> bytes = ReadSteamFile(steamapps + '/' + file);
            if (!bytes) continue;
            Result<SteamGame> game = GameOfAppManifest(*bytes, steamapps);
            // The order matters: Value() may be used only after the error test, and an id is
            // recorded only for a game that is kept. When two libraries hold the same id, the
            // first one wins.
            if (game.IsError() || IsSteamTool(game.Value()) ||
                !seenGames.insert(game.Value().appId).second)
                continue;
            games.push_back(std::move(game).Value());
        }
    }
    // Games with equal names are ordered by id, compared as text, so "10" comes before "9". Ids
    // are unique here, which makes the order independent of the order of reading.
    std::sort(games.begin(), games.end(), [](const SteamGame& a, const SteamGame& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.appId < b.appId;
    });
    return games;
}

}  // namespace rv57
