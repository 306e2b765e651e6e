/*
 * Gives the shell its operations on the keyboard model and passes most of the work on to the units
 * the model owns. Profile edits happen in the records that `store_` keeps in memory; saving them
 * to file and sending them to the keyboard are separate steps. Reports from the keyboard enter
 * through `HandleInputReport`, which sends them to `sync_`, `link_` or the main window by their
 * code byte. `LoadProfiles` must have run before the link's image and the repeat values to restore
 * mean anything, and `CreatePages` does that first. An index of -1 means the shown profile in the
 * record and key methods, but all five in load and save.
 */
#include "keyboard/rv57device.h"

#include <algorithm>

#include "common/appservices.h"
#include "common/bytes.h"
#include "common/savefile.h"
#include "firmware/builtinimage.h"
#include "keyboard/configfolder.h"
#include "keyboard/identity.h"
#include "keyboard/profilecheck.h"

namespace rv57 {

namespace {

// A profile's wide buffers as the device interface hands them out: the record keeps them as
// little-endian UTF-16 at even offsets of 2-aligned storage, which is the machine's own form.
char16_t* WideBuffer(std::uint8_t* p) {
    return reinterpret_cast<char16_t*>(p);
}

// UM_RUN_KEY_ACTION's wParam: the key event byte, then the device's list position.
constexpr unsigned kKeyMessageDeviceShift = 8;
constexpr std::uintptr_t kKeyMessageByte = 0xFF;

// The page mask when no pages are built (no page set, or no window to build them in, as for
// the headless shell and rv57ctl): what a device without page skins answers.
constexpr int kPagesWithoutSkins = 1;

}  // namespace

// Members are built in the order the class declares them: the settings file, the store, the link,
// the preview, then `sync_`, which is handed the three before it. The body only sets indices from
// the settings file; no profile record is read from disk here.
TClassDeviceRV57::TClassDeviceRV57()
    : TClassDevice(kRv57VendorId, kRv57ProductId),
      link_(*this),
      preview_(*this, link_),
      sync_(*this, link_, store_, preview_) {
    const Rv57SettingsFile::Choice choice = settingsFile_.Read();
    ActiveProfile = choice.activeProfile;
    // Starting `storedPage_` at the page just read keeps the first `PageShown` for that same page
    // from rewriting the file with an unchanged value.
    CurrentPage = storedPage_ = choice.activePage;
    BaseProfile = ShownProfile = ActiveProfile;
}

// Timers and preview stop while every member still exists. The members then go in reverse order of
// declaration, so `sync_` is destroyed before the preview, link and store it was constructed with.
TClassDeviceRV57::~TClassDeviceRV57() {
    sync_.StopTimers();
    preview_.Stop();
}

// ---- identity ----

bool TClassDeviceRV57::MatchesHidDevice(TJvHidDevice* device) const {
    return IsRv57Interface(device, VendorId, ProductId);
}

bool TClassDeviceRV57::ParseFirmwareFileName(const QString& name, int& version,
                                             int& checksum) const {
    return ParseRv57FirmwareFileName(name, FirmwareNamePrefix(), version, checksum);
}

// The built-in image is offered only when its name parses and the version lies from 0x0006 to
// 0x0099, both ends included. The image pointer is kept, not a copy of the bytes. Otherwise the
// base class sets the firmware fields and the user gets a message with the model and the rejected
// name.
void TClassDeviceRV57::InitFirmwareInfo() {
    const QString name = QString::fromLatin1(fw::kBuiltInFirmwareName);
    int version = -1, checksum = -1;
    if (ParseFirmwareFileName(name, version, checksum) && version >= MinFirmwareVersion() &&
        version <= MaxFirmwareVersion()) {
        AvailableFirmwareVersion = version;
        FirmwareFileName = name;
        BuiltInImage = fw::BuiltInFirmwareImage().data();
        BuiltInImageSize = fw::kBuiltInImageSize;
        return;
    }
    TClassDevice::InitFirmwareInfo();
    QString model;
    GetModelName(model);
    if (AppServices* s = Services())
        s->ShowPlainMessage(QStringLiteral("%1, \"%2\" define Error!").arg(model, name));
}

// ---- settings file ----

Result<void> TClassDeviceRV57::SetActiveProfile(int index) {
    // -1 is resolved first, so the range check also covers `ShownProfile`. An index outside 0 to 4
    // counts as success and writes nothing.
    if (index == -1) index = ShownProfile;
    if (index < 0 || index >= kProfileCount) return Success();
    ActiveProfile = index;
    // Both values are written together, so the current page goes into the file along with the new
    // active profile.
    return settingsFile_.Write({ActiveProfile, CurrentPage});
}

// ---- profiles and files ----

QString TClassDeviceRV57::ProfilePath(int index) const {
    return store_.Path(index);
}

// Only -1 is translated here; another index out of range reaches the store unchanged and gives
// null, which callers must check.
ProfileRecord* TClassDeviceRV57::Profile(int index) {
    return store_.Record(index == -1 ? ShownProfile : index);
}

const ProfileRecord* TClassDeviceRV57::Profile(int index) const {
    return store_.Record(index == -1 ? ShownProfile : index);
}

// Whichever profile is loaded, the active profile's keys, settings and lighting are then copied
// over the link's image. Until the keyboard is read again, the host therefore takes the keyboard
// to hold the active profile, and anything read from it earlier is overwritten.
void TClassDeviceRV57::LoadProfiles(int index) {
    if (index < -1 || index >= kProfileCount) return;
    store_.Load(index);
    SyncLinks();
    // The clamp keeps the dereference valid even if `ActiveProfile` is out of range: 7 would
    // select record 4, and -1 record 0.
    const ProfileRecord& active = *store_.Record(std::clamp(ActiveProfile, 0, kProfileCount - 1));
    std::ranges::copy(active.Span<ProfileRecord::DeviceKeys>(), link_.Keys().begin());
    std::ranges::copy(active.Span<ProfileRecord::Settings>(), link_.Settings().begin());
    std::ranges::copy(active.Span<ProfileRecord::Lighting>(), link_.Lighting().begin());
    RememberRepeatToRestore(active);
}

// The links are copied again even when a save fails, because they follow the records in memory and
// not the files.
Result<void> TClassDeviceRV57::SaveProfiles(int index) {
    if (index < -1 || index >= kProfileCount) return Success();
    auto saved = store_.Save(index);
    SyncLinks();
    return saved;
}

// Copies the link text of all five records into `ProfileLinks`. The shell hook is paused while the
// strings change and resumed only if it was running before, so a hook that was already stopped
// stays stopped. `LinksChanged` comes last, when all the copies are complete.
void TClassDeviceRV57::SyncLinks() {
    const bool wasRunning = Shell.PauseShellHook ? Shell.PauseShellHook(true) : false;
    for (int i = 0; i < kProfileCount; ++i) {
        auto& link = ProfileLinks[static_cast<std::size_t>(i)];
        const auto bytes = store_.Record(i)->Span<ProfileRecord::Link>();
        // Stops one unit short of the end: with n units in `link`, units 0 to n-2 are copied and
        // unit n-1 is set to zero below. The text is thus terminated even when the record's field
        // is full.
        for (std::size_t u = 0; u + 1 < link.size(); ++u)
            link[u] = LoadLE<std::uint16_t>(bytes.data() + 2 * u);
        link[link.size() - 1] = 0;
    }
    if (Shell.PauseShellHook && wasRunning) Shell.PauseShellHook(false);
    LinksChanged();
}

void TClassDeviceRV57::UpdateChecksums() {
    store_.UpdateChecksums();
}

// The pointer leads into the record itself, so a write through it changes the profile in memory at
// once, without saving it or updating a checksum. Keys 0 to 2 exist; other keys, or an unknown
// profile, give null.
std::uint8_t* TClassDeviceRV57::GetKeyAction(int key, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    return p->KeyAction(static_cast<std::size_t>(key));
}

// `keyCode` receives the key index itself, and only on success; on a null return it keeps the
// caller's value. The returned buffer is the record's own storage, so edits land directly in the
// profile.
char16_t* TClassDeviceRV57::GetKeyProgramPath(int key, std::uint8_t& keyCode, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    keyCode = static_cast<std::uint8_t>(key);
    return WideBuffer(p->ProgramPath(static_cast<std::size_t>(key)).data());
}

char16_t* TClassDeviceRV57::GetKeyString(int key, std::uint8_t& keyCode, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    keyCode = static_cast<std::uint8_t>(key);
    return WideBuffer(p->SendString(static_cast<std::size_t>(key)).data());
}

// Returns the name buffer and hands back the link buffer through `link`; both are inside the
// record. `link` is set to null as well when the profile does not exist. Edits to the link buffer
// reach `ProfileLinks` only at the next `SyncLinks`.
char16_t* TClassDeviceRV57::GetProfileInfo(int profile, char16_t*& link) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr) {
        link = nullptr;
        return nullptr;
    }
    link = WideBuffer(p->Span<ProfileRecord::Link>().data());
    return WideBuffer(p->Span<ProfileRecord::Name>().data());
}

bool TClassDeviceRV57::IsExternalProfilePath(const QString& path) const {
    return !store_.IsOwnPath(path);
}

Result<void> TClassDeviceRV57::TransferProfile(bool import, int profile, const QString& path) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr) return Error(ErrorKind::Invalid, "no such profile");
    // Checked before either direction, so that neither an import nor an export goes around the
    // store to one of its own files.
    if (store_.IsOwnPath(path))
        return Error(ErrorKind::Refused, "this is one of the program's own profile files")
            .In(path.toStdString());
    if (import) {
        // The file is parsed and checked in full before the record is assigned, so a failed import
        // leaves the profile as it was. A successful one changes the record in memory and the
        // pages; saving it is left to a later call.
        auto parsed = ReadCheckedProfile(path);
        if (parsed.IsError()) return parsed.Err();
        *p = parsed.Value();
        SyncLinks();
        RefreshPages(-1);
        return Success();
    }
    // The sum is refreshed in the record first because the bytes written are the record's own, and
    // an import rejects a file whose sum does not match.
    p->UpdateSum();
    return WriteFileAtomic(path, p->span());
}

bool TClassDeviceRV57::TransferProfileFile(bool import, int profile, const QString& path) {
    const auto done = TransferProfile(import, profile, path);
    if (done.IsError()) TellUser(QString::fromStdString(done.Err().Reason()));
    return done.IsOk();
}

void TClassDeviceRV57::ResetProfile() {
    preview_.DeselectKeys();
    sync_.ResetProfile(ShownProfile);
}

int TClassDeviceRV57::CreatePages(const QString& skinFolder, QWidget* parent, int x, int y) {
    // Every profile is in memory before a keyboard can connect: a connection that writes the
    // active profile back saves all five files.
    LoadProfiles(-1);
    // Old pages are freed before the test below, so they go even when no new ones can be built.
    DestroyPages();
    if (pageSet_ == nullptr || parent == nullptr) return kPagesWithoutSkins;
    return pageSet_->Build(skinFolder, parent, x, y);
}

void TClassDeviceRV57::PagesDestroyed() {
    if (pageSet_) pageSet_->PagesDestroyed();
}

void TClassDeviceRV57::UpdateCaptions() {
    if (pageSet_) pageSet_->UpdateCaptions();
}

void TClassDeviceRV57::EnsurePage(int index) {
    if (pageSet_) pageSet_->BuildPage(index);
}

void TClassDeviceRV57::PageShown(int index) {
    if (pageSet_) pageSet_->PageShown(index);
    preview_.Update();
    // The window opens on the page shown last next time. That is a convenience: a file that
    // cannot be written is tried again at the next page change, without a message, and
    // applying a profile (which writes the same file) reports what stops it.
    if (index != storedPage_ && index >= 0 && index < Rv57SettingsFile::kPageCount) {
        // Set before the write and whatever its outcome, so showing the same page again does not
        // repeat a failed write; moving to a different page does.
        storedPage_ = index;
        (void)settingsFile_.WritePage(index);
    }
}

void TClassDeviceRV57::PagesShown(bool shown) {
    if (KeyboardPicture* picture = preview_.Picture()) picture->SetShown(shown);
}

// Removes files only: `DeleteFiles` is const, so the records stay in memory and a later save would
// write them out again.
void TClassDeviceRV57::DeleteSettingsFiles() {
    settingsFile_.Remove();
    store_.DeleteFiles();
    PendingWriteMark().Clear();
}

// ---- protocol ----

bool TClassDeviceRV57::KeyboardCommand(std::uint8_t command, std::uint16_t parameter,
                                       const std::uint8_t* data, std::size_t length) {
    return link_.Command(command, parameter, data, length);
}

bool TClassDeviceRV57::ReadMemory(std::uint16_t address, std::size_t count) {
    return link_.ReadMemory(address, count);
}

bool TClassDeviceRV57::WriteMemory(std::uint16_t address, std::size_t count,
                                   const std::uint8_t* data, bool settingsCommand) {
    return link_.WriteMemory(address, count, data, settingsCommand);
}

bool TClassDeviceRV57::ReadLedGeometry() {
    return link_.ReadLedGeometry();
}

bool TClassDeviceRV57::SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix) {
    return link_.SendLedMatrix(matrix);
}

bool TClassDeviceRV57::HandleInputReport(std::uint8_t reportId, const std::uint8_t* data,
                                         std::uint16_t size) {
    // `data` excludes the report id, hence 63 bytes for a 64-byte report. A report of another id
    // or length is declined with false; one that fits is answered with true even if its code is
    // unknown.
    if (reportId != kCommandReportId || size != kReplySize || data == nullptr) return false;
    ReplyReport r;
    r.Assign(std::span<const std::uint8_t>(data, size));
    switch (r.Get<ReplyReport::Code>()) {
        case kCmdStatus:
            sync_.TakeStatusReply(r.Span<ReplyReport::StatusSettings>());
            break;
        case kCmdReadMemory:
            link_.StoreReadReply(r);
            break;
        case kNotifyKeyEvent:
            if (AppServices* s = Services()) {
                // Packs two bytes into one value: key event 0x05 from the device at list position
                // 2 gives 0x0205. The mask limits the position to its low byte, so it cannot spill
                // into higher bits.
                const auto param =
                    static_cast<std::uintptr_t>(r.Get<ReplyReport::KeyEvent>()) |
                    ((static_cast<std::uintptr_t>(deviceListIndex_) & kKeyMessageByte)
                     << kKeyMessageDeviceShift);
                s->PostPrivateMessage(UM_RUN_KEY_ACTION, param, s->ApplicationHandle());
            }
            break;
        case kNotifySelfChanged:
            sync_.SelfChanged();
            break;
        default:
            break;
    }
    return true;
}

void TClassDeviceRV57::DeviceDetached() {
    link_.Detached();
}

// ---- synchronisation ----

bool TClassDeviceRV57::UpdateRunning() const {
    const AppServices* s = Services();
    return s != nullptr && s->DeviceBeingUpdated() != nullptr;
}

bool TClassDeviceRV57::MainWindowVisible() const {
    return Shell.MainWindowVisible && Shell.MainWindowVisible();
}

bool TClassDeviceRV57::PreviewAllowed() const {
    return !Shell.PreviewAllowed || Shell.PreviewAllowed();
}

bool TClassDeviceRV57::PreviewInSight() const {
    return !Shell.PreviewInSight || Shell.PreviewInSight();
}

void TClassDeviceRV57::RememberRepeatToRestore(const ProfileRecord& profile) {
    restoreRepeatDelay_ = profile.Get<ProfileRecord::RepeatDelay>();
    restoreRepeatSpeed_ = profile.Get<ProfileRecord::RepeatSpeed>();
}

void TClassDeviceRV57::DeviceAttached() {
    sync_.Attached();
    // An unplug inside the sequence has already released the device; it is not initialised.
    Initialised = IsVirtual() || IsConnected();
}

bool TClassDeviceRV57::ReadKeyboardData() {
    return sync_.ReadKeyboardData();
}

bool TClassDeviceRV57::MergeKeyboardData() {
    return sync_.MergeKeyboardData();
}

// Writes the shown profile, which need not be the active one; `makeActive` is passed on to the
// synchronisation unit.
Result<void> TClassDeviceRV57::WriteProfileToKeyboard(bool makeActive, bool force) {
    return sync_.WriteProfile(ShownProfile, makeActive, force);
}

void TClassDeviceRV57::LiveUpdate(int block, bool full, bool quiet) {
    sync_.LiveUpdate(block, full, quiet);
}

void TClassDeviceRV57::FactoryResetKeyboard() {
    sync_.FactoryReset();
}

void TClassDeviceRV57::RereadKeyboard() {
    sync_.Reread();
}

void TClassDeviceRV57::RefreshLedPreview(bool read) {
    preview_.Refresh(read);
}

void TClassDeviceRV57::RestartPreviewTimer() {
    preview_.Restart();
}

// The trial values are taken from the shown record again, which discards a slider position not
// stored there. They are then applied without persisting, so the user can feel the shown profile's
// repeat rate.
void TClassDeviceRV57::RefreshPages(int which) {
    RefreshLedPreview(true);
    if (pageSet_) pageSet_->Refresh(which);
    const ProfileRecord& shown = ShownRecord();
    trialRepeatDelay_ = shown.Get<ProfileRecord::RepeatDelay>();
    trialRepeatSpeed_ = shown.Get<ProfileRecord::RepeatSpeed>();
    ApplyRepeatDelay(trialRepeatDelay_, false);
    ApplyRepeatSpeed(trialRepeatSpeed_, false);
}

// Does nothing without a repeat control, a connected keyboard and supported firmware. The current
// value is read first: if it cannot be read or already equals `value`, nothing is set.
void TClassDeviceRV57::ApplyRepeatDelay(int value, bool persist) {
    if (repeat_ == nullptr || !IsConnected() || !FirmwareSupported) return;
    const auto current = repeat_->Delay();
    if (current && *current != value) repeat_->SetDelay(value, persist);
}

void TClassDeviceRV57::ApplyRepeatSpeed(int value, bool persist) {
    if (repeat_ == nullptr || !IsConnected() || !FirmwareSupported) return;
    const auto current = repeat_->Speed();
    if (current && *current != value) repeat_->SetSpeed(value, persist);
}

// State light marks belong to the edits of the profile shown before, so they are cleared before
// the new one is drawn and sent. `SuppressDeviceWrite` holds back only the live update; the pages
// are refreshed either way.
void TClassDeviceRV57::ProfileSelected(int /*index*/) {
    link_.ClearStateLedChanges();
    RefreshPages(-1);
    if (!SuppressDeviceWrite) LiveUpdate(0, false, false);
}

// The index comes back unchanged; the call matters for its side effects, ending the key selection
// and starting the preview.
int TClassDeviceRV57::MapPageIndex(int index) {
    preview_.DeselectKeys();
    preview_.Start();
    return index;
}

void TClassDeviceRV57::Activate() {
    if (!IsVirtual() && !IsConnected()) {
        preview_.Stop();
        return;
    }
    ShowProfile(ActiveProfile);
    // The answer is handled later, when `HandleInputReport` receives the status reply and gives
    // its settings bytes to `sync_`.
    KeyboardCommand(kCmdStatus);
    preview_.Start();
}

void TClassDeviceRV57::Deactivate(bool exiting) {
    preview_.Stop();
    // Both values must be known, since -1 means that no profile has been loaded yet. This comes
    // before the reload below, which replaces the pair with the values from the active profile's
    // file.
    if (restoreRepeatDelay_ >= 0 && restoreRepeatSpeed_ >= 0) {
        ApplyRepeatDelay(restoreRepeatDelay_, false);
        ApplyRepeatSpeed(restoreRepeatSpeed_, false);
    }
    if (!exiting) {
        // Reading the files again drops edits that were never saved. When the program is exiting,
        // this and the return to the active profile are skipped.
        LoadProfiles(-1);
        // The old flag is put back instead of plain false, so a suppression set by the caller
        // survives. Switching profiles sends nothing meanwhile; the full live update at the end
        // covers it.
        const bool suppressed = SuppressDeviceWrite;
        SuppressDeviceWrite = true;
        ShowProfile(ActiveProfile);
        SuppressDeviceWrite = suppressed;
        preview_.DeselectKeys();
    }
    LiveUpdate(0, true, exiting);
}

void TClassDeviceRV57::ApplyChanges(bool setBaseProfile) {
    TClassDevice::ApplyChanges(setBaseProfile);
    (void)WriteProfileToKeyboard(true, false);
}

}  // namespace rv57
