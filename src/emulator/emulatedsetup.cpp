/*
 * Builds a keyboard, applies the optional state file and then the optional descriptor file to it,
 * and plugs it into a new bus last. Any failure returns early, so the caller gets either a fully
 * configured pair or an error.
 */
#include "emulator/emulatedsetup.h"

#include <QFileInfo>

#include "common/savefile.h"

namespace rv57 {

Result<EmulatedKeyboardBus> MakeEmulatedKeyboardBus(const EmulatedKeyboardOptions& options) {
    auto fail = [](const QString& reason, ErrorKind kind = ErrorKind::Invalid) {
        return Error(kind, reason.toStdString());
    };
    auto keyboard = std::make_shared<EmulatedRv57>();
    // The existence test matters because LoadState reports a missing file as an error, while here
    // it means a new keyboard.
    if (!options.stateFile.isEmpty() && QFileInfo::exists(options.stateFile)) {
        const Result<void> loaded = keyboard->LoadState(options.stateFile);
        if (loaded.IsError())
            return loaded.Err().In(QStringLiteral("cannot load the emulated keyboard from %1")
                                       .arg(options.stateFile)
                                       .toStdString());
    }
    if (!options.descriptorFile.isEmpty()) {
        const QFileInfo info(options.descriptorFile);
        if (!info.isFile())
            return fail(QStringLiteral("no report descriptor file %1").arg(options.descriptorFile),
                        ErrorKind::NotFound);
        // An empty descriptor would select the keyboard's own, so 0 bytes is refused; 4096 passes
        // and 4097 does not.
        if (info.size() == 0 || info.size() > kMaxDescriptorFileSize)
            return fail(
                QStringLiteral("the report descriptor in %1 has %2 bytes; 1 to %3 are accepted")
                    .arg(options.descriptorFile)
                    .arg(info.size())
                    .arg(kMaxDescriptorFileSize));
        const auto bytes = ReadWholeFile(options.descriptorFile, kMaxDescriptorFileSize);
        if (!bytes || bytes->isEmpty())
            return fail(QStringLiteral("cannot read the report descriptor file %1")
                            .arg(options.descriptorFile));
        keyboard->SetReportDescriptor({bytes->begin(), bytes->end()});
    }
    EmulatedKeyboardBus out{std::make_unique<EmulatedBus>(), std::move(keyboard)};
    // Plugged in only now, since the host reads the descriptor when it enumerates; `keyboard` was
    // moved from above.
    out.bus->Plug(out.keyboard);
    return out;
}

}  // namespace rv57
