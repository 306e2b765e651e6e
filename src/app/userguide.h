#pragma once
// The user guide (one HTML page made from the README at build time) and the desktop's opener
// that shows it and the web addresses. An opener that finds nothing to open a document with
// says so, so that the window can tell the user where the guide is instead of doing nothing.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace rv57 {

// The guide of the program in `programFolder`: the installed place (share/doc/rv57/guide.html
// of the prefix whose lib/rv57/ the folder is) or the build tree's doc/guide.html beside the
// programs, the first that exists; the installed place when neither does.
QString UserGuideFile(const QString& programFolder);

// Opens documents and web addresses in the programs the desktop chose for them.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Hands `url` to the desktop; calls `failed`, now or later from the event loop, when
    // nothing could open it. Never after the opener is destroyed.
    virtual void Open(const QUrl& url, std::function<void()> failed) = 0;
};

// The desktop's opener: `xdg-open`, whose exit status says whether it found a program for the
// document, and Qt's desktop services where it is missing.
class DesktopOpener : public QObject, public DocumentOpener {
    Q_OBJECT
public:
    explicit DesktopOpener(QString program = QStringLiteral("xdg-open"));
    ~DesktopOpener() override;
    void Open(const QUrl& url, std::function<void()> failed) override;

private:
    QString program_;
};

}  // namespace rv57
