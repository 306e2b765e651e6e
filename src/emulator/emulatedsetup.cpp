/*
 * Builds an emulated bus with one keyboard on it. The keyboard first gets its saved state, then an
 * optional replacement report descriptor, and is plugged in last, so the bus sees it only once
 * both files have been accepted. The first problem ends the work with a reason and no bus.
 */
#include "emulator/emulatedsetup.h"

#include <QFileInfo>

#include "common/savefile.h"

namespace rv57 {

std::optional<EmulatedKeyboardBus> MakeEmulatedKeyboardBus(const EmulatedKeyboardOptions& options,
                                                           QString* why) {
    auto fail = [why](const QString& reason) -> std::optional<EmulatedKeyboardBus> {
        if (why) *why = reason;
        return std::nullopt;
    };
    auto keyboard = std::make_shared<EmulatedRv57>();
    // A state file that does not exist yet leaves the keyboard as constructed; one that exists but
    // cannot be loaded is an error.
    if (!options.stateFile.isEmpty() && QFileInfo::exists(options.stateFile)) {
        QString reason;
        if (!keyboard->LoadState(options.stateFile, &reason))
            return fail(QStringLiteral("cannot load the emulated keyboard from %1: %2")
                            .arg(options.stateFile, reason));
    }
    if (!options.descriptorFile.isEmpty()) {
        const QFileInfo info(options.descriptorFile);
        if (!info.isFile())
            return fail(QStringLiteral("no report descriptor file %1").arg(options.descriptorFile));
        if (info.size() == 0 || info.size() > kMaxDescriptorFileSize)
            return fail(
                QStringLiteral("the report descriptor in %1 has %2 bytes; 1 to %3 are accepted")
                    .arg(options.descriptorFile)
                    .arg(info.size())
                    .arg(kMaxDescriptorFileSize));
        // The size was checked before this read, so a failed read or a file emptied since then is
        // caught here.
        const auto bytes = ReadWholeFile(options.descriptorFile, kMaxDescriptorFileSize);
        if (!bytes || bytes->isEmpty())
            return fail(QStringLiteral("cannot read the report descriptor file %1")
                            .arg(options.descriptorFile));
        keyboard->SetReportDescriptor({bytes->begin(), bytes->end()});
    }
    EmulatedKeyboardBus out{std::make_unique<EmulatedBus>(), std::move(keyboard)};
    // The local pointer has been moved from, so the plug uses the one now held in the result.
    out.bus->Plug(out.keyboard);
    return out;
}

}  // namespace rv57
