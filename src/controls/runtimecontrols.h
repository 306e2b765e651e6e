#pragma once
// The run-time controls of skinned pages: skins draw buttons, texts and sliders themselves, but
// text and number entry, popup menus, timers and the colour picker need real controls. The main
// window owns one factory of them. Each control is created once into a reference its user
// holds, is registered here, and reports its events through the handler registered with it.
// A control can be laid over a named skin element so that it looks like part of the picture.

#include <QColor>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace rv57 {

class TSkin;
class ColourPanel;
class ColourTrackBar;

// A colour argument meaning: the skin element's own colour.
inline constexpr std::uint32_t kElementColour = 0x80000000u;

using EditChangeHandler = std::function<void(QLineEdit* edit)>;
// Answers true when the key was handled (it then goes no further).
using EditKeyHandler = std::function<bool(QLineEdit* edit, QKeyEvent* key)>;
// The picker's colour changed in its panel or its track bar.
using ColourChangeHandler = std::function<void(QWidget* source, QColor colour)>;
// One of the picker's red, green or blue edits changed.
using ValueEditHandler = std::function<void(QLineEdit* edit)>;

// A single-line edit whose text is centred and which does not select all of its text when it
// gets the focus.
class TCenterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCenterEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// The parts of a colour picker: a colour panel with its track bar and three value edits.
struct ColourPicker {
    QPointer<ColourPanel> panel;
    QPointer<ColourTrackBar> trackBar;
    QPointer<QLineEdit> red, green, blue;
    ColourChangeHandler onColourChange;
    ValueEditHandler onValueEdit;
};

class RuntimeControls {
public:
    // Entries per table; a request beyond that creates nothing and fails.
    static constexpr std::size_t kTableSize = 256;

    // `mainWindow` owns controls created without an owner.
    explicit RuntimeControls(QWidget& mainWindow);
    ~RuntimeControls();
    RuntimeControls(const RuntimeControls&) = delete;
    RuntimeControls& operator=(const RuntimeControls&) = delete;

    // Each create operation does nothing and answers true when the reference already holds a
    // control; otherwise it creates one into the reference and answers whether it exists.
    bool CreatePopupMenu(QMenu*& menu, QWidget* owner);
    bool CreateTextEdit(QLineEdit*& edit, bool readOnly, QWidget* owner, EditChangeHandler onChange,
                        EditKeyHandler onKeyPress, int maxLength);
    bool CreateNumberEdit(QLineEdit*& edit, bool readOnly, QWidget* owner,
                          EditChangeHandler onChange, EditKeyHandler onKeyPress, int maxLength);
    // A number edit that takes only digits (and control characters) from the keyboard.
    bool CreateDigitEdit(QLineEdit*& edit, bool readOnly, QWidget* owner,
                         EditChangeHandler onChange, int maxLength);
    bool CreateTimer(QTimer*& timer, int intervalMs, QWidget* owner, std::function<void()> onTick,
                     bool enabled);
    bool CreateColourPicker(ColourPicker*& picker, ColourChangeHandler onColourChange,
                            QWidget* owner, ValueEditHandler onValueEdit);

    // Shows `control` over the skin element `element`: its caption rectangle, the main window's
    // font face in the element's size and style, the element's colours where kElementColour is
    // given. The element stops reacting to the mouse. False (control hidden) without the skin
    // or the element.
    bool PlaceControlOnSkin(TSkin* skin, std::string_view element, QWidget* control, bool focus,
                            std::uint32_t fontColour, std::uint32_t backColour);
    // As PlaceControlOnSkin with the element's font colour, the back colour taken from the
    // skin's picture at (element left + x, element top + y).
    bool PlaceControlOnPicture(TSkin* skin, std::string_view element, QWidget* control, int x,
                               int y, bool focus);

    static void AddMenuItem(QMenu* menu, const QString& caption, int tag);
    // Caption and default (bold) mark of item `index`; ignored when out of range.
    static void SetMenuItem(QMenu* menu, int index, const QString& caption, bool isDefault);

    // Registered entries, for tests.
    std::size_t MenuCount() const { return menus_.size(); }
    std::size_t TextEditCount() const { return textEdits_.size(); }
    std::size_t NumberEditCount() const { return numberEdits_.size(); }
    std::size_t TimerCount() const { return timers_.size(); }
    std::size_t ColourPickerCount() const { return pickers_.size(); }

private:
    struct EditEntry {
        QPointer<QLineEdit> edit;
        EditChangeHandler onChange;
        EditKeyHandler onKeyPress;
    };
    struct TimerEntry {
        QPointer<QTimer> timer;
        std::function<void()> onTick;
    };
    bool SetUpEdit(QLineEdit* edit, bool readOnly, int maxLength, EditChangeHandler onChange,
                   EditKeyHandler onKeyPress, std::vector<EditEntry>& table, bool digitsOnly);
    void DispatchChange(QLineEdit* edit);
    void DispatchValueEdit(QLineEdit* edit);
    QWidget* OwnerOr(QWidget* owner) const;

    QWidget& mainWindow_;
    std::vector<QPointer<QMenu>> menus_;
    std::vector<EditEntry> textEdits_;
    std::vector<EditEntry> numberEdits_;
    std::vector<TimerEntry> timers_;
    std::vector<std::unique_ptr<ColourPicker>> pickers_;
    bool inValueEdit_ = false;
    // Filters keys (digit edits, key handlers) and context menus of the edits.
    class EditFilter;
    std::unique_ptr<EditFilter> filter_;
};

}  // namespace rv57
