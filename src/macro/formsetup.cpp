#include "macro/formsetup.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "lang/textids.h"
#include "macro/codelisteditor.h"
#include "macro/keydialogs.h"
#include "macro/macromanager.h"
#include "macro/macropage.h"
#include "macro/macrorecorder.h"
#include "macro/macrorename.h"
#include "macro/macroskinnames.h"
#include "macro/releasewaitingdialogs.h"
#include "skin/colours.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

// Menu captions take "&" as a mnemonic mark; a lone "-" would become a separator.
QString MenuCaption(const QString& name) {
    if (name == QLatin1String("-")) return QStringLiteral("-&");
    QString out = name;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

}  // namespace

TFormSetup::TFormSetup(RuntimeControls& controls, FileDialogs& dialogs, MacroStore& store,
                       Host host)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      releaseWaitingDialogs_(std::make_unique<ReleaseWaitingDialogs>(dialogs)),
      controls_(controls),
      dialogs_(*releaseWaitingDialogs_),
      store_(store),
      host_(std::move(host)),
      manager_(std::make_unique<MacroManager>(*this)),
      page_(std::make_unique<MacroPage>(*this)),
      codeList_(std::make_unique<CodeListEditor>(*this)),
      rename_(std::make_unique<MacroRename>(*this)),
      recorder_(std::make_unique<MacroRecorder>(*this)),
      keys_(std::make_unique<KeyDialogs>(*this)) {
    setObjectName(QStringLiteral("FormSetup"));
    ui_.Image1 = new TSkinImage(this);
    ui_.Image1->setObjectName(QStringLiteral("Image1"));

    ui_.TntListBoxMacro = new QListWidget(this);
    ui_.TntListBoxMacro->setObjectName(QStringLiteral("TntListBoxMacro"));
    ui_.TntListBoxMacroData = new QListWidget(this);
    ui_.TntListBoxMacroData->setObjectName(QStringLiteral("TntListBoxMacroData"));
    ui_.TntListBoxMacroData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {ui_.TntListBoxMacro, ui_.TntListBoxMacroData}) list->hide();

    const auto named = [](QWidget* w, const char* name) {
        if (w) w->setObjectName(QLatin1String(name));
    };
    controls_.CreateTextEdit(
        ui_.TntEditMacroName, false, this, [this](QLineEdit* e) { rename_->NameChanged(e); },
        [this](QLineEdit*, QKeyEvent* k) { return rename_->NameKey(k); }, kMacroNameUnits);
    named(ui_.TntEditMacroName, "TntEditMacroName");
    controls_.CreateTextEdit(
        ui_.TntEditDelayTime, false, this, {},
        [this](QLineEdit*, QKeyEvent* k) { return codeList_->DelayEditKey(k); }, 0);
    named(ui_.TntEditDelayTime, "TntEditDelayTime");
    const auto number = [this](QLineEdit* e) { NumberFieldChanged(e); };
    struct NumberField {
        QLineEdit*& edit;
        const char* name;
        int maxLength;
    };
    for (NumberField f : {NumberField{ui_.CenterEditSpeed, "CenterEditSpeed", 3},
                          NumberField{ui_.CenterEditRepeat, "CenterEditRepeat", 3},
                          NumberField{ui_.CenterEditFixedDelay, "CenterEditFixedDelay", 4},
                          NumberField{ui_.CenterEditSmartKey, "CenterEditSmartKey", 3},
                          NumberField{ui_.CenterEditInsertDelay, "CenterEditInsertDelay", 4},
                          NumberField{ui_.CenterEditFixedDelay1, "CenterEditFixedDelay1", 4}}) {
        controls_.CreateDigitEdit(f.edit, false, this, number, f.maxLength);
        named(f.edit, f.name);
    }
    if (ui_.CenterEditInsertDelay) ui_.CenterEditInsertDelay->setText(QStringLiteral("20"));
    // The key capture field shows what the keyboard hook caught; typing goes nowhere.
    controls_.CreateNumberEdit(ui_.TntCenterEditKeyboard, true, this, {}, {}, 0);
    named(ui_.TntCenterEditKeyboard, "TntCenterEditKeyboard");

    controls_.CreatePopupMenu(ui_.TntPopupMenu, this);
    named(ui_.TntPopupMenu, "TntPopupMenu");
    controls_.CreatePopupMenu(ui_.TntPopupMenuMacroEdit, this);
    named(ui_.TntPopupMenuMacroEdit, "TntPopupMenuMacroEdit");
    controls_.CreatePopupMenu(ui_.TntPopupMenuMacroInsert, this);
    named(ui_.TntPopupMenuMacroInsert, "TntPopupMenuMacroInsert");
    // Row menu items by name; their captions come from the language at every opening.
    for (const char* item : {"StartRecordBefore", "StartRecordAfter", "InsertDelay", "InsertDelay1",
                             "EditDelay", "Delete"}) {
        QAction* a = ui_.TntPopupMenuMacroEdit->addAction(QLatin1String(item));
        a->setObjectName(QLatin1String(item));
        connect(a, &QAction::triggered, this,
                [this, name = QString::fromLatin1(item)] { codeList_->MenuCommand(name); });
    }
    // Insert modes: the item's Tag is the mode (0 record before .. 3 delay after).
    int tag = 0;
    for (const char* item :
         {"InsertRecordBefore", "InsertRecordAfter", "InsertDelayBefore", "InsertDelayAfter"}) {
        QAction* a = ui_.TntPopupMenuMacroInsert->addAction(QLatin1String(item));
        a->setObjectName(QLatin1String(item));
        a->setData(tag++);
    }

    store_.ResetRecord();
    std::copy_n(store_.EditRecord().bytes.begin(), kKeyHeadSize,
                recorder_->InsertSettings().bytes.begin());
    manager_->SetUpLists();
    HideEditControls(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                ApplicationActivation(state == Qt::ApplicationActive);
            });
}

TFormSetup::~TFormSetup() {
    // Helpers that watch the form's controls call back into the form: they go while the form is
    // still whole, before the base class takes the controls down.
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (!child->isWidgetType()) delete child;
    // The lists go down with the base class after the parts of the modes; their signals must
    // not reach the parts any more.
    for (QListWidget* list : {ui_.TntListBoxMacro, ui_.TntListBoxMacroData}) list->disconnect(this);
    skin_.reset();
    recorder_->DropPages();
}

int TFormSetup::ShowKeyFunctionDialog(const QString& skinFile, int mode, KeyRecord& record) {
    if (mode < kHotKey || mode > kMacroSelect || dialogOpen_) return kModalCancel;
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    dialogOpen_ = true;
    dialogMode_ = mode;
    store_.EditRecord() = record;
    recorder_->ForgetInsert();
    keys_->ForgetCapture();
    FillChoiceMenu();

    skin_.reset();
    recorder_->DropPages();
    HideEditControls(this);
    int result = kModalCancel;
    const AppServices* services = Services();
    if (services)
        skin_ = TSkin::CreateSkin(services->SkinsFolder(), skinFile, this, ui_.Image1,
                                  SkinHandler(), 0, 0);
    if (skin_ && Open()) {
        // Only the OK path writes back; a closed or cancelled dialog leaves the key alone.
        qApp->installEventFilter(this);
        // A key being captured or recorded may be Escape or Enter itself.
        const auto keysTaken = [this] {
            const QLineEdit* capture = ui_.TntCenterEditKeyboard;
            return recorder_->Recording() ||
                   (capture && capture->isVisible() && capture->hasFocus());
        };
        result = RunModalLoop(this, keysTaken) == kModalOk ? kModalOk : kModalCancel;
        qApp->removeEventFilter(this);
        if (result == kModalOk) record = store_.EditRecord();
    }
    // Whatever way the dialog ended, neither recording nor the keyboard hook outlives it, and
    // the next opening finds every field usable: an insert recording, a delay edit or a window
    // closed from outside may have left some disabled.
    recorder_->EndOpening();
    SwitchRecorderHook(false, true);
    HideEditControls(this);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_.TntListBoxMacro, ui_.TntListBoxMacroData, ui_.CenterEditRepeat,
             ui_.CenterEditFixedDelay, ui_.CenterEditSpeed, ui_.CenterEditSmartKey,
             ui_.CenterEditInsertDelay, ui_.CenterEditFixedDelay1, ui_.TntEditMacroName,
             ui_.TntCenterEditKeyboard})
        if (w) w->setEnabled(true);
    skin_.reset();
    recorder_->DropPages();
    dialogOpen_ = false;
    return result;
}

std::function<void(TSkin*, TSkinButton*)> TFormSetup::SkinHandler() {
    QPointer<TFormSetup> guard(this);
    return [guard](TSkin* s, TSkinButton* c) {
        if (guard) guard->SkinEvent(s, c);
    };
}

bool TFormSetup::Open() {
    TSkin& s = *skin_;
    s.PlaceDialogWindow(kWhite);
    ui_.TntListBoxMacro->clear();
    ui_.TntListBoxMacroData->clear();
    StyleOkCancel();

    // By mode: hot key, fire button, fire key, macro manager, macro selection.
    static constexpr std::array<int, 5> kTitles{text::kComboKey, text::kMouseClick,
                                                text::kKeyboardKeys, text::kMacroManagerMenu,
                                                text::kSelectMacro};
    if (dialogMode_ == kMacroManager)
        page_->Build();
    else
        keys_->Build();
    s.SetButtonLabel(macroskin::kCaptionTitle,
                     ServiceText(kTitles[static_cast<std::size_t>(dialogMode_)]), 0, 16, kWhite,
                     kFontBold, true, false, false);

    SwitchRecorderHook(false, true);
    const bool macroMode = dialogMode_ == kMacroManager || dialogMode_ == kMacroSelect;
    if (macroMode) {
        store_.LoadMacroStore(true);
        if (dialogMode_ == kMacroSelect && store_.Count() == 0) return false;
        SelectEditedMacro();
    }
    FillDialog(true);
    if (dialogMode_ == kHotKey || dialogMode_ == kFireKey) SwitchRecorderHook(true, true);
    RefreshMacroWindow(true);
    s.RedrawButton({}, false);
    return true;
}

void TFormSetup::SelectEditedMacro() {
    const int found = store_.FindMacroByName(MacroNameOf(store_.EditRecord()));
    ShowMacroName(found >= 0 ? store_.MacroName(found) : QString());
    SelectMacro(found);
    UpdateNewImport(true);
}

void TFormSetup::ShowMacroName(const QString& name) {
    if (TSkin* s = skin_.get()) {
        s->SetButtonCaption(macroskin::kMacroSelect, name);
        s->SetButtonCaption(macroskin::kMacroSelectBox, name);
    }
    ui_.TntEditMacroName->setText(name);
}

void TFormSetup::StyleOkCancel() {
    TSkin* s = skin_.get();
    if (!s) return;
    for (auto [name, id] :
         {std::pair{macroskin::kOk, text::kOk}, std::pair{macroskin::kCancel, text::kCancel}})
        s->SetButtonLabelColors(name, ServiceText(id), 0, 10, kFontBold, kGrey, kSilver, kWhite,
                                kDarkGrey, false, false, false);
}

void TFormSetup::SkinEvent(TSkin* skin, TSkinButton* control) {
    if (control == nullptr || !dialogOpen_) return;
    if (skin != nullptr && recorder_->OwnsPage(skin)) {
        recorder_->PageEvent(skin, control);
        return;
    }
    const std::string& name = control->Name;
    if (name == macroskin::kOk) {
        CloseDialog(BuildAction(true) ? kModalOk : kModalCancel);
        return;
    }
    if (name == macroskin::kCancel || name == macroskin::kExit) {
        CloseDialog(kModalCancel);
        return;
    }
    if (dialogMode_ == kMacroManager)
        manager_->Event(skin, control);
    else
        keys_->Event(skin, control);
}

void TFormSetup::CloseDialog(int result) {
    SwitchRecorderHook(false, true);
    EnableMainControls(true);
    UpdateInsertControls(true);
    EndModalLoop(this, result);
}

void TFormSetup::FillDialog(bool dialogToo) {
    const auto type = store_.EditRecord().Get<KeyRecordLayout::TypeByte>() & 0x0F;
    if (type == kActionMacro)
        page_->Fill(dialogToo);
    else
        keys_->Fill(dialogToo);
}

bool TFormSetup::BuildAction(bool saving) {
    const auto type = store_.EditRecord().Get<KeyRecordLayout::TypeByte>() & 0x0F;
    return type == kActionMacro ? page_->Apply(saving) : keys_->BuildAction();
}

QLineEdit* TFormSetup::NumberEdit(std::string_view name) const {
    const std::pair<std::string_view, QLineEdit*> fields[] = {
        {"CenterEditSpeed", ui_.CenterEditSpeed},
        {"CenterEditRepeat", ui_.CenterEditRepeat},
        {"CenterEditFixedDelay", ui_.CenterEditFixedDelay},
        {"CenterEditSmartKey", ui_.CenterEditSmartKey},
        {"CenterEditInsertDelay", ui_.CenterEditInsertDelay},
        {"CenterEditFixedDelay1", ui_.CenterEditFixedDelay1}};
    for (const auto& [n, edit] : fields)
        if (n == name) return edit;
    return nullptr;
}

void TFormSetup::NumberFieldChanged(QLineEdit* edit) {
    if (edit == nullptr) return;
    struct Range {
        QLineEdit* edit;
        int managerMin, managerMax, otherMin, otherMax;
    };
    const Range ranges[] = {
        {ui_.CenterEditSpeed, 1, 255, 1, 255},        {ui_.CenterEditRepeat, 1, 255, 0, 255},
        {ui_.CenterEditSmartKey, 1, 255, 0, 255},     {ui_.CenterEditFixedDelay, 1, 1000, 0, 255},
        {ui_.CenterEditFixedDelay1, 1, 1000, 0, 255}, {ui_.CenterEditInsertDelay, 1, 1000, 0, 255}};
    for (const Range& r : ranges) {
        if (r.edit != edit) continue;
        const bool manager = dialogMode_ == kMacroManager;
        const int lo = manager ? r.managerMin : r.otherMin;
        const int hi = manager ? r.managerMax : r.otherMax;
        bool ok = false;
        const int value = edit->text().toInt(&ok);
        int wanted = value;
        if (!ok) {
            // Not a number: below a minimum of 1, but left alone (reading 0) where 0 is allowed.
            if (lo == 0) return;
            wanted = lo;
        } else {
            wanted = std::clamp(value, lo, hi);
        }
        if (!ok || wanted != value) edit->setText(QString::number(wanted));
        // The macro manager's delay fields are the fixed delays the recorder uses.
        if (manager && edit == ui_.CenterEditFixedDelay)
            store_.EditRecord().Set<KeyRecordLayout::FixedDelay>(wanted);
        else if (manager && edit == ui_.CenterEditFixedDelay1)
            recorder_->InsertSettings().Set<KeyRecordLayout::FixedDelay>(wanted);
        return;
    }
}

void TFormSetup::PlaceNumberField(TSkin& skin, std::string_view field, std::string_view caption,
                                  const QString& picture, QLineEdit* edit, bool place) {
    skin.SetButtonLabel(field, {}, 0, 8, kWhite, 0, false, false, false);
    TSkinButton* f = skin.FindButton(field);
    const TSkinButton* c = skin.FindButton(caption);
    if (f == nullptr || c == nullptr) return;
    SkinRect r = f->HitArea.Rect();
    int dx = c->HitArea.Right + 8 - r.Left;
    // The field stays inside the caption's look rectangle where that leaves room beside the
    // caption; pulled further left it would cover the caption itself.
    if (r.Right + dx > c->ImageRect.Right && c->ImageRect.Right - r.Width() >= c->HitArea.Right)
        dx = c->ImageRect.Right - r.Right;
    r.Left += dx;
    r.Right += dx;
    f->HitArea.SetRect(r);
    f->ImageRect = r;
    f->CaptionRect.Left += dx;
    f->CaptionRect.Right += dx;
    const AppServices* services = Services();
    const QString folder = services ? services->SkinsFolder() : QString();
    skin.SetButtonImages(field, folder, picture, picture, picture, picture, false);
    if (&skin != skin_.get()) return;
    const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    if (QRect(0, 0, SkinWidth(skin.NormalImage), SkinHeight(skin.NormalImage)).contains(centre))
        skin.SetButtonBackColor(field, SkinPixel(skin.NormalImage, centre.x(), centre.y()), false);
    if (place && edit)
        controls_.PlaceControlOnSkin(&skin, field, edit, false, kElementColour, kElementColour);
}

void TFormSetup::FillChoiceMenu() {
    ui_.TntPopupMenu->clear();
    if (dialogMode_ == kFireButton) {
        RuntimeControls::AddMenuItem(ui_.TntPopupMenu, ServiceText(text::kLeftButtonClick), 0);
        RuntimeControls::AddMenuItem(ui_.TntPopupMenu, ServiceText(text::kRightButtonClick), 1);
        RuntimeControls::AddMenuItem(ui_.TntPopupMenu, ServiceText(text::kMiddleButtonClick), 2);
    } else if (dialogMode_ == kMacroManager || dialogMode_ == kMacroSelect) {
        store_.LoadMacroStore(false);
        RebuildMacroMenu();
    }
}

void TFormSetup::RebuildMacroMenu() {
    // The menu holds the mouse button choice in the other modes.
    if (dialogMode_ != kMacroManager && dialogMode_ != kMacroSelect) return;
    ui_.TntPopupMenu->clear();
    for (int i = 0; i < store_.Count(); ++i)
        RuntimeControls::AddMenuItem(ui_.TntPopupMenu, MenuCaption(store_.MacroName(i)), i);
}

void TFormSetup::RefreshMacroWindow(bool now) {
    if (!dialogOpen_ || (dialogMode_ != kMacroManager && dialogMode_ != kMacroSelect)) return;
    if (!isVisible()) {
        if (!now) {
            ++pendingRefresh_;
            return;
        }
        if (pendingRefresh_ == 0) return;
    }
    pendingRefresh_ = 0;
    // Recording stops first, before the store is reloaded under it: the reload replaces the
    // window's copy of the macros, what was recorded since the last save included.
    recorder_->StopForReload();
    store_.LoadMacroStore(true);
    RebuildMacroMenu();
    OpenInsertPage(0);
    SelectEditedMacro();
    FillDialog(true);
}

void TFormSetup::ApplicationActivation(bool active) {
    if (!active)
        SwitchRecorderHook(false, false);
    else if (hookWanted_)
        SwitchRecorderHook(true, false);
}

bool TFormSetup::eventFilter(QObject* watched, QEvent* e) {
    // A press anywhere on this window ends the open edits first, also when the window was not in
    // front yet (the press brings it there); presses in other windows leave them open.
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (e->type() == QEvent::MouseButtonPress && dialogOpen_ && dialogMode_ == kMacroManager &&
        !recorder_->Recording() && isVisible() && target && target->window() == this) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) &&
            rename_->FieldsMousePress(mouse))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace rv57
