// The main window's languages: the "Language" menu's pick, every text of the window applied
// again at once, and the window font a language asks for.

#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <utility>
#include <vector>

#include "app/filedialogs.h"
#include "app/mainskinnames.h"
#include "app/mainwindow.h"
#include "app/qttranslations.h"
#include "app/tray.h"
#include "common/wait.h"
#include "lang/textids.h"
#include "pages/keyboardpages.h"

namespace rv57 {

// Nothing is touched when the language switch answers false. Font and texts both read the active
// string table from the shared state, so they come after that call, and the page is shown again
// last, once its captions and font are set.
void TForm1::ChangeLanguage(int index) {
    // The qualifier is needed: inside the class a bare ChangeLanguage finds this one-argument
    // member and hides the free function.
    if (!rv57::ChangeLanguage(St(), index, ConfigFolder())) return;
    // Showing the page again empties the repeat test field, as a page newly shown does; what
    // the user typed there stays through a change of language.
    std::vector<std::pair<QPointer<QLineEdit>, QString>> typed;
    // A null entry or a page set without a repeat test field is passed over. The QPointer turns
    // null if its field is destroyed meanwhile, and the text is then dropped.
    for (const auto& pages : keyboardPages_)
        if (QLineEdit* edit = pages ? pages->Performance().RepeatTestEdit() : nullptr)
            typed.emplace_back(edit, edit->text());
    ApplyFont();
    ApplyLanguageTexts();
    ShowPage(-1);
    for (const auto& [edit, text] : typed)
        if (edit) edit->setText(text);
}

void TForm1::ApplyLanguageTexts() {
    AppState& st = St();
    const int table = StringTableIndex(st.activeTable);
    qtTranslations_.Follow(table);
    if (qtDialogs_) qtDialogs_->SetDesktopDialogs(SpeaksDesktopLanguage(table, QLocale::system()));
    keyFunctionMenu_.ApplyTexts();
    RefreshProfileMenu();
    if (tray_)
        tray_->SetCaptions(GetText(text::kConfiguration), GetText(text::kCheckOnlineUpdates),
                           GetText(text::kExit));
    if (mainSkin_) {
        TSkin& s = *mainSkin_;
        TClassDevice* d = st.GetCurrentDevice();
        s.SetButtonCaption(mainskin::kLanguage, GetText(kRowLanguageName));
        s.SetButtonCaption(mainskin::kProfileManagement, GetText(text::kProfileManagement));
        // Tab names come from the current device; without one, each tab asks for text -1.
        for (std::size_t p = 0; p < mainskin::kPageTabs.size(); ++p)
            s.SetButtonCaption(mainskin::kPageTabs[p],
                               GetText(d ? d->PageTabCaptionId(static_cast<int>(p)) : -1));
        UpdateDeviceHeader();
        // The version stays on the second line: the first reads DEMO in demo mode and is empty
        // otherwise.
        s.SetButtonCaption(
            mainskin::kSwVersion,
            QStringLiteral("%1\n%2").arg(st.demoMode ? QStringLiteral("DEMO") : QString(),
                                         QStringLiteral(RV57_VERSION)));
        s.SetButtonCaption(mainskin::kOk, GetText(text::kOk));
        s.SetButtonCaption(mainskin::kApply, GetText(text::kSave));
        s.SetButtonCaption(mainskin::kCancel, GetText(text::kCancel));
        s.SetButtonCaption(mainskin::kReset, GetText(text::kReset));
        s.SetButtonCaption(mainskin::kImport, GetText(text::kImport));
        s.SetButtonCaption(mainskin::kExport, GetText(text::kExport));
        s.SetButtonCaption(mainskin::kLightSync, GetText(text::kLightingSync));
        // The hint on "Update Tool" contains translated text, so it has to be composed again here.
        UpdateUpdateButtons();
        const bool chinese = table == kSimplifiedChineseTable || table == kTraditionalChineseTable;
        // Both Chinese tables share one address. It is kept in the state as well as shown on the
        // button.
        st.webAddress = QLatin1String(chinese ? kWebAddressChinese : kWebAddressInternational);
        s.SetButtonCaption(mainskin::kWeb, st.webAddress);
        s.SetButtonCaption(mainskin::kResetDefault, GetText(text::kDefault));
        s.SetButtonCaption(mainskin::kUpdateButton, GetText(text::kUpdate));
        s.SetButtonCaption(mainskin::kUpdateTool, QString::number(st.updateCount));
    }
    // All devices in the table are updated, not just the current one; empty slots are skipped.
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i)) d->UpdateCaptions();
}

void TForm1::ApplyFont() {
    AppState& st = St();
    // While the program ends, the private font is only taken away and no new one is chosen.
    if (ApplicationEnding()) {
        privateFont_.Remove();
        return;
    }
    const FontChoice choice =
        ChooseWindowFont(st.activeTable, st.systemTable, st.fontFolder, privateFont_);
    // Read after the choice, which is handed privateFont_. It is recorded even when no face was
    // chosen and the window keeps its font.
    st.fontResource = privateFont_.IsAdded() ? privateFont_.File() : QString();
    if (choice.face.isEmpty()) return;
    fontFace_ = choice.face;
    fontCharset_ = choice.charset;
    // Starting from the present font keeps its size and weight; only the family changes.
    QFont f = font();
    f.setFamily(choice.face);
    setFont(f);
    if (mainSkin_) mainSkin_->SetSkinFont(choice.face, choice.charset, true);
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i)) d->SetPagesFont(choice.face, choice.charset);
}

}  // namespace rv57
