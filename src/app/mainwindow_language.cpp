// The main window's languages: the "Language" menu's pick, every text of the window applied
// again at once, and the window font a language asks for.

#include <QFont>

#include "app/mainwindow.h"
#include "app/tray.h"
#include "common/wait.h"
#include "lang/textids.h"

namespace rv57 {

void TForm1::ChangeLanguage(int index) {
    if (!rv57::ChangeLanguage(St(), index, ConfigFolder())) return;
    ApplyFont();
    ApplyLanguageTexts();
    ShowPage(-1);
}

void TForm1::ApplyLanguageTexts() {
    AppState& st = St();
    keyFunctionMenu_.ApplyTexts();
    RefreshProfileMenu();
    if (tray_)
        tray_->SetCaptions(GetText(text::kConfiguration), GetText(text::kCheckOnlineUpdates),
                           GetText(text::kExit));
    if (mainSkin_) {
        TSkin& s = *mainSkin_;
        TClassDevice* d = st.GetCurrentDevice();
        s.SetButtonCaption("Language", GetText(kRowLanguageName));
        s.SetButtonCaption("Profile Management", GetText(text::kProfileManagement));
        for (int p = 0; p < 4; ++p)
            s.SetButtonCaption(QStringLiteral("Page%1").arg(p + 1).toStdString(),
                               GetText(d ? d->PageTabCaptionId(p) : -1));
        UpdateDeviceHeader();
        s.SetButtonCaption("SW Version", QStringLiteral("%1\n%2").arg(
                                             st.demoMode ? QStringLiteral("DEMO") : QString(),
                                             QStringLiteral(RV57_VERSION)));
        s.SetButtonCaption("Ok", GetText(text::kOk));
        s.SetButtonCaption("Apply", GetText(text::kSave));
        s.SetButtonCaption("Cancel", GetText(text::kCancel));
        s.SetButtonCaption("Reset", GetText(text::kReset));
        s.SetButtonCaption("Import", GetText(text::kImport));
        s.SetButtonCaption("Export", GetText(text::kExport));
        s.SetButtonCaption("Light Sync", GetText(text::kLightingSync));
        UpdateUpdateButtons();
        const int table = StringTableIndex(st.activeTable);
        const bool chinese = table == kSimplifiedChineseTable || table == kTraditionalChineseTable;
        st.webAddress = QLatin1String(chinese ? kWebAddressChinese : kWebAddressInternational);
        s.SetButtonCaption("Web", st.webAddress);
        s.SetButtonCaption("RESET DEFAULT", GetText(text::kDefault));
        s.SetButtonCaption("Update Button", GetText(text::kUpdate));
        s.SetButtonCaption("Update Tool", QString::number(st.updateCount));
    }
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i)) d->UpdateCaptions();
}

void TForm1::ApplyFont() {
    AppState& st = St();
    if (ApplicationEnding()) {
        privateFont_.Remove();
        return;
    }
    const FontChoice choice =
        ChooseWindowFont(st.activeTable, st.systemTable, st.fontFolder, privateFont_);
    st.fontResource = privateFont_.IsAdded() ? privateFont_.File() : QString();
    if (choice.face.isEmpty()) return;
    fontFace_ = choice.face;
    fontCharset_ = choice.charset;
    QFont f = font();
    f.setFamily(choice.face);
    setFont(f);
    if (mainSkin_) mainSkin_->SetSkinFont(choice.face, choice.charset, true);
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i)) d->SetPagesFont(choice.face, choice.charset);
}

}  // namespace rv57
