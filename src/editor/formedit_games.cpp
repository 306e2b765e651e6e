// The profile manager's lists of games to link: the installed Steam games and Flatpak
// applications, and the programs the user runs now (with a filter field); picking one sets the
// current profile's link as typing it and pressing Enter would. A Steam or Flatpak link shows
// its game's name beside the field.

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>

#include "common/appservices.h"
#include "common/utf16.h"
#include "controls/runtimecontrols.h"
#include "editor/editorskinnames.h"
#include "editor/formedit.h"
#include "lang/textids.h"
#include "shell/flatpakapps.h"
#include "shell/gamelink.h"
#include "shell/runningprograms.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

// The data of the filter field's entry in the list: no item has it.
constexpr int kFilterTag = -1;

}  // namespace

void TFormEdit::ReadInstalledGames() {
    steamGames_ = InstalledSteamGames(QDir::homePath());
    flatpakApps_ = InstalledFlatpakApps(SessionFlatpakExportFolders());
}

void TFormEdit::ShowLinkedGame() {
    if (!skin_ || mode_ != Mode::ProfileManager) return;
    const GameLink link = ParseGameLink(ReadUtf16Buffer(profileBlock_.Path(Current())));
    QString caption;
    if (link.kind == LinkKind::Steam) {
        for (const SteamGame& game : steamGames_)
            if (game.appId == link.value) caption = game.name;
    } else if (link.kind == LinkKind::Flatpak) {
        for (const FlatpakApp& app : flatpakApps_)
            if (app.id == link.value) caption = app.name;
    }
    skin_->SetButtonLabel(profileskin::kCaptionLinkedGame, caption, -1, 9, kWhite, kFontBold, true,
                          false, false);
}

void TFormEdit::LinkPicked(const QString& link) {
    TntEditExeName->setText(link);
    StorePath();
}

void TFormEdit::PickInstalledGame() {
    if (!host_.popupAtElement || !MakeGamesMenu()) return;
    ReadInstalledGames();
    gamesMenu_->clear();
    // The Steam games by name, then the Flatpak applications by name; an entry's data is its
    // place in `links`.
    QStringList links;
    for (const SteamGame& game : steamGames_) {
        gamesMenu_->addAction(game.name)->setData(static_cast<int>(links.size()));
        links.append(SteamLink(game.appId));
    }
    if (!steamGames_.empty() && !flatpakApps_.empty())
        gamesMenu_->addSeparator()->setData(kFilterTag);
    for (const FlatpakApp& app : flatpakApps_) {
        QAction* item = gamesMenu_->addAction(app.name);
        item->setData(static_cast<int>(links.size()));
        item->setToolTip(app.id);
        links.append(FlatpakLink(app.id));
    }
    if (links.isEmpty()) {
        QAction* none = gamesMenu_->addAction(ServiceText(text::kNothingToLink));
        none->setData(kFilterTag);
        none->setEnabled(false);
    }
    host_.popupAtElement(gamesMenu_, skin_.get(), profileskin::kInstalledGames,
                         [this, links](int tag) {
                             if (!skin_ || tag < 0 || tag >= links.size()) return;
                             LinkPicked(links[tag]);
                         });
}

void TFormEdit::PickRunningProgram() {
    if (!host_.popupAtElement || !MakeGamesMenu()) return;
    const std::vector<RunningProgram> programs =
        ListRunningPrograms(QStringLiteral("/proc"), steamGames_, flatpakApps_);
    gamesMenu_->clear();
    auto* filter = new QLineEdit(gamesMenu_);
    filter->setObjectName(QStringLiteral("RunningProgramsFilter"));
    filter->setPlaceholderText(ServiceText(text::kTypeToFilter));
    auto* filterAction = new QWidgetAction(gamesMenu_);
    filterAction->setDefaultWidget(filter);
    filterAction->setData(kFilterTag);
    gamesMenu_->addAction(filterAction);
    std::vector<QAction*> items;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        items.push_back(gamesMenu_->addAction(programs[i].label));
        items.back()->setData(static_cast<int>(i));
    }
    QAction* none = gamesMenu_->addAction(ServiceText(text::kNothingToLink));
    none->setData(kFilterTag);
    none->setEnabled(false);
    const auto refilter = [programs, items, none](const QString& text) {
        bool any = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool shown = MatchesFilter(programs[i], text);
            items[i]->setVisible(shown);
            any = any || shown;
        }
        none->setVisible(!any);
    };
    refilter({});
    QObject::connect(filter, &QLineEdit::textChanged, gamesMenu_, refilter);
    // Typing goes to the filter as soon as the list shows.
    QTimer::singleShot(0, gamesMenu_, [menu = gamesMenu_, filterAction, filter] {
        menu->setActiveAction(filterAction);
        filter->setFocus();
    });
    host_.popupAtElement(gamesMenu_, skin_.get(), profileskin::kRunningPrograms,
                         [this, programs](int tag) {
                             if (!skin_ || tag < 0 || tag >= static_cast<int>(programs.size()))
                                 return;
                             LinkPicked(programs[static_cast<std::size_t>(tag)].link);
                         });
}

bool TFormEdit::MakeGamesMenu() {
    return gamesMenu_ != nullptr || controls_.CreatePopupMenu(gamesMenu_, this);
}

}  // namespace rv57
