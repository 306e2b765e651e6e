#pragma once
// Keeping keyboard and profiles in step: connecting, reading and merging the keyboard's blocks
// into the active profile, writing a profile, live updates while the pages are edited, the
// full synchronisation, the re-read after the keyboard changed its settings itself, and the
// factory reset.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "keyboard/keyboardlink.h"
#include "keyboard/ledpreview.h"
#include "keyboard/pendingmark.h"
#include "keyboard/profilestore.h"

namespace rv57 {

class TClassDeviceRV57;

// Blocks waiting for a live update.
enum PendingBlock : unsigned {
    kPendingSettings = 1u << 0,
    kPendingMatrix = 1u << 1,
};

class KeyboardSync {
public:
    KeyboardSync(TClassDeviceRV57& model, KeyboardLink& link, ProfileStore& store,
                 LedPreview& preview);
    KeyboardSync(const KeyboardSync&) = delete;
    KeyboardSync& operator=(const KeyboardSync&) = delete;

    // The connection sequence (everything but the device bookkeeping).
    void Attached();
    bool ReadKeyboardData();
    bool MergeKeyboardData();
    // Writes profile `index` to the keyboard (the shown one for WriteProfileToKeyboard). The
    // files are saved first: a save that fails leaves every file and the keyboard as they
    // were. The error says which file could not be saved, or that the keyboard did not take
    // the profile; the user has been told.
    Result<void> WriteProfile(int index, bool makeActive, bool force);
    void LiveUpdate(int block, bool full, bool quiet);
    void FactoryReset();
    // Resets profile `index` to its defaults; when it is the active one, the keyboard follows
    // (a factory reset); otherwise only that profile and its file change and the keyboard
    // is brought back in line with the active profile.
    void ResetProfile(int index);
    void Reread();
    void StopTimers();

    // A status reply's settings bytes 0 to 20.
    void TakeStatusReply(std::span<const std::uint8_t, SettingsBlock::Body::size> reported);
    // The keyboard changed its settings itself.
    void SelfChanged() { rereadTimer_.start(); }

    unsigned PendingBlocks() const { return pendingBlocks_; }
    bool LiveUpdated() const { return liveUpdated_; }
    bool RewriteSettings() const { return rewriteSettings_; }
    int WriteNesting() const { return writeNesting_; }
    bool RereadPending() const { return rereadTimer_.isActive(); }
    bool LiveRetryPending() const { return liveRetryTimer_.isActive(); }

private:
    enum class Merge { Agree, Completed, BadChecksum };
    Merge MergeBlocks();
    // Reads the keyboard and writes the active profile back when the merge asks for it.
    void ReadMergeWriteBack();
    void BeginBusy();
    void EndBusy();
    // Runs `action` now when no command is waiting for its reply, else once it is done.
    void WhenIdle(std::function<void()> action);
    // The user learns of `error`, which the result carries on.
    Result<void> Tell(const Error& error);
    Result<void> WriteProfileNow(int index, bool makeActive, bool force);

    TClassDeviceRV57& model_;
    KeyboardLink& link_;
    ProfileStore& store_;
    LedPreview& preview_;

    unsigned pendingBlocks_ = 0;
    bool liveUpdated_ = false;
    bool rewriteSettings_ = false;
    int writeNesting_ = 0;
    // Set while the closing status command of a write of another profile than the shown one
    // runs: its reply describes the written profile.
    bool keepStatusFromShown_ = false;
    // A write failed part-way: the keyboard's blocks are not what the host last sent, so the
    // next write sends every block.
    bool keyboardUnknown_ = false;
    PendingWriteMark pending_;
    QTimer liveRetryTimer_;
    QTimer rereadTimer_;
    // Actions deferred until the command in progress is done (see WhenIdle).
    QTimer idleTimer_;
    std::vector<std::function<void()>> whenIdle_;
};

}  // namespace rv57
