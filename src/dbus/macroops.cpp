/*
 * Lists, imports and exports macros, loading a fresh MacroStore from the configuration folder for
 * each call. ListMacros also reads the profile files to tell which keys play a macro. ImportMacro
 * and ExportMacro first have AbsoluteOutside refuse paths that name the macro file or a profile
 * file.
 */
#include "dbus/macroops.h"

#include <QFileInfo>

#include "common/appservices.h"
#include "common/savefile.h"
#include "device/classdevice.h"
#include "keyboard/profile.h"
#include "keyfunc/macrostore.h"

namespace rv57::remote {

namespace {

QString ConfigFolder() {
    const AppServices* services = Services();
    return services ? services->ConfigFolder() : QString();
}

// Each caller gets a store of its own, so changes are lost unless SaveMacroStore is called on that
// same object.
MacroStore LoadedStore() {
    MacroStore store(ConfigFolder());
    store.LoadMacroStore(false);
    return store;
}

Result<void> AbsoluteOutside(const QString& file, const MacroStore& store) {
    // Tested before the path is made absolute, because absoluteFilePath would complete a relative
    // one from the process's working folder.
    if (!QFileInfo(file).isAbsolute())
        return Error(ErrorKind::Invalid, "the file must be given as an absolute path");
    const QString path = QFileInfo(file).absoluteFilePath();
    bool own = path == QFileInfo(store.FilePath()).absoluteFilePath();
    for (int i = 0; i < kProfileCount && !own; ++i)
        own = path == QFileInfo(ConfigFolder() + ProfileFileName(i)).absoluteFilePath();
    if (own) return Error(ErrorKind::Refused, "the program's own files are not used for this");
    return Success();
}

}  // namespace

Result<std::vector<MacroEntry>> ListMacros() {
    const MacroStore store = LoadedStore();
    std::vector<MacroEntry> list;
    for (int i = 0; i < store.Count(); ++i)
        list.push_back({store.MacroName(i), store.Macro(i).EventCount(), {}});
    // A key plays a macro by its name, kept in the key's record.
    for (int p = 0; p < kProfileCount; ++p) {
        const auto profile = ReadProfileFile(ConfigFolder() + ProfileFileName(p));
        // A profile that cannot be read is passed over: its keys are missing from usedBy, but the
        // list is still returned.
        if (profile.IsError()) continue;
        for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
            const auto record = KeyRecord::FromBytes(
                std::span<const std::uint8_t>(profile.Value().KeyAction(k), kKeyRecordSize));
            if (!record || !record->IsMacro()) continue;
            // A key naming a macro that the store does not hold matches no entry and is left out.
            for (MacroEntry& e : list)
                if (e.name == MacroNameOf(*record)) e.usedBy.push_back({p, static_cast<int>(k)});
        }
    }
    return list;
}

Result<QString> ImportMacro(const QString& file) {
    MacroStore store = LoadedStore();
    if (const Result<void> ok = AbsoluteOutside(file, store); ok.IsError()) return ok.Err();
    // A new macro plays as the macro manager's New gives it, once.
    store.ResetRecord();
    const Result<int> imported = store.ImportMacroFile(file);
    if (imported.IsError())
        return Error(imported.Err().Kind(), "not imported: " + imported.Err().Reason());
    // Until this succeeds the imported macro exists only in the local store, which is dropped on
    // return.
    if (const Result<void> saved = store.SaveMacroStore(); saved.IsError()) return saved.Err();
    return store.MacroName(imported.Value());
}

Result<void> ExportMacro(const QString& name, const QString& file) {
    const MacroStore store = LoadedStore();
    // Checked before the macro is looked up, so an unsuitable path is reported even when the name
    // is unknown too.
    if (const Result<void> ok = AbsoluteOutside(file, store); ok.IsError()) return ok;
    const int index = store.FindMacroByName(name);
    if (index < 0) return Error(ErrorKind::NotFound, "no macro is named " + name.toStdString());
    // As the macro manager: a macro without codes is not exported.
    if (store.Macro(index).EventCount() == 0)
        return Error(ErrorKind::Refused, "the macro " + name.toStdString() + " has no codes");
    // The span points into a temporary that lives until the whole expression ends, which is long
    // enough for the write.
    return WriteFileAtomic(file, MakeMacroFile(store.Macro(index)).span());
}

}  // namespace rv57::remote
