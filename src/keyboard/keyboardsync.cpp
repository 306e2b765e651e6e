#include "keyboard/keyboardsync.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/appservices.h"
#include "common/wait.h"
#include "keyboard/configfolder.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

namespace rv57 {

namespace {
constexpr int kLiveRetryMs = 100;
constexpr int kRereadMs = 200;
// How soon a deferred action looks again whether the command in progress is done.
constexpr int kIdleRetryMs = 10;
// Live-update blocks: the settings block and the shown user matrix.
constexpr int kLiveSettingsBlock = 0;
constexpr int kLiveMatrixBlock = 1;
}  // namespace

KeyboardSync::KeyboardSync(TClassDeviceRV57& model, KeyboardLink& link, ProfileStore& store,
                           LedPreview& preview)
    : model_(model), link_(link), store_(store), preview_(preview) {
    liveRetryTimer_.setInterval(kLiveRetryMs);
    liveRetryTimer_.setSingleShot(true);
    liveRetryTimer_.setTimerType(Qt::PreciseTimer);
    liveRetryTimer_.callOnTimeout([this] { LiveUpdate(kLiveSettingsBlock, false, false); });
    rereadTimer_.setInterval(kRereadMs);
    rereadTimer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the re-read waits the full delay.
    rereadTimer_.setTimerType(Qt::PreciseTimer);
    rereadTimer_.callOnTimeout([this] { Reread(); });
    idleTimer_.setInterval(kIdleRetryMs);
    idleTimer_.setSingleShot(true);
    idleTimer_.callOnTimeout([this] {
        if (model_.Busy) {
            idleTimer_.start();
            return;
        }
        auto actions = std::move(whenIdle_);
        whenIdle_.clear();
        for (auto& a : actions) a();
    });
}

void KeyboardSync::WhenIdle(std::function<void()> action) {
    // The command that set Busy is further down this call stack, in its reply wait: waiting
    // here for it to finish would never end. The action runs after it instead.
    if (!model_.Busy) {
        action();
        return;
    }
    whenIdle_.push_back(std::move(action));
    idleTimer_.start();
}

Result<void> KeyboardSync::Tell(const Error& error) {
    TellUser(QString::fromStdString(error.Reason()));
    model_.NoteFailure(error);
    return error;
}

void KeyboardSync::StopTimers() {
    liveRetryTimer_.stop();
    rereadTimer_.stop();
    idleTimer_.stop();
    whenIdle_.clear();
}

void KeyboardSync::BeginBusy() {
    if (AppServices* s = Services()) s->BeginBusy();
}

void KeyboardSync::EndBusy() {
    if (AppServices* s = Services()) s->EndBusy();
}

void KeyboardSync::Attached() {
    link_.ClearStateLedChanges();
    liveUpdated_ = false;
    pendingBlocks_ = 0;
    writeNesting_ = 0;
    rewriteSettings_ = false;
    link_.Detached();

    model_.LoadProfiles(model_.ActiveProfile);

    if (!model_.FirmwareSupported) return;
    if (link_.Command(kCmdStatus, 0, nullptr, 0) && link_.Command(kCmdStatus, 0, nullptr, 0)) {
        link_.ReadLedGeometry();
        if (link_.Command(kCmdBeginSync, 0, nullptr, 0)) ReadMergeWriteBack();
    }
    const ProfileRecord& active = *store_.Record(model_.ActiveProfile);
    model_.ApplyRepeatDelay(active.Get<ProfileRecord::RepeatDelay>(), true);
    model_.ApplyRepeatSpeed(active.Get<ProfileRecord::RepeatSpeed>(), true);
}

bool KeyboardSync::ReadKeyboardData() {
    model_.LoadProfiles(model_.ActiveProfile);
    if (!model_.FirmwareSupported || !link_.Command(kCmdStatus, 0, nullptr, 0)) return false;
    // A read that fails part-way keeps the picture the host had, not half keyboard, half file.
    const KeyboardImage before = link_.Image();
    auto failed = [&] {
        link_.RestoreImage(before);
        return false;
    };
    if (!model_.ReadFeature(kFeatureSettings, link_.Settings().data(),
                            static_cast<std::uint16_t>(kSettingsSize)) &&
        !link_.ReadMemory(kSettingsAddress, kSettingsSize))
        return failed();
    if (!model_.ReadFeature(kFeatureLighting, link_.Lighting().data(),
                            static_cast<std::uint16_t>(kLightingSize)) &&
        !link_.ReadMemory(kLightingAddress, kLightingSize))
        return failed();
    if (!link_.ReadMemory(kKeysAddress, kKeysSize)) return failed();
    return true;
}

KeyboardSync::Merge KeyboardSync::MergeBlocks() {
    if (!model_.FirmwareSupported) return Merge::Completed;
    SettingsBlock settings;
    settings.Assign(link_.Settings());
    LightingBlock lighting;
    lighting.Assign(link_.Lighting());
    bool good = settings.ChecksumOk() && lighting.ChecksumOk();
    for (std::size_t k = 0; k < kDeviceKeyCount && good; ++k)
        good = DeviceKeyRecordValid(
            link_.Keys().subspan(k * kDeviceKeyRecordSize).first<kDeviceKeyRecordSize>());
    if (!good) {
        // Nothing is taken over. A status reply may already have put the keyboard's settings
        // bytes into the profile in memory: the file holds what goes back to the keyboard.
        model_.LoadProfiles(model_.ActiveProfile);
        return Merge::BadChecksum;
    }

    ProfileRecord& active = *store_.Record(model_.ActiveProfile);
    std::ranges::copy(link_.Settings(), active.Span<ProfileRecord::Settings>().begin());
    std::ranges::copy(link_.Lighting(), active.Span<ProfileRecord::Lighting>().begin());
    std::ranges::copy(link_.Keys(), active.Span<ProfileRecord::DeviceKeys>().begin());

    bool completed = false;
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const ActionSpan device = active.DeviceKey(k).first<kKeyActionSize>();
        if (CompleteActionName(device)) completed = true;
        ActionSpan action = active.KeyActionPart(k);
        if (std::ranges::equal(action, device)) continue;
        std::ranges::copy(device, action.begin());
        if (ActionTypeOf(action) != kActionMacro) continue;
        KeyRecord record;
        record.Assign(std::span<const std::uint8_t>(active.KeyAction(k), kKeyRecordSize));
        if (model_.Shell.MergeKeyboardMacro) {
            model_.Shell.MergeKeyboardMacro(record);
        } else if (const QString folder = KeyboardConfigFolder(); !folder.isEmpty()) {
            // No macro window: the store's file is linked directly.
            MacroStore(folder).MergeKeyboardMacro(record);
        }
        std::ranges::copy(record.bytes, active.KeyAction(k));
    }
    active.UpdateSum();
    if (const auto saved = model_.SaveProfiles(model_.ActiveProfile); saved.IsError()) {
        // What the keyboard holds is in memory; the file keeps the profile it had.
        (void)Tell(saved.Err());
    }
    return completed ? Merge::Completed : Merge::Agree;
}

bool KeyboardSync::MergeKeyboardData() {
    return MergeBlocks() == Merge::Agree;
}

void KeyboardSync::ReadMergeWriteBack() {
    if (!ReadKeyboardData()) return;
    if (pending_.IsSet() || keyboardUnknown_) {
        // A profile write did not finish: the keyboard holds part of it at best, and the
        // active profile's file is what belongs there. It goes back whole.
        model_.LoadProfiles(model_.ActiveProfile);
        (void)WriteProfile(model_.ActiveProfile, false, true);
        return;
    }
    const Merge m = MergeBlocks();
    // What goes back is the profile the keyboard's data were merged into, the active one
    // (another profile may be shown meanwhile). Blocks that failed their checks are replaced
    // as a whole, even where their content happens to equal the profile's.
    if (m != Merge::Agree) (void)WriteProfile(model_.ActiveProfile, false, m == Merge::BadChecksum);
}

Result<void> KeyboardSync::WriteProfile(int index, bool makeActive, bool force) {
    BeginBusy();
    const Result<void> r = WriteProfileNow(index, makeActive, force);
    EndBusy();
    return r;
}

Result<void> KeyboardSync::WriteProfileNow(int index, bool makeActive, bool force) {
    const int written = std::clamp(index, 0, kProfileCount - 1);
    // The files first, so that a save that fails changes nothing anywhere: the mark that the
    // keyboard has not taken the active profile yet, the profiles, then the active choice.
    store_.UpdateChecksums();
    const bool becomesActive = makeActive || written == model_.ActiveProfile;
    const bool markWasSet = pending_.IsSet();
    if (becomesActive && model_.FirmwareSupported) {
        if (const auto marked = pending_.Set(); marked.IsError()) return Tell(marked.Err());
    }
    auto undoMark = [&] {
        if (!markWasSet) pending_.Clear();
    };
    if (const auto saved = model_.SaveProfiles(-1); saved.IsError()) {
        undoMark();
        return Tell(saved.Err());
    }
    if (makeActive) {
        const int before = model_.ActiveProfile;
        if (const auto chosen = model_.SetActiveProfile(written); chosen.IsError()) {
            model_.ActiveProfile = before;
            undoMark();
            return Tell(chosen.Err());
        }
    }

    // The nesting is counted before the opening status command, so that its reply cannot
    // replace the settings about to be written (an imported profile has not been shown on
    // the keyboard, and the keyboard would hand back its old settings).
    const bool outermost = writeNesting_ == 0;
    ++writeNesting_;
    if (outermost) link_.Command(kCmdStatus, 0, nullptr, 0);
    preview_.DeselectKeys();
    liveRetryTimer_.stop();
    // A change the keyboard announced before the write is still to be read: the write may
    // leave it on the keyboard, and the re-read takes it over afterwards.
    const bool rereadPending = rereadTimer_.isActive();
    rereadTimer_.stop();

    ProfileRecord& profile = *store_.Record(written);
    model_.ApplyRepeatDelay(profile.Get<ProfileRecord::RepeatDelay>(), true);
    model_.ApplyRepeatSpeed(profile.Get<ProfileRecord::RepeatSpeed>(), true);
    model_.RememberRepeatToRestore(profile);

    // Every block goes when the keyboard's content is not known.
    force = force || keyboardUnknown_;
    bool taken = false;
    if (model_.FirmwareSupported && link_.Command(kCmdBeginWrite, 0, nullptr, 0)) {
        rewriteSettings_ = false;
        {
            SettingsBlock s;
            s.Assign(link_.Settings());
            s.UpdateChecksum();
            std::ranges::copy(s.bytes, link_.Settings().begin());
            LightingBlock l;
            l.Assign(link_.Lighting());
            l.UpdateChecksum();
            std::ranges::copy(l.bytes, link_.Lighting().begin());
        }
        const auto settings = profile.Span<ProfileRecord::Settings>();
        const auto lighting = profile.Span<ProfileRecord::Lighting>();
        bool ok = true;
        if (force || !std::ranges::equal(settings, link_.Settings()))
            ok = link_.WriteMemory(kSettingsAddress, kSettingsSize, settings.data(), true);
        if (ok) {
            if (force || !std::ranges::equal(lighting, link_.Lighting()))
                ok = link_.WriteMemory(kLightingAddress, kLightingSize, lighting.data(), true);
            for (std::size_t k = 0; ok && k < kDeviceKeyCount; ++k) {
                const auto record = profile.DeviceKey(k);
                const auto known =
                    link_.Keys().subspan(k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
                if (!force && std::ranges::equal(record, known)) continue;
                ok = link_.WriteMemory(
                    static_cast<std::uint16_t>(kKeysAddress + k * kDeviceKeyRecordSize),
                    kDeviceKeyRecordSize, record.data(), false);
            }
            while (rewriteSettings_) {
                rewriteSettings_ = false;
                if (ApplicationEnding()) break;
                if (!link_.WriteMemory(kSettingsAddress, kSettingsSize, settings.data(), true))
                    QCoreApplication::processEvents();
            }
        }
        taken = link_.Command(kCmdEndWrite, 0, nullptr, 0) && ok;
        preview_.Refresh(true);
        if (taken) {
            std::ranges::copy(profile.Span<ProfileRecord::DeviceKeys>(), link_.Keys().begin());
            std::ranges::copy(settings, link_.Settings().begin());
            std::ranges::copy(lighting, link_.Lighting().begin());
        }
    }
    keyboardUnknown_ = model_.FirmwareSupported && !taken;

    if (writeNesting_ > 0) --writeNesting_;
    if (writeNesting_ == 0) {
        // The reply describes the profile just written; another profile shown in the window
        // must not take it over. After a write the keyboard did not take, it describes
        // neither: the profile keeps what was saved.
        const bool keep = keepStatusFromShown_;
        keepStatusFromShown_ = written != model_.ShownProfile || !taken;
        link_.Command(kCmdStatus, 0, nullptr, 0);
        keepStatusFromShown_ = keep;
    }

    liveUpdated_ = false;
    pendingBlocks_ = 0;
    if (rereadPending) rereadTimer_.start();
    // The closing status reply may have changed the shown settings in memory.
    const auto saved = taken || !model_.FirmwareSupported ? model_.SaveProfiles(-1) : Success();
    if (!model_.FirmwareSupported) return saved.IsError() ? Tell(saved.Err()) : saved;
    if (!taken)
        return Tell(Error(ErrorKind::WriteFailed,
                          QStringLiteral("the keyboard did not take the profile %1; it is "
                                         "written again when the keyboard is next connected")
                              .arg(profile.NameText())
                              .toStdString()));
    if (becomesActive || written == model_.ActiveProfile) pending_.Clear();
    return saved.IsError() ? Tell(saved.Err()) : saved;
}

void KeyboardSync::LiveUpdate(int block, bool full, bool quiet) {
    if (!model_.FirmwareSupported) return;
    if (model_.UpdateRunning()) {
        liveRetryTimer_.start();
        return;
    }
    if (full && !liveUpdated_) return;

    if (full && !quiet) BeginBusy();
    if (!full && block == kLiveSettingsBlock) pendingBlocks_ |= kPendingSettings;
    if (!full && block == kLiveMatrixBlock) pendingBlocks_ |= kPendingMatrix;
    // A user matrix transfer holding the feature lock is further down this call stack (its
    // acknowledgement wait runs the event loop): a live update now would nest inside it.
    if (model_.Busy || (link_.FeatureLock() && !full)) {
        if (!full) {
            liveRetryTimer_.start();
            return;
        }
        if (!quiet) EndBusy();
        WhenIdle([this, quiet] { LiveUpdate(kLiveSettingsBlock, true, quiet); });
        return;
    }

    if (full) {
        if (link_.Command(kCmdBeginSync, 0, nullptr, 0) && !quiet) ReadMergeWriteBack();
        pendingBlocks_ = 0;
        if (!quiet) EndBusy();
        return;
    }

    const ProfileRecord& shown = model_.ShownRecord();
    if (link_.Command(kCmdBeginLive, 0, nullptr, 0)) {
        if (pendingBlocks_ & kPendingSettings) {
            pendingBlocks_ &= ~kPendingSettings;
            // The keyboard checks the block's sum: edits on the pages do not keep it.
            store_.UpdateChecksums();
            link_.WriteMemory(kSettingsAddress, kSettingsSize,
                              shown.Span<ProfileRecord::Settings>().data(), true);
        }
        if (pendingBlocks_ & kPendingMatrix) {
            pendingBlocks_ &= ~kPendingMatrix;
            const std::size_t mode = shown.SettingsCopy().Get<SettingsBlock::UserModeIndex>();
            const LightingBlock lighting = shown.LightingCopy();
            link_.SendLedMatrix(lighting.Matrix(mode < kMatrixCount ? mode : 0));
        }
    }
    link_.Command(kCmdEndLive, 0, nullptr, 0);
    preview_.Refresh(true);
    liveUpdated_ = true;
}

void KeyboardSync::FactoryReset() {
    if (!model_.FirmwareSupported) return;
    if (model_.Busy) {
        WhenIdle([this] { FactoryReset(); });
        return;
    }
    BeginBusy();
    if (link_.Command(kCmdFactoryReset, 0, nullptr, 0)) ReadMergeWriteBack();
    EndBusy();
}

void KeyboardSync::ResetProfile(int index) {
    const int reset = std::clamp(index, 0, kProfileCount - 1);
    if (model_.Busy) {
        WhenIdle([this, reset] { ResetProfile(reset); });
        return;
    }
    const ProfileRecord before = *store_.Record(reset);
    *store_.Record(reset) = ProfileRecord::Default(reset);
    if (const auto saved = model_.SaveProfiles(reset); saved.IsError()) {
        // The profile stays as its file has it.
        *store_.Record(reset) = before;
        (void)Tell(saved.Err());
        model_.RefreshPages(-1);
        return;
    }
    if (reset == model_.ActiveProfile) {
        // The keyboard goes back to its factory state, which the active profile takes over.
        FactoryReset();
    } else if (model_.FirmwareSupported) {
        // Only the shown profile changed; the keyboard may have been showing it live.
        (void)WriteProfile(model_.ActiveProfile, false, true);
    }
    model_.RefreshPages(-1);
}

void KeyboardSync::Reread() {
    rereadTimer_.stop();
    if (!model_.FirmwareSupported) return;
    if (model_.Busy || model_.UpdateRunning()) {
        rereadTimer_.start();
        return;
    }
    ReadMergeWriteBack();
    model_.RefreshPages(-1);
}

void KeyboardSync::TakeStatusReply(
    std::span<const std::uint8_t, SettingsBlock::Body::size> reported) {
    auto settings =
        model_.ShownRecord().Span<ProfileRecord::Settings>().first<SettingsBlock::Body::size>();
    const bool shownOnKeyboard =
        model_.ShownProfile == model_.ActiveProfile || model_.MainWindowVisible();
    if (shownOnKeyboard && writeNesting_ == 0 && !keepStatusFromShown_) {
        std::ranges::copy(reported, settings.begin());
        Q_EMIT model_.StatusChanged();
    } else if (writeNesting_ != 0 && !std::ranges::equal(reported, settings)) {
        rewriteSettings_ = true;
    }
}

}  // namespace rv57
