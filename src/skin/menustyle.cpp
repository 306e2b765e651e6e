/*
 * Gives the application's menus one look through a proxy style, with the state of all of them held
 * in a single process-wide record. An application event filter puts the style on each menu as it
 * is polished and follows showing and hiding. When a menu opens, the screen behind it is grabbed,
 * blurred and blended once, and the painting code then copies from that kept picture. Text and
 * selection colours are read at each paint, whereas the picture keeps the background colour of the
 * moment the menu opened. Removing the style undoes the installation, after which it can be set
 * again.
 */
#include "skin/menustyle.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <map>
#include <vector>

namespace rv57 {

namespace {

constexpr int kBlurRadius = 5;
constexpr int kSeparatorHeight = 8;
constexpr int kMinItemHeight = 18;
constexpr int kItemExtraWidth = 47;
constexpr int kTextLeftInset = 22;
constexpr int kTextRightInset = 12;
// The frame: one outline pixel and two rings of the background inside it.
constexpr int kPanelWidth = 3;

QColor ToColour(std::uint32_t rgb) {
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class MenuStyle;

struct MenuState {
    MenuColours colours;
    // Turns null by itself when the application deletes the style it owns; being non-null is what
    // counts as installed.
    QPointer<MenuStyle> style;
    QObject* filter = nullptr;
    std::function<void(bool)> openCallback;
    int pendingMinimumWidth = 0;
    // Open menus, outermost first, and the background of each tracked level.
    std::vector<QPointer<QMenu>> open;
    std::map<const QMenu*, QImage> backgrounds;
};

MenuState& MenuStateOf() {
    static MenuState state;
    return state;
}

class MenuStyle : public QProxyStyle {
public:
    // The margins are zero so that items start right inside the 3-pixel panel frame; other metrics
    // stay those of the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuPanelWidth:
                return kPanelWidth;
            case PM_MenuHMargin:
            case PM_MenuVMargin:
            case PM_MenuDesktopFrameWidth:
                return 0;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // A disabled item under the mouse is shown selected, in the disabled text colour.
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type != CT_MenuItem) return QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item == nullptr) return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), kSeparatorHeight};
        const QFontMetrics fm(item->font);
        QString text = item->text;
        // A tab separates label and shortcut. Four spaces stand in for it, so the measured width
        // covers both texts and a gap between them.
        text.replace(QLatin1Char('\t'), QStringLiteral("    "));
        const int height = std::max({fm.height() + 4, kMinItemHeight, size.height()});
        // A text 100 pixels wide asks for 147. Painting takes 22 + 12 = 34 of that for the insets,
        // which leaves 113 pixels for the text.
        const int width = fm.horizontalAdvance(text) + kItemExtraWidth;
        return {std::max(width, size.width()), height};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (menu == nullptr || (element != PE_PanelMenu && element != PE_FrameMenu)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const MenuColours& c = MenuStateOf().colours;
        const QRect r = option->rect;
        // Only the panel fills its area. The frame element draws just the outline, so it doesn't
        // cover what is already painted inside.
        if (element == PE_PanelMenu) {
            const QImage background = MenuBackgroundOf(menu);
            if (background.isNull())
                painter->fillRect(r, ToColour(c.background));
            else
                painter->drawImage(r.topLeft(), background, r);
        }
        painter->setPen(ToColour(c.frame));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1
        // to stay inside r.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (menu == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        if (element == CE_MenuEmptyArea || element == CE_MenuScroller ||
            element == CE_MenuTearoff) {
            // These areas come from the same picture as the items, so no seam shows between them.
            PaintBackground(menu, option->rect, painter);
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || item == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        PaintItem(menu, *item, painter);
    }

private:
    // The picture's origin is the menu's top left corner, so r, in menu coordinates, serves as
    // both target and source. Without a picture the plain background colour is used.
    static void PaintBackground(const QMenu* menu, const QRect& r, QPainter* painter) {
        const QImage background = MenuBackgroundOf(menu);
        if (background.isNull())
            painter->fillRect(r, ToColour(MenuStateOf().colours.background));
        else
            painter->drawImage(r.topLeft(), background, r);
    }

    static void PaintItem(const QMenu* menu, const QStyleOptionMenuItem& item, QPainter* painter) {
        const MenuColours& c = MenuStateOf().colours;
        const QRect r = item.rect;
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            PaintBackground(menu, r, painter);
            painter->setPen(ToColour(c.frame));
            // With the separator height of 8 the line lies 4 pixels below the top, and it stops
            // one pixel short of each side.
            const int y = r.top() + r.height() / 2;
            painter->drawLine(r.left() + 1, y, r.right() - 1, y);
            return;
        }
        PaintBackground(menu, r, painter);
        const bool enabled = item.state & QStyle::State_Enabled;
        const bool selected = item.state & QStyle::State_Selected;
        // A bold font marks an item as default as well, whatever its type says.
        const bool isDefault =
            item.menuItemType == QStyleOptionMenuItem::DefaultItem || item.font.bold();
        std::uint32_t textColour = isDefault ? c.defaultText : c.text;
        // Disabled wins over selected, and selected over default, so a disabled item under the
        // mouse keeps the disabled colour.
        if (!enabled)
            textColour = c.disabledText;
        else if (selected)
            textColour = c.highlightText;

        if (selected) {
            // 50 per cent gives weight 128, 100 gives 256 and a plain fill without blending. At 0
            // neither fill nor outline is drawn, and only the text colour shows the selection.
            const int w = OpacityWeight(c.selectionOpacity);
            if (w >= 256) {
                painter->fillRect(r, ToColour(c.selectionFill));
            } else if (w > 0) {
                // The fill and its outline blended over the item background.
                const QImage under = MenuBackgroundOf(menu);
                // Blended pixel by pixel over the kept picture, or over the plain colour where
                // that picture has no pixel. A fill channel of 100 over 50 at weight 128 gives
                // (12800 + 6400) / 256 = 75.
                QImage blended(r.size(), QImage::Format_RGB32);
                for (int y = 0; y < r.height(); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(blended.scanLine(y));
                    for (int x = 0; x < r.width(); ++x) {
                        const QPoint at = r.topLeft() + QPoint(x, y);
                        const bool edge =
                            x == 0 || y == 0 || x == r.width() - 1 || y == r.height() - 1;
                        const std::uint32_t base =
                            under.valid(at) ? (under.pixel(at) & 0xFFFFFFu) : c.background;
                        row[x] = 0xFF000000u |
                                 BlendColour(edge ? c.selectionOutline : c.selectionFill, base, w);
                    }
                }
                painter->drawImage(r.topLeft(), blended);
            }
            // When the outline has its own colour it is drawn solid on top, over the blended edge
            // or over the plain fill, which has no edge of its own.
            if (w > 0 && c.selectionOutline != c.selectionFill) {
                painter->setPen(ToColour(c.selectionOutline));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(r.adjusted(0, 0, -1, -1));
            }
        }

        const QColor pen = ToColour(textColour);
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The arrow is 3 pixels wide and 6 high, centred vertically: in an item 18 high it
            // starts 6 pixels below the top.
            const int left = r.right() - 10;
            const int top = r.top() + (r.height() - 6) / 2;
            const QPoint triangle[3] = {{left, top}, {left + 3, top + 3}, {left, top + 6}};
            painter->setPen(pen);
            painter->setBrush(pen);
            painter->drawPolygon(triangle, 3);
            painter->setBrush(Qt::NoBrush);
        }
        if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
            painter->setPen(pen);
            const int y = r.top() + (r.height() - 7) / 2 + 2;
            // Three copies of the stroke, each one pixel lower, make the tick three pixels thick.
            // It ends 11 pixels from the left, clear of the text inset of 22.
            for (int d = 0; d < 3; ++d) {
                const QPoint tick[3] = {
                    {r.left() + 4, y + d}, {r.left() + 6, y + 2 + d}, {r.left() + 11, y - 3 + d}};
                painter->drawPolyline(tick, 3);
            }
        }
        QFont font = item.font;
        font.setBold(isDefault);
        painter->setFont(font);
        painter->setPen(pen);
        const QRect textRect = r.adjusted(kTextLeftInset, 0, -kTextRightInset, 0);
        QString text = item.text;
        QString shortcut;
        // The part after the tab is drawn right-aligned in the same rectangle as the label.
        if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text.truncate(tab);
        }
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        painter->drawText(textRect, flags | Qt::AlignLeft, text);
        if (!shortcut.isEmpty()) painter->drawText(textRect, flags | Qt::AlignRight, shortcut);
    }
};

void Opened(QMenu* menu) {
    MenuState& s = MenuStateOf();
    // Menus that are gone or hidden are dropped first, so the number left is the nesting level of
    // the one now opening.
    std::erase_if(s.open, [](const QPointer<QMenu>& m) { return m.isNull() || !m->isVisible(); });
    const bool first = s.open.empty();
    const int level = static_cast<int>(s.open.size());
    s.open.emplace_back(menu);
    // A picture from an earlier opening must go even when the menu is now too deep to get a new
    // one, or painting would use the old one.
    s.backgrounds.erase(menu);
    if (level < kMenuLevelsTracked) {
        QImage screenPart;
        const int weight = OpacityWeight(s.colours.backgroundOpacity);
        // The screen is grabbed only when some of it will show through. This runs on the show
        // event, before the menu has painted itself, so the menu isn't in its own background.
        if (weight < 256)
            if (QScreen* screen = menu->screen()) {
                const QRect g = menu->geometry();
                // The menu's geometry is global, while the grab counts from the screen's own
                // corner: x 2000 on a screen that starts at 1920 becomes 80.
                const QRect on = g.translated(-screen->geometry().topLeft());
                screenPart = screen->grabWindow(0, on.x(), on.y(), g.width(), g.height()).toImage();
            }
        s.backgrounds[menu] = MenuBackground(screenPart, menu->size(), s.colours);
    }
    // Called after the menu has joined the list, and only for the outermost one; submenus stay
    // silent.
    if (first && s.openCallback) s.openCallback(true);
}

void Closed(QMenu* menu) {
    MenuState& s = MenuStateOf();
    s.backgrounds.erase(menu);
    // Read before the removal, so the callback fires once, on the change from some open menus to
    // none, and not for a hide when nothing was listed.
    const bool wasOpen = !s.open.empty();
    std::erase_if(s.open, [menu](const QPointer<QMenu>& m) {
        return m.isNull() || m == menu || !m->isVisible();
    });
    if (wasOpen && s.open.empty() && s.openCallback) s.openCallback(false);
}

// Gives every menu the style as it is polished and follows menus opening and closing.
class MenuFilter : public QObject {
public:
    // Returns false on every path: the filter only watches, and each event still reaches its
    // target.
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu == nullptr) return false;
        MenuState& s = MenuStateOf();
        switch (e->type()) {
            case QEvent::Polish:
                // A menu polished again already has the style, so it isn't connected a second
                // time.
                if (s.style && menu->style() != s.style) {
                    menu->setStyle(s.style);
                    // The pointer serves only as a map key here. When destroyed is emitted the
                    // QMenu part no longer exists, so it must not be dereferenced.
                    QObject::connect(menu, &QObject::destroyed,
                                     [menu] { MenuStateOf().backgrounds.erase(menu); });
                    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
                        MenuState& st = MenuStateOf();
                        // This signal comes before the menu enters the open list, so an outermost
                        // menu finds no visible one there. A submenu finds its parent and leaves
                        // the hint alone.
                        const bool outermost =
                            std::none_of(st.open.begin(), st.open.end(),
                                         [](const auto& m) { return m && m->isVisible(); });
                        if (outermost && st.pendingMinimumWidth > 0) {
                            QStyle* style = menu->style();
                            const int check = style->pixelMetric(QStyle::PM_IndicatorWidth);
                            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
                            // A hint of 200 with an indicator of 16 and a frame of 1 gives 200 -
                            // 16 - 2 + 1 = 183.
                            menu->setMinimumWidth(
                                std::max(0, st.pendingMinimumWidth - check - 2 * frame + 1));
                            // Each hint serves one popup.
                            st.pendingMinimumWidth = 0;
                        }
                    });
                }
                break;
            case QEvent::Show:
                Opened(menu);
                break;
            case QEvent::Hide:
                Closed(menu);
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

// The weight must lie in 0..256, or a channel would leave its byte and spill into its neighbour.
// 50 over 200 at weight 222 gives (11100 + 6800) / 256 = 69. The top byte stays 0, so callers
// writing to a picture add the alpha themselves.
std::uint32_t BlendColour(std::uint32_t colour, std::uint32_t under, int weight) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((colour >> shift) & 0xFF);
        const int b = static_cast<int>((under >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((weight * a + (256 - weight) * b) / 256) << shift;
    }
    return out;
}

QImage BoxBlur(const QImage& picture, int radius) {
    if (picture.isNull()) return {};
    const QImage in = picture.convertToFormat(QImage::Format_RGB32);
    const int w = in.width(), h = in.height();
    // Sums over the clipped square, one pass across and one down: exact, since the clipped
    // square is a rectangle.
    std::vector<std::array<int, 3>> across(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            std::array<int, 3> sum{};
            for (int i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i) {
                sum[0] += qRed(row[i]);
                sum[1] += qGreen(row[i]);
                sum[2] += qBlue(row[i]);
            }
            across[static_cast<std::size_t>(y) * w + x] = sum;
        }
    }
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
            // The divisor is the clipped square's own size. With radius 5 an inner pixel averages
            // 121 pixels and a corner one 36, so edges don't darken.
            const int count = (y1 - y0 + 1) * (x1 - x0 + 1);
            std::array<int, 3> sum{};
            for (int j = y0; j <= y1; ++j) {
                const auto& s = across[static_cast<std::size_t>(j) * w + x];
                sum[0] += s[0], sum[1] += s[1], sum[2] += s[2];
            }
            row[x] = qRgb(sum[0] / count, sum[1] / count, sum[2] / count);
        }
    }
    return out;
}

QImage MenuBackground(const QImage& screen, const QSize& size, const MenuColours& colours) {
    QImage out(size, QImage::Format_RGB32);
    // Filled first, so that the early return below already hands back a finished plain picture.
    out.fill(ToColour(colours.background));
    const int weight = OpacityWeight(colours.backgroundOpacity);
    // A grab of another size than the menu can't be matched pixel for pixel, so it gives the plain
    // colour, as an opaque background does.
    if (weight >= 256 || screen.isNull() || screen.size() != size) return out;
    const QImage blurred = BoxBlur(screen, kBlurRadius);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(blurred.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = 0xFF000000u | BlendColour(colours.background, under[x] & 0xFFFFFFu, weight);
    }
    return out;
}

// The first successful call installs the style; later ones only swap the colours. They are stored
// even when there is no application yet and the result is false.
bool SetMenuStyle(const MenuColours& colours) {
    MenuState& s = MenuStateOf();
    s.colours = colours;
    if (s.style) return true;
    if (qApp == nullptr) return false;
    s.style = new MenuStyle;
    // QWidget::setStyle doesn't take ownership, so the application owns the style shared by the
    // menus.
    s.style->setParent(qApp);
    s.filter = new MenuFilter;
    s.filter->setParent(qApp);
    qApp->installEventFilter(s.filter);
    // Menus polished before the filter existed won't send that event again, so one is made up for
    // each. It goes straight to the filter, not to the menu.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            QEvent polish(QEvent::Polish);
            s.filter->eventFilter(menu, &polish);
        }
    return true;
}

bool IsMenuStyleActive() {
    return !MenuStateOf().style.isNull();
}

void RemoveMenuStyle() {
    MenuState& s = MenuStateOf();
    // The filter goes first, so that a menu polished during the removal isn't given the style
    // again.
    if (s.filter) {
        if (qApp) qApp->removeEventFilter(s.filter);
        delete s.filter;
        s.filter = nullptr;
    }
    if (s.style) {
        // Widgets hold a plain pointer to their style, so each must let go of it before it is
        // deleted.
        for (QWidget* w : QApplication::allWidgets())
            if (w->style() == s.style) w->setStyle(nullptr);
        delete s.style.data();
    }
    // The colours and the open callback are kept for a later installation.
    s.open.clear();
    s.backgrounds.clear();
    s.pendingMinimumWidth = 0;
}

void SetMenuOpenCallback(std::function<void(bool open)> callback) {
    MenuStateOf().openCallback = std::move(callback);
}

// A value of 0 or less sets no width, since the hint is applied only when positive.
void SetMenuMinimumWidth(int anchorWidth) {
    MenuStateOf().pendingMinimumWidth = anchorWidth;
}

// Painting asks for this once or more per item; QImage shares its pixels, so the returned copy is
// cheap.
QImage MenuBackgroundOf(const QMenu* menu) {
    const auto& b = MenuStateOf().backgrounds;
    const auto it = b.find(menu);
    return it == b.end() ? QImage() : it->second;
}

// Menus are appended as they open, so the position in the list is the level.
int MenuLevelOf(const QMenu* menu) {
    const auto& open = MenuStateOf().open;
    for (std::size_t i = 0; i < open.size(); ++i)
        if (open[i] == menu) return static_cast<int>(i);
    return -1;
}

}  // namespace rv57
