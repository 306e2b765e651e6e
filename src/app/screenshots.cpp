/*
 * Saves pictures of the main window's pages and of its dialogs as PNG files. It waits for the
 * window to appear, shows and grabs each visible page in turn, then opens the dialogs one after
 * another. Since an open dialog holds the caller in its modal loop, a timer running inside that
 * loop takes the picture and closes the dialog. A picture that cannot be written makes the result
 * false, but the remaining ones are still attempted.
 */
#include "app/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "app/mainwindow.h"
#include "common/wait.h"
#include "editor/formedit.h"
#include "keyfunc/keyfunctions.h"
#include "macro/formsetup.h"
#include "skin/skinruntime.h"

namespace rv57 {

bool HasPlatformArgument(int argc, char** argv) {
    // Starts at 1 because the first entry is the program's name.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return true;
    return false;
}

namespace {

// The window as the screen shows it: outside its shape the picture is transparent.
QImage Picture(TForm1& form) {
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = form.mask();
    // An empty mask means the window has no special shape, so the plain picture will do.
    if (shape.isEmpty()) return image;
    QImage out(image.size(), QImage::Format_ARGB32);
    // At a ratio of 2, a window 800 wide gives 1600 image pixels; with the ratio set, clip and
    // drawing both count in the 800.
    out.setDevicePixelRatio(image.devicePixelRatio());  // the shape is in window pixels
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(shape);
    p.drawImage(0, 0, image);
    return out;
}

}  // namespace

bool SaveWindowPictures(TForm1& form, const QString& folder) {
    // The first scan shows the window once the keyboard has answered.
    WaitUntil([&] { return form.isVisible(); }, 5000);
    if (!form.isVisible() || !form.MainSkin()) {
        std::fprintf(stderr, "rv57: the main window was not shown (no keyboard found)\n");
        return false;
    }
    if (!QDir().mkpath(folder)) return false;
    bool ok = true;
    for (int p = 0; p < 4; ++p) {
        // Page numbers start at 0 and names at 1: page 0 belongs to the button "Page1" and the
        // file main-page1.png.
        const std::string tab = "Page" + std::to_string(p + 1);
        const TSkinButton* b = form.MainSkin()->FindButton(tab);
        if (!b || !b->Visible) continue;
        form.ShowPage(p);
        // Lets events still waiting from the page change run before the picture is taken.
        QCoreApplication::processEvents();
        const QString path =
            QDir(folder).absoluteFilePath(QStringLiteral("main-page%1.png").arg(p + 1));
        if (Picture(form).save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "rv57: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    // The dialogs, each pictured once it is open and then closed unchanged.
    const auto dialog = [&](QWidget* window, const std::function<bool()>& built, const char* name,
                            const std::function<void()>& open) {
        if (window == nullptr) return;
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(name));
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Both must hold: the skin is loaded and the window's modal loop is running, since
            // that loop is what gets ended below. Until then the timer asks again every 10 ms.
            if (!built() || !IsInModalLoop(window)) return;
            // Stopped first, because processing events below could otherwise fire the timer again
            // and enter this handler twice.
            poll.stop();
            QCoreApplication::processEvents();
            if (window->grab().toImage().save(path)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "rv57: cannot write %s\n", qPrintable(path));
                ok = false;
            }
            EndModalLoop(window, kModalCancel);
        });
        poll.start();
        // Blocks until the handler ends the modal loop, so the local timer and the captured
        // references outlive their use.
        open();
    };
    TFormEdit* edit = form.EditForm();
    // The pointer may be null here: it is only followed from the timer, which is not started for a
    // null window.
    const auto editBuilt = [edit] { return edit->Skin() != nullptr; };
    dialog(edit, editBuilt, "profile-manager.png",
           [&form] { form.OpenProfileManager(0, QRect()); });
    dialog(edit, editBuilt, "light-sync.png", [&form] { form.OpenLightSyncEditor(); });
    // The key function dialogs on a fresh record of each kind.
    TFormSetup* setup = form.SetupForm();
    const auto setupBuilt = [setup] { return setup->Skin() != nullptr; };
    for (MenuItemId id :
         {MenuItemId::MacroManagement, MenuItemId::HotKey, MenuItemId::KeyboardRepeat}) {
        const MenuItem& item = GetMenuItem(id);
        std::optional<KeyRecord> scratch = PrepareDialogRecord(id, nullptr);
        if (!scratch) continue;
        // Swaps the last four characters for ".png": a name of 10 characters keeps its first 6.
        const std::string file =
            std::string(item.skinFile.substr(0, item.skinFile.size() - 4)) + ".png";
        dialog(setup, setupBuilt, file.c_str(), [&] {
            setup->ShowKeyFunctionDialog(
                QString::fromLatin1(item.skinFile.data(),
                                    static_cast<qsizetype>(item.skinFile.size())),
                item.dialogMode, *scratch);
        });
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace rv57
