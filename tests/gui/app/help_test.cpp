// Help from the main window: "?" hands the user guide to the desktop's opener, the header's
// link the web address; where nothing opens them, or the guide is not installed, a message says
// where the guide is. And the desktop's opener itself, through a stand-in for xdg-open.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../../support/mainwindowkit.h"
#include "app/userguide.h"
#include "common/savefile.h"
#include "common/wait.h"
#include "skin/messageskinnames.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

// Records what it was asked to open; fails each of them when told to.
class RecordingOpener : public DocumentOpener {
public:
    RecordingOpener(QList<QUrl>& opened, bool fail) : opened_(opened), fail_(fail) {}
    void Open(const QUrl& url, std::function<void()> failed) override {
        opened_.push_back(url);
        if (fail_) failed();
    }

private:
    QList<QUrl>& opened_;
    bool fail_;
};

// The guide as the build made it, in the program folder's build-tree place.
void LinkGuide(const QString& programFolder) {
    QDir().mkpath(programFolder + "doc");
    QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/doc/guide.html"),
                programFolder + "doc/guide.html");
}

struct Seen {
    QString message, where;
};

// Notes the texts of the next message box and closes it.
void AnswerAndNote(MainWindowRig& rig, Seen* seen) {
    MainWindowRig::Whenever(
        [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
        [&rig, seen] {
            TFormHint& f = FormHint();
            seen->message = f.MessageSkin->FindButton(messageskin::kCaptionMessage)->Caption;
            seen->where = f.MessageSkin->FindButton(messageskin::kCaptionMessage1)->Caption;
            MainWindowRig::ClickIn(*f.MessageSkin, *f.Image1, messageskin::kOk, &rig.input);
        });
}

TEST(Help, OpensTheGuideOrSaysWhereItIs) {
    MainWindowRig rig({QStringLiteral("Emulate")}, true, LinkGuide);
    ASSERT_TRUE(rig.WaitShown());
    const QString guide = QDir::cleanPath(rig.programFolder + "doc/guide.html");
    for (bool fail : {false, true}) {
        QList<QUrl> opened;
        rig.form->SetDocumentOpener(std::make_unique<RecordingOpener>(opened, fail));
        Seen seen;
        if (fail) AnswerAndNote(rig, &seen);
        ASSERT_TRUE(rig.Click("Help"));
        ASSERT_EQ(opened.size(), 1) << fail;
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(guide));
        EXPECT_EQ(
            seen.message,
            fail ? QStringLiteral("Nothing on this desktop opens the user guide.") : QString());
        EXPECT_EQ(seen.where.contains(guide), fail) << seen.where.toStdString();

        opened.clear();
        seen = {};
        if (fail) AnswerAndNote(rig, &seen);
        ASSERT_TRUE(rig.Click("Web"));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(kWebAddressInternational)));
        EXPECT_EQ(seen.where.contains(guide), fail) << seen.where.toStdString();
    }
}

TEST(Help, AGuideThatIsNotInstalledIsNotHandedOn) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    QList<QUrl> opened;
    rig.form->SetDocumentOpener(std::make_unique<RecordingOpener>(opened, false));
    Seen seen;
    AnswerAndNote(rig, &seen);
    ASSERT_TRUE(rig.Click("Help"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(seen.message, QStringLiteral("The user guide cannot be opened."));
    EXPECT_TRUE(seen.where.contains("not installed")) << seen.where.toStdString();
    EXPECT_TRUE(seen.where.contains(UserGuideFile(rig.programFolder)));
}

TEST(Help, GuideFoundInTheInstalledOrTheBuildTreePlace) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath("usr/lib/rv57/");
    const QString installed = root.filePath("usr/share/doc/rv57/guide.html");
    QDir().mkpath(program + "doc");
    EXPECT_EQ(UserGuideFile(program), installed);  // neither: where it belongs
    ASSERT_TRUE(WriteFileAtomic(program + "doc/guide.html", QByteArray("<html>")).IsOk());
    EXPECT_EQ(UserGuideFile(program), program + "doc/guide.html");
    QDir().mkpath(root.filePath("usr/share/doc/rv57"));
    ASSERT_TRUE(WriteFileAtomic(installed, QByteArray("<html>")).IsOk());
    EXPECT_EQ(UserGuideFile(program), installed);
}

// The desktop's opener through a stand-in for xdg-open that notes its argument and ends with
// the status it is given: 0 opened, 3 and 4 xdg-open's "no program for it" and "failed".
TEST(Help, DesktopOpenerTellsWhenNothingOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int status : {0, 3, 4}) {
        const QString script = dir.filePath(QStringLiteral("open%1").arg(status));
        const QString noted = script + ".arg";
        ASSERT_TRUE(WriteFileAtomic(
                        script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                                    .arg(noted)
                                    .arg(status)
                                    .toUtf8())
                        .IsOk());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DesktopOpener opener(script);
        bool failed = false;
        const QUrl url = QUrl::fromLocalFile(dir.filePath("a guide.html"));
        opener.Open(url, [&] { failed = true; });
        WaitUntil([&] { return failed || opener.findChildren<QProcess*>().isEmpty(); }, 5000);
        WaitUntil([] { return false; }, 20);  // the finished process is deleted
        EXPECT_EQ(failed, status != 0) << status;
        QFile file(noted);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << status;
        EXPECT_EQ(QUrl(QString::fromUtf8(file.readAll())), url);
    }
}

}  // namespace
}  // namespace rv57
