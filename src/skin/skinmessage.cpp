/*
 * Runs a modal message box on one reusable form. ShowSkinMessage drops the previous skin, builds a
 * new one from the given skin file, fills in its texts and blocks in RunModalLoop. Button events
 * come back through the skin's callback to SkinEventHandler, which ends the loop with a result.
 * g_form is shared by all calls, and CloseSkinMessage uses it to end a running box from outside.
 */
#include "skin/skinmessage.h"

#include <QPointer>

#include "lang/textids.h"
#include "skin/colours.h"
#include "skin/messageskinnames.h"
#include "skin/skinruntime.h"

namespace rv57 {
namespace {
QPointer<TFormHint> g_form;
}

TFormHint::TFormHint() : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormHint"));
    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
}

TFormHint::~TFormHint() {
    MessageSkin.reset();
}

void TFormHint::SkinEventHandler(TSkin*, TSkinButton* control) {
    if (!control) return;
    // The case numbers are positions in the name list, so both must change together. A control
    // that is not listed leaves the box open.
    switch (
        IndexOfName({messageskin::kOk, messageskin::kCancel, messageskin::kExit}, control->Name)) {
        case 0:
            EndModalLoop(this, kModalOk);
            break;
        case 1:
        case 2:
            EndModalLoop(this, kModalCancel);
            break;
        default:
            break;
    }
}

TFormHint& FormHint() {
    if (!g_form) g_form = new TFormHint();
    return *g_form;
}

void DestroyFormHint() {
    // Deleting through the QPointer also empties it, so a later FormHint() builds a new form.
    delete g_form.data();
}

int ShowSkinMessage(const QString& skinFile, const QString& message, const QString& title,
                    const QString& message1) {
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    TFormHint& form = FormHint();
    HideEditControls(&form);
    form.MessageSkin.reset();
    AppServices* services = Services();
    if (!services) return kModalCancel;
    // The form can be destroyed while the modal loop runs, so the callback and the cleanup after
    // the loop go through this pointer, not the reference.
    QPointer<TFormHint> guard(&form);
    form.MessageSkin = TSkin::CreateSkin(
        services->SkinsFolder(), skinFile, &form, form.Image1,
        [f = guard](TSkin* s, TSkinButton* c) {
            if (f) f->SkinEventHandler(s, c);
        },
        0, 0);
    if (!form.MessageSkin) return kModalCancel;
    TSkin& skin = *form.MessageSkin;
    skin.PlaceDialogWindow(0xFFFFFF);

    const QString shownTitle = title.isEmpty() ? services->GetText(text::kWarning) : title;
    skin.SetButtonLabel(messageskin::kCaptionTitle, shownTitle, 0, 16, kWhite, kFontBold, true,
                        false, true);
    skin.SetButtonLabel(messageskin::kCaptionMessage, message, -1, 12, kWhite, kFontBold, true,
                        true, true);
    skin.SetButtonLabel(messageskin::kCaptionMessage1, message1, 0, 8, kWhite, 0, true, true, true);
    skin.SetButtonLabelColors(messageskin::kOk, services->GetText(text::kOk), 0, 10, kFontBold,
                              kGrey, kSilver, kWhite, kDarkGrey, false, false, false);
    skin.SetButtonLabelColors(messageskin::kCancel, services->GetText(text::kCancel), 0, 10,
                              kFontBold, kGrey, kSilver, kWhite, kDarkGrey, false, false, false);
    skin.RedrawButton({}, false);

    const int result = RunModalLoop(&form);
    if (guard) guard->MessageSkin.reset();
    // Folds any other loop result into cancel, so callers see two values.
    return result == kModalOk ? kModalOk : kModalCancel;
}

void CloseSkinMessage() {
    if (g_form && IsInModalLoop(g_form.data())) EndModalLoop(g_form.data(), kModalCancel);
}

}  // namespace rv57
