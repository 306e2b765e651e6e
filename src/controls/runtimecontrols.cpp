/*
 * Creates the menus, edits and timers of skinned pages and lays controls over skin elements. A
 * create call stores the control in the caller's reference and registers its handlers in a table;
 * signals and the key filter later find the entry by comparing pointers. Handlers are copied out
 * before they run, since one that creates controls can move the table's storage. Edits start
 * hidden and appear when a placement call fits them to an element. Qt parents own the widgets; the
 * tables refer to them through QPointers.
 */
#include "controls/runtimecontrols.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "common/appservices.h"
#include "skin/skin.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

// Marks a control that HideEditControls hides before a page switch.
constexpr char kEditControlProperty[] = "rv57EditControl";
constexpr char kDigitsOnlyProperty[] = "rv57DigitsOnly";
// The text whose height sizes an edit's box: it has the tallest ascenders and descenders.
constexpr char kHeightSample[] = "jqglih";

// The digits a number is read from: other scripts' digits would pass a filter on QChar::isDigit
// and then not read as a number.
bool IsDecimalDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Unpacks 0xRRGGBB and ignores the top byte: 0xFF8000 gives red 255, green 128, blue 0.
QColor ToColour(std::uint32_t rgb) {
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Where the skin's picture control lies in `parent`'s coordinates. Within one window the path
// goes through that window; a control of another window is lined up on the screen.
QPoint PictureOrigin(const QWidget& picture, const QWidget* parent) {
    if (parent == nullptr) return {0, 0};
    const QWidget* window = parent->window();
    // With the picture at (10, 40) and the parent at (4, 30) in the window, the result is (6, 10).
    if (picture.window() == window)
        return picture.mapTo(window, QPoint(0, 0)) - parent->mapTo(window, QPoint(0, 0));
    return parent->mapFromGlobal(picture.mapToGlobal(QPoint(0, 0)));
}

}  // namespace

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
}

// The caret is read before the base handler runs, because selecting all of the text moves it to
// the end. A selection is kept only when the focus came by mouse.
void TCenterEdit::focusInEvent(QFocusEvent* e) {
    // A tab into the box would select all of its text; the caret goes to its place instead.
    const int caret = cursorPosition();
    QLineEdit::focusInEvent(e);
    if (hasSelectedText() && e->reason() != Qt::MouseFocusReason) {
        deselect();
        setCursorPosition(caret);
    }
}

// Context menus of the edits are swallowed; keys go through the digit filter and the key
// handler registered with the edit.
class RuntimeControls::EditFilter : public QObject {
public:
    explicit EditFilter(RuntimeControls& owner) : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr) return false;
        if (e->type() == QEvent::ContextMenu) return true;
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        // The key's text decides: "7" passes, "a" is stopped before a registered handler sees it.
        // Arrow keys have no text and Backspace gives a control character, so both pass.
        if (edit->property(kDigitsOnlyProperty).toBool()) {
            for (const QChar c : key->text())
                if (!IsDecimalDigit(c) && c.category() != QChar::Other_Control) return true;
        }
        // Entries of deleted edits hold null and cannot match. Returning right after the handler
        // keeps the loop from going on in a table the handler may have grown.
        for (auto* table : {&owner_.textEdits_, &owner_.numberEdits_})
            for (const EditEntry& entry : *table)
                if (entry.edit == edit && entry.onKeyPress) {
                    // A copy: the handler may create controls and so grow the table.
                    const EditKeyHandler handler = entry.onKeyPress;
                    return handler(edit, key);
                }
        return false;
    }

private:
    RuntimeControls& owner_;
};

RuntimeControls::RuntimeControls(QWidget& mainWindow)
    : mainWindow_(mainWindow), filter_(std::make_unique<EditFilter>(*this)) {}

// Defined here because destroying filter_ needs the complete EditFilter, which the header only
// declares.
RuntimeControls::~RuntimeControls() = default;

QWidget* RuntimeControls::OwnerOr(QWidget* owner) const {
    return owner ? owner : &mainWindow_;
}

// A full table leaves the reference null. A holder whose menu was deleted with its owner must
// clear its plain pointer before asking again, or the first test answers true.
bool RuntimeControls::CreatePopupMenu(QMenu*& menu, QWidget* owner) {
    if (menu) return true;
    if (menus_.size() >= kTableSize) return false;
    menu = new QMenu(OwnerOr(owner));
    menus_.emplace_back(menu);
    return true;
}

// Common part of the three edit creators, which have already checked the table's room. The signal
// is connected after the entry is stored, so DispatchChange can find it. The connection ends with
// the edit, not with this object, so the factory must outlive its edits' text changes.
bool RuntimeControls::SetUpEdit(QLineEdit* edit, bool readOnly, int maxLength,
                                EditChangeHandler onChange, EditKeyHandler onKeyPress,
                                std::vector<EditEntry>& table, bool digitsOnly) {
    edit->hide();
    edit->setFrame(false);
    edit->setReadOnly(readOnly);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    edit->setProperty(kEditControlProperty, true);
    edit->setProperty(kDigitsOnlyProperty, digitsOnly);
    edit->installEventFilter(filter_.get());
    // Pasted or dropped text bypasses the key filter: the validator keeps digit edits digits.
    if (digitsOnly)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Asked before the move below, after which the state of onChange is unspecified.
    const bool hasChange = static_cast<bool>(onChange);
    table.push_back({edit, std::move(onChange), std::move(onKeyPress)});
    if (hasChange)
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [this, edit](const QString&) { DispatchChange(edit); });
    return true;
}

// Runs on textChanged, which Qt also emits for setText, so a handler that sets a different text is
// entered again before its first call returns.
void RuntimeControls::DispatchChange(QLineEdit* edit) {
    for (auto* table : {&textEdits_, &numberEdits_})
        for (const EditEntry& entry : *table)
            if (entry.edit == edit && entry.onChange) {
                // A copy: the handler may create controls and so grow the table.
                const EditChangeHandler handler = entry.onChange;
                handler(edit);
                return;
            }
}

bool RuntimeControls::CreateTextEdit(QLineEdit*& edit, bool readOnly, QWidget* owner,
                                     EditChangeHandler onChange, EditKeyHandler onKeyPress,
                                     int maxLength) {
    if (edit) return true;
    if (textEdits_.size() >= kTableSize) return false;
    edit = new QLineEdit(OwnerOr(owner));
    return SetUpEdit(edit, readOnly, maxLength, std::move(onChange), std::move(onKeyPress),
                     textEdits_, false);
}

bool RuntimeControls::CreateNumberEdit(QLineEdit*& edit, bool readOnly, QWidget* owner,
                                       EditChangeHandler onChange, EditKeyHandler onKeyPress,
                                       int maxLength) {
    if (edit) return true;
    if (numberEdits_.size() >= kTableSize) return false;
    edit = new TCenterEdit(OwnerOr(owner));
    return SetUpEdit(edit, readOnly, maxLength, std::move(onChange), std::move(onKeyPress),
                     numberEdits_, false);
}

// Shares numberEdits_ with CreateNumberEdit, so both kinds together fill its 256 entries. No key
// handler is registered.
bool RuntimeControls::CreateDigitEdit(QLineEdit*& edit, bool readOnly, QWidget* owner,
                                      EditChangeHandler onChange, int maxLength) {
    if (edit) return true;
    if (numberEdits_.size() >= kTableSize) return false;
    edit = new TCenterEdit(OwnerOr(owner));
    return SetUpEdit(edit, readOnly, maxLength, std::move(onChange), {}, numberEdits_, true);
}

bool RuntimeControls::CreateTimer(QTimer*& timer, int intervalMs, QWidget* owner,
                                  std::function<void()> onTick, bool enabled) {
    if (timer) return true;
    if (timers_.size() >= kTableSize) return false;
    timer = new QTimer(OwnerOr(owner));
    timer->setInterval(intervalMs);
    // The lambda outlives this call, so it captures this copy and not the caller's reference.
    QTimer* t = timer;
    timers_.push_back({t, std::move(onTick)});
    QObject::connect(t, &QTimer::timeout, t, [this, t] {
        for (const TimerEntry& entry : timers_)
            if (entry.timer == t) {
                if (entry.onTick) {
                    const auto tick = entry.onTick;
                    tick();
                }
                return;
            }
    });
    if (enabled) timer->start();
    return true;
}

// Limits a picker edit to 0 to 255, then tells the picker that holds it. Text that toInt cannot
// read, such as an empty one, counts as -1 and becomes "0"; "300" becomes "255".
void RuntimeControls::DispatchValueEdit(QLineEdit* edit) {
    // setText below, or a handler that fills the other edits, can signal a change while this call
    // runs; the flag makes such nested calls return at once.
    if (inValueEdit_) return;
    inValueEdit_ = true;
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    const int number = ok ? value : -1;
    if (number < 0)
        edit->setText(QStringLiteral("0"));
    else if (number > 255)
        edit->setText(QStringLiteral("255"));
    for (const auto& picker : pickers_)
        if (picker->red == edit || picker->green == edit || picker->blue == edit) {
            if (picker->onValueEdit) {
                const ValueEditHandler handler = picker->onValueEdit;
                handler(edit);
            }
            break;
        }
    inValueEdit_ = false;
}

// The font is settled before the geometry, because an edit's height depends on it. A repeated call
// leaves an equal font or palette unset, which spares the control needless change events.
bool RuntimeControls::PlaceControlOnSkin(TSkin* skin, std::string_view element, QWidget* control,
                                         bool focus, std::uint32_t fontColour,
                                         std::uint32_t backColour) {
    if (control == nullptr) return false;
    TSkinButton* b = skin ? skin->FindButton(element) : nullptr;
    if (b == nullptr || skin->ImageControl == nullptr) {
        control->hide();
        return false;
    }
    // CaptionRect is measured within the skin's picture; the translate below turns it into the
    // parent's coordinates, which setGeometry expects.
    QRect target(b->CaptionRect.Left, b->CaptionRect.Top, b->CaptionRect.Width(),
                 b->CaptionRect.Height());
    target.translate(PictureOrigin(*skin->ImageControl, control->parentWidget()));
    if (fontColour == kElementColour) fontColour = b->NormalFont.Color;
    if (backColour == kElementColour) backColour = b->BackColor;
    // The control takes the element's place: the skin no longer reacts there, and the control
    // speaks for it.
    b->Enabled = false;
    skin->NameOverlay(control, element);

    QFont font = control->font();
    const AppServices* services = Services();
    const QString face = services ? services->MainFontFace() : QString();
    if (!face.isEmpty() && font.family() != face) font.setFamily(face);
    // Qt accepts only pixel sizes above zero, so a size that comes out as 0 is raised to 1.
    const int pixels = std::clamp(PointsToPixels(b->NormalFont.Size), 1, 1000);
    if (font.pixelSize() != pixels) font.setPixelSize(pixels);
    font.setBold(b->NormalFont.Style & kFontBold);
    font.setItalic(b->NormalFont.Style & kFontItalic);
    font.setUnderline(b->NormalFont.Style & kFontUnderline);
    font.setStrikeOut(b->NormalFont.Style & kFontStrikeOut);
    if (font.styleStrategy() != QFont::PreferAntialias)
        font.setStyleStrategy(QFont::PreferAntialias);
    if (control->font() != font) control->setFont(font);

    // An edit gets the height of one text line, centred in the element: with an element 30 high at
    // top 100 and a line of 18, it starts at 106.
    if (qobject_cast<QLineEdit*>(control)) {
        const int height = QFontMetrics(font).size(Qt::TextSingleLine, kHeightSample).height();
        target = QRect(target.left(), target.top() + (target.height() - height) / 2, target.width(),
                       height);
        fontColour = b->NormalFont.Color;
    }
    control->setGeometry(target);
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, ToColour(fontColour));
    palette.setColor(QPalette::WindowText, ToColour(fontColour));
    // Other kinds of control keep their background. inherits compares class names as text, so
    // renaming a picker class means changing these strings.
    const bool takesBack =
        qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control) ||
        control->inherits("rv57::ColourPanel") || control->inherits("rv57::ColourTrackBar");
    if (takesBack) {
        palette.setColor(QPalette::Base, ToColour(backColour));
        palette.setColor(QPalette::Window, ToColour(backColour));
    }
    if (control->palette() != palette) control->setPalette(palette);
    // ColourTrackBar::Vertical follows this property. A strip 20 wide and 120 high is vertical,
    // and so is a square one.
    if (control->inherits("rv57::ColourTrackBar"))
        control->setProperty("vertical", target.width() <= target.height());
    control->show();
    control->raise();
    if (focus) control->setFocus(Qt::OtherFocusReason);
    return true;
}

// The control still goes to the caption rectangle; x and y only choose the background pixel. A hit
// area starting at (40, 60), with x 3 and y 5, gives the colour at (43, 65).
bool RuntimeControls::PlaceControlOnPicture(TSkin* skin, std::string_view element, QWidget* control,
                                            int x, int y, bool focus) {
    const TSkinButton* b = skin ? skin->FindButton(element) : nullptr;
    if (b == nullptr) {
        if (control) control->hide();
        return false;
    }
    std::uint32_t back = 0;
    const QPoint at(b->HitArea.Left + x, b->HitArea.Top + y);
    back = SkinPixel(skin->NormalImage, at.x(), at.y());
    return PlaceControlOnSkin(skin, element, control, focus, kElementColour, back);
}

// The tag travels in the action's data, where code handling the chosen action can read it back.
void RuntimeControls::AddMenuItem(QMenu* menu, const QString& caption, int tag) {
    if (menu == nullptr) return;
    QAction* a = menu->addAction(caption);
    a->setData(tag);
}

// The index counts separators too. Bold changes on this item alone, so moving the mark takes a
// call for the old item and one for the new.
void RuntimeControls::SetMenuItem(QMenu* menu, int index, const QString& caption, bool isDefault) {
    if (menu == nullptr) return;
    const QList<QAction*> actions = menu->actions();
    if (index < 0 || index >= actions.size()) return;
    QAction* a = actions[index];
    a->setText(caption);
    QFont f = a->font();
    f.setBold(isDefault);
    a->setFont(f);
}

}  // namespace rv57
