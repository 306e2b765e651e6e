/*
 * Shows the firmware updates in one modal window with two views, each a skin on its own image: a
 * list of devices with an update, and a progress view. ShowUpdateWindow builds both skins, picks
 * the first view, runs the modal loop and destroys the skins again. Clicks from both views arrive
 * in SkinEventHandler; the update itself runs in the shared driver, which draws its progress into
 * the progress skin. The driver's dialogs and waits let events run, so the skin pointer is tested
 * again after such calls before the buttons are restored.
 */
#include "updatewindow/updatewindow.h"

#include <QContextMenuEvent>
#include <QLineEdit>

#include "common/wait.h"
#include "lang/textids.h"
#include "shell/shell.h"
#include "skin/colours.h"
#include "skin/skinruntime.h"
#include "updatewindow/updatedriver.h"
#include "updatewindow/updateskinnames.h"

namespace rv57 {

namespace {

constexpr std::uint8_t kBold = kFontBold;
constexpr int kFirmwareSideDelayMs = 100;
// Any entry of updateRows_ below 1 means an empty row, since filled rows hold the device index
// plus one.
constexpr int kNoDevice = -1;

constexpr const auto& kRowNames = updateskin::kDeviceSelects;
// Rows are looked up in both arrays by the same index, so their sizes have to agree.
static_assert(kRowNames.size() == TFormUpdate::kRowCount);

// The look of the window's push buttons.
void ButtonLook(TSkin& s, std::string_view name, const QString& text) {
    s.SetButtonLabelColors(name, text, 0, 10, kBold, kGrey, kSilver, kWhite, kDarkGrey, false,
                           false, false);
}

// Whether "Borwse" is switched on; a once-control reads as disabled while its own click runs.
bool BrowseEnabled(const TSkin& s) {
    // Callers read this before they switch the button off and restore that value afterwards, not
    // simply "enabled".
    const TSkinButton* b = s.FindButton(updateskin::kBorwse);
    return b != nullptr && b->Enabled;
}

// Keeps the window open while firmware is written: a close request from the window manager is
// dropped before it reaches the window (or ends its modal loop).
class CloseBlocker : public QObject {
public:
    // Works by scope: the filter goes in here and comes out in the destructor, so every early
    // return of the calling method makes the window closable again.
    explicit CloseBlocker(QWidget* form) : form_(form) { form->installEventFilter(this); }
    ~CloseBlocker() override { form_->removeEventFilter(this); }
    CloseBlocker(const CloseBlocker&) = delete;
    CloseBlocker& operator=(const CloseBlocker&) = delete;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == form_ && e->type() == QEvent::Close) {
            e->ignore();
            // Returning true ends the delivery; ignoring the event tells its sender that the close
            // was refused.
            return true;
        }
        return false;
    }

private:
    QWidget* form_;
};

QString Version(int v) {
    return FormatVersion(static_cast<std::uint16_t>(v));
}

}  // namespace

TFormUpdate::TFormUpdate(UpdateWindowHost host)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint), main_(std::move(host)) {
    setObjectName(QStringLiteral("FormUpdate"));
    // Closing this window must not count as closing the program's last one.
    setAttribute(Qt::WA_QuitOnClose, false);
    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new TSkinImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    EditLocalFirmwareName = new QLineEdit(this);
    EditLocalFirmwareName->setObjectName(QStringLiteral("EditLocalFirmwareName"));
    EditLocalFirmwareName->setReadOnly(true);
    EditLocalFirmwareName->setFrame(false);
    // The field shows a name; it offers no menu of its own.
    EditLocalFirmwareName->setContextMenuPolicy(Qt::PreventContextMenu);
    EditLocalFirmwareName->installEventFilter(this);
    EditLocalFirmwareName->hide();
    TimerInternalFwUpdateStart.setInterval(kFirmwareSideDelayMs);
    TimerInternalFwUpdateStart.setSingleShot(true);
    connect(&TimerInternalFwUpdateStart, &QTimer::timeout, this,
            [this] { TimerInternalFwUpdateStartTimer(); });
    updateRows_.fill(kNoDevice);
}

TFormUpdate::~TFormUpdate() {
    // The skins were created on Image1 and Image2, child widgets which the QWidget base deletes
    // later, so they go first.
    TimerInternalFwUpdateStart.stop();
    DestroySkins();
}

bool TFormUpdate::eventFilter(QObject* watched, QEvent* e) {
    if (watched == EditLocalFirmwareName && e->type() == QEvent::ContextMenu) return true;
    return QWidget::eventFilter(watched, e);
}

void TFormUpdate::DestroySkins() {
    listSkin_.reset();
    progressSkin_.reset();
}

QString TFormUpdate::DeviceDescription(const TClassDevice& device) const {
    QString model;
    device.GetModelName(model);
    // Both values go in through one arg call, so a percent sign in the description is not taken
    // for a place marker.
    return model +
           QStringLiteral("(%1, V: %2)")
               .arg(device.FirmwareFileDescription(), Version(device.AvailableFirmwareVersion));
}

TClassDevice* TFormUpdate::RowDevice(int row) const {
    // The row must lie in 0 to kRowCount - 1; it is not checked. An entry of 1 stands for device
    // 0, and kNoDevice gives null.
    const int entry = updateRows_[static_cast<std::size_t>(row)];
    return entry > 0 ? main_.shell.State().GetDevice(entry - 1) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// What the rest of the program asks

bool TFormUpdate::CheckForUpdates() {
    const AppState& st = main_.shell.State();
    // On a false answer neither the flags nor the reported count have changed. The check is
    // refused while an update runs.
    if (updateRunning_ || main_.driver.UpdateBusy()) return false;
    // A single busy device puts off the check for all of them.
    for (int i = 0; i < st.deviceCount; ++i)
        if (const TClassDevice* d = st.GetDevice(i); d && d->Busy) return false;
    int count = 0;
    for (int i = 0; i < st.deviceCount; ++i) {
        TClassDevice* d = st.GetDevice(i);
        if (!d) continue;
        // Only raises the flag; a device already flagged is counted without a new test. A
        // connected device at 0x0102 with 0x0103 available gets flagged, and so does one whose
        // firmware is not supported, whatever its version.
        if (!d->UpdateAvailable && d->IsConnected() && d->SupportsFirmwareUpdate() &&
            (!d->FirmwareSupported || d->FirmwareVersion < d->AvailableFirmwareVersion))
            d->UpdateAvailable = true;
        if (d->UpdateAvailable) ++count;
    }
    main_.setUpdateCount(count);
    return true;
}

QString TFormUpdate::GetUpdateList() const {
    const AppState& st = main_.shell.State();
    QString list;
    for (int i = 0; i < st.deviceCount; ++i)
        if (const TClassDevice* d = st.GetDevice(i); d && d->UpdateAvailable)
            list += QLatin1Char('\n') + DeviceDescription(*d);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Showing the window

int TFormUpdate::ShowUpdateWindow(bool automatic, bool firmwareSide) {
    // Stored before any view is set up, because SwitchView reads it to decide about the browse
    // button.
    firmwareSide_ = firmwareSide;
    TimerInternalFwUpdateStart.stop();
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    setProperty("automatic", automatic);
    // Clears what an earlier showing left behind before its skins are destroyed.
    HideEditControls(this);
    progressViewActive_ = false;
    DestroySkins();

    const QString folder = main_.services.SkinsFolder();
    auto handler = [this](TSkin* s, TSkinButton* c) { SkinEventHandler(s, c); };
    listSkin_ = TSkin::CreateSkin(folder, QString::fromLatin1(updateskin::kUpdateHintFile), this,
                                  Image1, handler, 0, 0);
    if (listSkin_)
        progressSkin_ = TSkin::CreateSkin(folder, QString::fromLatin1(updateskin::kUpdateExeFile),
                                          this, Image2, handler, 0, 0);
    // Stays the result when either skin cannot be created; the window is then not shown at all.
    int result = kModalCancel;
    if (listSkin_ && progressSkin_) {
        const AppState& st = main_.shell.State();
        // localMode_ true opens the progress view, false the list. A firmware-side call that is
        // not automatic goes straight to progress; every other call gets the list if at least one
        // device is flagged.
        if (firmwareSide && !automatic) {
            localMode_ = true;
        } else {
            localMode_ = true;
            for (int i = 0; i < st.deviceCount; ++i)
                if (const TClassDevice* d = st.GetDevice(i); d && d->UpdateAvailable)
                    localMode_ = false;
        }
        // Both views share the window and its outline.
        listSkin_->PlaceDialogWindow(kWhite);
        SetListLabels();
        SetProgressLabels();
        // Needs localMode_ and the labels set above, since it sets captions and button states from
        // them.
        SwitchView(localMode_ ? progressSkin_.get() : listSkin_.get(), false);
        // Single-shot, and it fires inside the modal loop below, so the update starts when the
        // window is already up.
        if (firmwareSide) TimerInternalFwUpdateStart.start();
        result = RunModalLoop(this);
        // The loop may end before the timer has fired; it must not start an update on a window
        // that is closing.
        TimerInternalFwUpdateStart.stop();
    }
    EditLocalFirmwareName->hide();
    DestroySkins();
    return result;
}

void TFormUpdate::SetListLabels() {
    TSkin& s = *listSkin_;
    const AppServices& text = main_.services;
    s.SetButtonLabel(updateskin::kCaptionTitle, text.GetText(text::kUpdate), 0, 16, kWhite, kBold,
                     true, false, true);
    ButtonLook(s, updateskin::kCancel, text.GetText(text::kCancel));
    ButtonLook(s, updateskin::kUpdate, text.GetText(text::kUpdateButton));
    ButtonLook(s, updateskin::kDownload, text.GetText(text::kDownload));
    // All rows are hidden first, so those that find no device below stay hidden.
    for (const char* row : kRowNames) {
        s.SetButtonVisible(row, false);
        s.MakeToggleButton(row, -1, false);
    }
    updateRows_.fill(kNoDevice);
    const AppState& st = main_.shell.State();
    // Runs on across the rows, so each flagged device is taken once. With devices 0 and 2 flagged,
    // row 0 stores 1, row 1 stores 3 and the rest stay empty. Flagged devices beyond the last row
    // are not listed.
    int next = 0;
    for (std::size_t r = 0; r < kRowNames.size(); ++r) {
        const char* row = kRowNames[r];
        s.SetButtonDrawHidden(row, true);
        s.SetButtonLabelColors(row, QString(), -1, 12, kBold, kGrey, kSilver, kWhite, kDarkGrey,
                               false, false, true);
        while (next < st.deviceCount) {
            TClassDevice* d = st.GetDevice(next++);
            if (!d || !d->UpdateAvailable) continue;
            s.SetButtonCaption(row, DeviceDescription(*d));
            s.SetButtonVisible(row, true);
            // The check mark is the opposite of the stored flag: checked means the device takes
            // part.
            s.SetButtonChecked(row, !d->ExcludedFromUpdate);
            updateRows_[r] = next;  // index + 1 of the device
            break;
        }
    }
    // Has to follow the loop, because the update button depends on the rows just filled.
    RefreshListButtons();
    s.RedrawButton({}, false);
}

void TFormUpdate::SetProgressLabels() {
    TSkin& s = *progressSkin_;
    const AppServices& text = main_.services;
    s.SetButtonLabel(updateskin::kCaptionTitle, QString(), 0, 16, kWhite, kBold, true, false, true);
    s.SetButtonLabel(updateskin::kCaptionPath, text.GetText(text::kPathLocal), -1, 10, kWhite,
                     kBold, true, false, true);
    ButtonLook(s, updateskin::kClose, text.GetText(text::kClose));
    s.SetButtonLabel(updateskin::kLocalFileName, QString(), -1, 9, kWhite, kBold, false, false,
                     false);
    s.SetButtonLabel(updateskin::kProgressBar, QString(), 0, 8, kWhite, 0, false, false, false);
    s.MakeProgressBar(updateskin::kProgressBar, 0, 100, 0, 100, true, false);
    s.SetButtonEnabled(updateskin::kProgressBar, false);
    s.SetButtonLabel(updateskin::kCaptionState, QString(), -1, 12, kWhite, kBold, true, false,
                     true);
    s.SetButtonLabel(updateskin::kCaptionDownloadFileName, QString(), 0, 10, kWhite, kBold, true,
                     false, true);
    s.SetButtonLabel(updateskin::kCaptionHint, text.GetText(text::kDoNotUnplug), 0, 14, kRed, kBold,
                     true, true, true);
    s.SetButtonDrawHidden(updateskin::kCaptionHint, true);
    s.RedrawButton({}, false);
}

void TFormUpdate::SwitchView(TSkin* skin, bool downloading) {
    // Hides the file name field for both views; PlaceLocalFileEdit shows it again for the progress
    // view only.
    HideEditControls(this);
    progressViewActive_ = skin == progressSkin_.get();
    if (progressViewActive_) {
        TSkin& s = *progressSkin_;
        s.SetButtonCaption(updateskin::kCaptionTitle,
                           main_.services.GetText(!localMode_ && downloading ? text::kDataDownload
                                                                             : text::kUpdate));
        s.SetButtonCaption(updateskin::kCaptionDownloadFileName, QString());
        // When the window came from the list, Close and Exit start switched off, and RunUpdate
        // enables them once all devices are done.
        s.SetButtonsEnabled({updateskin::kClose, updateskin::kExit}, localMode_);
        // Browsing makes no sense when the device's own image is about to be written, hence the
        // second condition.
        s.SetButtonEnabled(updateskin::kBorwse, localMode_ && !firmwareSide_);
    }
    if (skin) skin->BringSkinToFront();
    if (progressViewActive_) {
        TSkin& s = *progressSkin_;
        s.SetButtonVisible(updateskin::kCaptionHint, true);
        s.SetButtonTextColor(updateskin::kCaptionHint, kRed, true);
        EditLocalFirmwareName->clear();
        EditLocalFirmwareName->end(false);
        // Comes after the skin was brought to the front, so that the field ends up above it.
        PlaceLocalFileEdit();
    }
}

void TFormUpdate::PlaceLocalFileEdit() {
    const TSkinButton* b =
        progressSkin_ ? progressSkin_->FindButton(updateskin::kLocalFileName) : nullptr;
    if (!b) return;
    const SkinRect& r = b->HitArea;
    progressSkin_->NameOverlay(EditLocalFirmwareName, updateskin::kLocalFileName);
    // The hit area is relative to the image, the field to the window: with Image2 at x 10 and Left
    // 5 the field starts at x 15.
    EditLocalFirmwareName->setGeometry(Image2->x() + r.Left, Image2->y() + r.Top, r.Width(),
                                       r.Height());
    QPalette p = EditLocalFirmwareName->palette();
    // Skin colours are 0xRRGGBB, so 0xFF8000 becomes red 255, green 128, blue 0.
    const auto colour = [](std::uint32_t rgb) {
        return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    p.setColor(QPalette::Text, colour(b->NormalFont.Color));
    p.setColor(QPalette::Base, colour(b->BackColor));
    EditLocalFirmwareName->setPalette(p);
    EditLocalFirmwareName->show();
    EditLocalFirmwareName->raise();
    EditLocalFirmwareName->setFocus();
}

void TFormUpdate::RefreshListButtons() {
    if (!listSkin_) return;
    bool update = false;
    // One listed device that is flagged and not excluded is enough to enable the button.
    for (int r = 0; r < kRowCount; ++r)
        if (const TClassDevice* d = RowDevice(r); d && d->UpdateAvailable && !d->ExcludedFromUpdate)
            update = true;
    listSkin_->SetButtonEnabled(updateskin::kUpdate, update);
    // No device of this system has a downloadable image.
    listSkin_->SetButtonEnabled(updateskin::kDownload, false);
}

// ---------------------------------------------------------------------------------------------
// Clicks

void TFormUpdate::SkinEventHandler(TSkin* skin, TSkinButton* control) {
    if (!skin || !control) return;
    const std::string& name = control->Name;
    // The case numbers are positions in this name list, so reordering it means renumbering the
    // cases. Position 2 is Cancel, 3 Exit and 5 Close, which all end the loop. A name not in the
    // list falls through to the row search.
    switch (IndexOfName({updateskin::kUpdate, updateskin::kDownload, updateskin::kCancel,
                         updateskin::kExit, updateskin::kBorwse, updateskin::kClose,
                         updateskin::kLocalFileName, updateskin::kProgressBar},
                        name)) {
        case 0:
            RunUpdate();
            return;
        case 2:
        case 3:
        case 5:
            EndModalLoop(this, kModalCancel);
            return;
        case 4:
            Browse();
            return;
        case 1:
        case 6:
        case 7:
            return;
        default:
            break;
    }
    for (int r = 0; r < kRowCount; ++r) {
        if (name != kRowNames[static_cast<std::size_t>(r)]) continue;
        // Kept in the device, not in the row, so the choice survives the window and is read again
        // by SetListLabels.
        if (TClassDevice* d = RowDevice(r)) d->ExcludedFromUpdate = !control->Checked;
        RefreshListButtons();
        return;
    }
}

void TFormUpdate::RunUpdate() {
    bool any = false;
    for (int r = 0; r < kRowCount; ++r)
        if (const TClassDevice* d = RowDevice(r); d && d->UpdateAvailable && !d->ExcludedFromUpdate)
            any = true;
    // Repeats the condition behind the update button, so a call with nothing selected leaves the
    // list view as it is.
    if (!any || !progressSkin_) return;
    FirmwareUpdateDriver& driver = main_.driver;
    // Lives to the end of the method and so covers the gaps between devices as well.
    CloseBlocker blocker(this);
    SwitchView(progressSkin_.get(), false);
    driver.SetProgressTarget(progressSkin_.get(), updateskin::kCaptionState,
                             updateskin::kProgressBar);
    // Must run before updateRunning_ is set, since the check returns at once while it is; for the
    // same reason the later check waits until it is cleared.
    CheckForUpdates();
    updateRunning_ = true;
    const AppState& st = main_.shell.State();
    // Goes over the devices, not the rows, and reads the count anew each time. A program that is
    // ending finishes the current device but starts no further one.
    for (int i = 0; i < st.deviceCount && !ApplicationEnding(); ++i) {
        TClassDevice* d = st.GetDevice(i);
        if (!d || !d->UpdateAvailable || d->ExcludedFromUpdate || d->FirmwareFileName.isEmpty())
            continue;
        progressSkin_->SetButtonCaption(updateskin::kCaptionDownloadFileName,
                                        DeviceDescription(*d));
        // The two flags false and true mark an update from the list, which asks only before a
        // downgrade. The result is not used: a refused or declined device does not keep the next
        // from its turn.
        driver.UpdateDeviceFirmware(d, EditLocalFirmwareName, false, true, updateskin::kProgressBar,
                                    updateskin::kCaptionState, progressSkin_.get());
        d->FirmwareLines.clear();
        // The download cleared the target when it ended, so it is set again for the next device.
        driver.SetProgressTarget(progressSkin_.get(), updateskin::kCaptionState,
                                 updateskin::kProgressBar);
    }
    updateRunning_ = false;
    CheckForUpdates();
    if (progressSkin_)
        progressSkin_->SetButtonsEnabled({updateskin::kClose, updateskin::kExit}, true);
    driver.ClearProgressTarget();
}

void TFormUpdate::Browse() {
    // Works on the current device, not on the list's selection.
    TClassDevice* d = main_.shell.State().GetCurrentDevice();
    if (!d || !d->SupportsFirmwareUpdate() || !progressSkin_) return;
    TSkin& s = *progressSkin_;
    const bool browse = BrowseEnabled(s);
    // Also keeps a second browse from starting while the dialog or the download lets events run.
    s.SetButtonsEnabled({updateskin::kClose, updateskin::kExit, updateskin::kBorwse}, false);
    CloseBlocker blocker(this);
    main_.driver.UpdateDeviceFirmware(d, EditLocalFirmwareName, false, false,
                                      updateskin::kProgressBar, updateskin::kCaptionState, &s);
    // "s" refers to the skin owned by progressSkin_. If the skins were destroyed during the update
    // the reference is dead, so this test comes before its next use.
    if (!progressSkin_) return;
    s.SetButtonsEnabled({updateskin::kClose, updateskin::kExit}, true);
    s.SetButtonEnabled(updateskin::kBorwse, browse);
    // The keyboard that came back may need no update any more.
    CheckForUpdates();
}

void TFormUpdate::TimerInternalFwUpdateStartTimer() {
    TimerInternalFwUpdateStart.stop();
    // The timer may fire when the program is ending or the skins are gone; nothing is started
    // then.
    if (ApplicationEnding() || !progressSkin_) return;
    TSkin& s = *progressSkin_;
    const bool browse = BrowseEnabled(s);
    s.SetButtonsEnabled({updateskin::kClose, updateskin::kExit, updateskin::kBorwse}, false);
    TClassDevice* d = main_.shell.State().GetCurrentDevice();
    if (d) {
        QString model;
        d->GetModelName(model);
        s.SetButtonCaption(
            updateskin::kCaptionDownloadFileName,
            model + QStringLiteral("(V: %1)").arg(Version(d->AvailableFirmwareVersion)));
    }
    CloseBlocker blocker(this);
    // With both flags true the driver confirms each time and shows the model and version in place
    // of a path. A null device is passed on as well: the driver answers kUpdateNoImage, and the
    // window closes below.
    const int r =
        main_.driver.UpdateDeviceFirmware(d, EditLocalFirmwareName, true, true,
                                          updateskin::kProgressBar, updateskin::kCaptionState, &s);
    if (!progressSkin_) return;
    s.SetButtonsEnabled({updateskin::kClose, updateskin::kExit}, true);
    s.SetButtonEnabled(updateskin::kBorwse, browse);
    CheckForUpdates();
    // After a download the window stays open so that its last state text can be read; with nothing
    // written it has no more to show.
    if (r != kUpdateRan) EndModalLoop(this, kModalCancel);
}

}  // namespace rv57
