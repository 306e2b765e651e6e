#pragma once
// A skinned window for the GUI tests: a fixture skin of solid state pictures, a scripted input
// state, synthetic mouse events on the skin's picture and a recorder of skin events.

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "skin/skin.h"
#include "skin/skinruntime.h"
#include "skinfixture.h"

namespace rv57::test {

// State colours of the fixture pictures.
inline constexpr std::uint32_t kNormal = 0x404040, kOver = 0xC00000, kDown = 0x00C000,
                               kDisabled = 0x0000C0, kHidden = 0x808000;

class ScriptedInput : public SkinInput {
public:
    bool button = false, control = false, foreground = true;
    QPoint cursor{-1000, -1000};
    QWidget* windowAt = nullptr;
    bool PrimaryButtonDown() const override { return button; }
    bool ControlKeyDown() const override { return control; }
    QPoint CursorPos() const override { return cursor; }
    bool IsForeground(const QWidget*) const override { return foreground; }
    QWidget* WindowAt(const QPoint&) const override { return windowAt; }
    // Whether the window system takes window drags, and the drags handed to it.
    bool systemMove = false;
    mutable std::vector<QWidget*> systemMoves;
    bool StartSystemMove(QWidget* window) const override {
        systemMoves.push_back(window);
        return systemMove;
    }
};

class SkinWindow {
public:
    // Writes the five state pictures (w x h) and `ini` (the [SCREEN] section is added first
    // unless `ini` brings its own) and builds the skin on a new owner.
    explicit SkinWindow(const QByteArray& buttonpos, int w = 200, int h = 120,
                        const QByteArray& extraScreen = {}) {
        EnsureGuiApp();
        SetSkinInput(&input);
        folder.Image("n.bmp", Solid(w, h, kNormal));
        folder.Image("o.bmp", Solid(w, h, kOver));
        folder.Image("d.bmp", Solid(w, h, kDown));
        folder.Image("x.bmp", Solid(w, h, kDisabled));
        folder.Image("h.bmp", Solid(w, h, kHidden));
        folder.Ini("s.ini",
                   "[SCREEN]\nNormal=n.bmp\nOver=o.bmp\nDown=d.bmp\nDisable=x.bmp\nHide=h.bmp\n" +
                       extraScreen + "\n[BUTTONPOS]\n" + buttonpos);
    }
    ~SkinWindow() {
        skin.reset();
        owner.reset();
        SetSkinInput(nullptr);
    }
    bool Build() {
        owner = std::make_unique<QWidget>();
        skin = TSkin::CreateSkin(
            folder.Path(), "s.ini", owner.get(),
            [this](TSkin* s, TSkinButton* b) {
                events.push_back(b ? b->Name : std::string("<area>"));
                if (onEvent) onEvent(s, b);
            },
            0, 0);
        return skin != nullptr;
    }

    void Send(QEvent::Type type, QPoint p, bool down) {
        const QPoint global = skin->ImageControl->mapToGlobal(p);
        input.cursor = global;
        input.button = down;
        const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), QPointF(global), which,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(skin->ImageControl.data(), &e);
    }
    void Move(QPoint p, bool down = false) { Send(QEvent::MouseMove, p, down); }
    void Press(QPoint p) { Send(QEvent::MouseButtonPress, p, true); }
    void Release(QPoint p) { Send(QEvent::MouseButtonRelease, p, false); }
    void Click(QPoint p) {
        Move(p);
        Press(p);
        Release(p);
    }
    std::uint32_t Pixel(int x, int y) const { return Px(skin->WorkImage, x, y); }

    // What the window shows: its backing store as the last processed update left it (the
    // offscreen platform keeps one image per window), over the skin's picture.
    QImage Shown() const {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap grabbed =
            screen ? screen->grabWindow(owner->winId(), 0, 0, skin->WorkImage.width(),
                                        skin->WorkImage.height())
                   : QPixmap();
        return grabbed.toImage().convertToFormat(QImage::Format_RGB888);
    }

    ScriptedInput input;
    SkinFolder folder;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TSkin> skin;
    std::vector<std::string> events;
    std::function<void(TSkin*, TSkinButton*)> onEvent;
};

}  // namespace rv57::test
