/*
 * Drives the running program to write PNG files of the main window's pages and of two editor
 * dialogs. It waits for the window, switches and grabs each page whose tab is visible, then opens
 * the dialogs one after another while a timer pictures and closes them. A failed save is kept in
 * one flag, and the remaining pictures are still tried.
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

#include "app/mainwindow.h"
#include "common/wait.h"
#include "lighting/formedit.h"
#include "skin/skinruntime.h"

namespace rv57 {

// Reads only the arguments and the environment, so it can be asked before a QApplication exists.
bool HasGraphicalSession(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

namespace {

// The window as the screen shows it: outside its shape the picture is transparent.
QImage Picture(TForm1& form) {
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = form.mask();
    // An empty mask means a window without a shape, not one with nothing to show.
    if (shape.isEmpty()) return image;
    QImage out(image.size(), QImage::Format_ARGB32);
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
    // Pages count from 0 and tabs from 1: p = 2 looks for "Page3" and writes main-page3.png.
    for (int p = 0; p < 4; ++p) {
        const std::string tab = "Page" + std::to_string(p + 1);
        const TSkinButton* b = form.MainSkin()->FindButton(tab);
        if (!b || !b->Visible) continue;
        form.ShowPage(p);
        // Handles the events the page switch has queued before the picture is taken.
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
    // The editor's dialogs, each pictured once it is open and then closed unchanged.
    const auto dialog = [&](const char* name, const std::function<void()>& open) {
        TFormEdit* edit = form.EditForm();
        if (edit == nullptr) return;
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(name));
        // open() stays in the dialog's modal loop until the dialog ends, so the picture has to be
        // taken from a timer started beforehand.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!edit->Skin() || !IsInModalLoop(edit)) return;
            // Stopped first, since processEvents could otherwise run this handler inside itself.
            poll.stop();
            QCoreApplication::processEvents();
            if (edit->grab().toImage().save(path)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "rv57: cannot write %s\n", qPrintable(path));
                ok = false;
            }
            // Reached after a failed save too; without it open() would not return.
            EndModalLoop(edit, kModalCancel);
        });
        poll.start();
        open();
    };
    dialog("profile-manager.png", [&form] { form.OpenProfileManager(0, QRect()); });
    dialog("light-sync.png", [&form] { form.OpenLightSyncEditor(); });
    std::fflush(stdout);
    return ok;
}

}  // namespace rv57
