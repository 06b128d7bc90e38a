#include "ui/theme_builder.h"

#include <QGuiApplication>
#include <QHash>

#include "ui/palette.h"

// The colour emoji font before the generic family, so that emoji in any text are drawn in colour
// rather than by the generic family's outlines, and after the text fonts, which have no emoji.
const QStringList ThemeBuilder::FONT_NAMES = {"Segoe UI", "Roboto",           "Helvetica Neue",
                                              "Arial",    "Noto Color Emoji", "sans-serif"};

namespace {

// The icon button is a circle around an icon of at most ICON_MAX units. Qt drops a corner radius
// larger than half the box instead of clamping it, so the circle takes its radius from its least size.
constexpr int ICON_MAX = 44;
constexpr int ICON_MARGIN = 14;
constexpr int FULLY_ROUND = ICON_MAX / 2 + ICON_MARGIN;
constexpr double HOVER_LIGHTEN = 0.08;
constexpr double PRESSED_DARKEN = 0.06;
constexpr double HOVER_OPACITY = 0.6;
constexpr double DISABLED_OPACITY = 0.45;
constexpr double GRABBER_OPACITY = 0.35;
// On a fill of the ring's own colour a plain ring would not show: a double line leaves a clear gap.
constexpr int FOCUS_GAP_WIDTH = 3 * ThemeBuilder::FOCUS_RING;

double text_scale = 1.0;

// Each of red, green and blue moved this share of the way towards full intensity.
QColor lightened(const QColor& colour, double share) {
    const auto towards_full = [share](int channel) { return qRound(channel + (255 - channel) * share); };
    return QColor(towards_full(colour.red()), towards_full(colour.green()), towards_full(colour.blue()),
                  colour.alpha());
}

QColor darkened(const QColor& colour, double share) {
    const auto scaled = [share](int channel) { return qRound(channel * (1.0 - share)); };
    return QColor(scaled(colour.red()), scaled(colour.green()), scaled(colour.blue()), colour.alpha());
}

QColor faded(QColor colour, double opacity) {
    colour.setAlpha(qRound(colour.alpha() * opacity));
    return colour;
}

QString css(const QColor& colour) {
    if (colour.alpha() == 0) {
        return "transparent";
    }
    if (colour.alpha() == 255) {
        return colour.name();
    }
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString px(int units) {
    return QString::number(units) + "px";
}

QString font_size(int units) {
    return "font-size: " + px(ThemeBuilder::text_size(units));
}

// One rule: the selectors, then the declarations, one a line.
QString rule(const QStringList& selectors, const QStringList& declarations) {
    return selectors.join(",\n") + " {\n    " + declarations.join(";\n    ") + ";\n}\n";
}

// The selectors of one state of a button style; toggle buttons show "pressed" while checked.
QStringList state(const QString& selector, const QStringList& pseudo_states) {
    QStringList selectors;
    for (const QString& pseudo : pseudo_states) {
        selectors.append(selector + pseudo);
    }
    return selectors;
}

const QStringList PRESSED = {":pressed", ":checked"};
const QStringList HOVER_PRESSED = {":hover:pressed", ":hover:checked"};

}  // namespace

double ThemeBuilder::desktop_text_scale() {
    // A font given in pixels has no point size and counts as the base.
    const double points = QGuiApplication::font().pointSizeF();
    return points > 0 ? qMax(1.0, points / BASE_POINT_SIZE) : 1.0;
}

void ThemeBuilder::set_text_scale(double scale) {
    text_scale = scale;
}

int ThemeBuilder::text_size(int units) {
    return qRound(units * text_scale);
}

QString ThemeBuilder::build(double scale) {
    set_text_scale(scale);
    return _base() + _labels() + _buttons() + _button_exceptions() + _panels() + _text_field() +
           _lines_and_scrolling();
}

// Painted rows ask for their fonts at every layout and paint, so each is made once per text scale.
QFont ThemeBuilder::font(int pixel_size, bool bold) {
    static double made_for = 0;
    static QHash<int, QFont> made;
    if (made_for != text_scale) {
        made.clear();
        made_for = text_scale;
    }
    const int key = 2 * pixel_size + (bold ? 1 : 0);
    const auto found = made.constFind(key);
    if (found != made.constEnd()) {
        return *found;
    }
    QFont font = QGuiApplication::font();
    font.setFamilies(FONT_NAMES);
    font.setPixelSize(text_size(pixel_size));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    made.insert(key, font);
    return font;
}

QString ThemeBuilder::_base() {
    QStringList families;
    for (const QString& name : FONT_NAMES) {
        families.append('"' + name + '"');
    }
    return rule({"*"}, {"font-family: " + families.join(", "), font_size(SIZE_BODY)});
}

QString ThemeBuilder::_labels() {
    struct LabelLook {
        QString selector;
        QColor colour;
        int size;
        bool bold;
    };
    const LabelLook looks[] = {
        {"QLabel", Palette::INK, SIZE_BODY, false},
        {"QLabel[variant=\"TitleLabel\"]", Palette::INK, SIZE_TITLE, true},
        {"QLabel[variant=\"HeadingLabel\"]", Palette::INK, SIZE_BODY, true},
        {"QLabel[variant=\"MutedLabel\"]", Palette::MUTED, SIZE_SMALL, false},
        {"QLabel[variant=\"SectionLabel\"]", Palette::MUTED, SIZE_TINY, true},
        {"QLabel[variant=\"ErrorLabel\"]", Palette::DANGER, SIZE_SMALL, false},
        {"QLabel[variant=\"OnDarkLabel\"]", Palette::CREAM, SIZE_SMALL, false},
    };
    QString sheet;
    for (const LabelLook& look : looks) {
        sheet += rule({look.selector},
                      {"background-color: transparent", "color: " + css(look.colour), font_size(look.size),
                       QString("font-weight: ") + (look.bold ? "bold" : "normal")});
    }
    return sheet;
}

QString ThemeBuilder::_buttons() {
    const QColor transparent(0, 0, 0, 0);
    const ButtonLook looks[] = {
        {"QPushButton", Palette::PRIMARY, Palette::PRIMARY_DARK, QColor(Qt::white), RADIUS, 32,
         BUTTON_PADDING_Y},
        {"QPushButton[variant=\"SecondaryButton\"]", Palette::PRIMARY_SOFT,
         darkened(Palette::PRIMARY_SOFT, PRESSED_DARKEN), Palette::PRIMARY, RADIUS, 32, BUTTON_PADDING_Y},
        {"QPushButton[variant=\"DangerButton\"]", Palette::DANGER_SOFT,
         darkened(Palette::DANGER_SOFT, PRESSED_DARKEN), Palette::DANGER, RADIUS, 32, BUTTON_PADDING_Y},
        {"QPushButton[variant=\"FlatButton\"]", transparent, Palette::PRIMARY_SOFT, Palette::PRIMARY, RADIUS,
         20, 14},
        {"QPushButton[variant=\"IconButton\"]", transparent, Palette::SURFACE_PRESSED, Palette::INK,
         FULLY_ROUND, ICON_MARGIN, ICON_MARGIN},
        {"QPushButton[variant=\"NavButton\"]", transparent, Palette::PRIMARY_SOFT, Palette::MUTED, RADIUS, 8,
         10},
        {"QPushButton[variant=\"RowButton\"]", Palette::SURFACE, Palette::PRIMARY_SOFT, Palette::INK, 0, 24,
         18},
    };
    // Qt's own dotted focus frame gives way to the ring of each style.
    QString sheet = rule({"QPushButton"}, {"font-weight: bold", "border: none", "outline: none"});
    for (const ButtonLook& look : looks) {
        sheet += _button(look);
    }
    // After the focus rings, which set a padding of their own.
    return sheet + rule({"QPushButton[compact=\"true\"]", "QPushButton[compact=\"true\"]:focus"},
                        {"padding-top: 0", "padding-bottom: 0"});
}

// Resting, hovered, pressed, hovered while pressed, disabled and focused.
QString ThemeBuilder::_button(const ButtonLook& look) {
    const QColor hovered =
        look.rest.alpha() == 0 ? faded(look.pressed, HOVER_OPACITY) : lightened(look.rest, HOVER_LIGHTEN);
    const QString foreground = "color: " + css(look.foreground);
    return rule({look.selector},
                {"background-color: " + css(look.rest), foreground, "border-radius: " + px(look.radius),
                 "padding: " + px(look.margin_y) + " " + px(look.margin_x)}) +
           rule({look.selector + ":hover"}, {"background-color: " + css(hovered), foreground}) +
           rule(state(look.selector, PRESSED), {"background-color: " + css(look.pressed), foreground}) +
           rule(state(look.selector, HOVER_PRESSED), {"background-color: " + css(look.pressed), foreground}) +
           rule({look.selector + ":disabled"},
                {"background-color: " + css(faded(look.rest, DISABLED_OPACITY)),
                 "color: " + css(faded(look.foreground, DISABLED_OPACITY))}) +
           _focus_ring(look);
}

// The ring takes its width from the inner margin, so that a control keeps its size and its content
// stays in place when it gains the focus.
QString ThemeBuilder::_focus_ring(const ButtonLook& look) {
    const bool on_own_colour = look.rest == Palette::PRIMARY;
    const int width = on_own_colour ? FOCUS_GAP_WIDTH : FOCUS_RING;
    QStringList declarations = {
        "border: " + px(width) + (on_own_colour ? " double " : " solid ") + css(Palette::PRIMARY),
        "padding: " + px(look.margin_y - width) + " " + px(look.margin_x - width)};
    if (on_own_colour) {
        declarations.append("background-clip: padding");
    }
    return rule({look.selector + ":focus"}, declarations);
}

QString ThemeBuilder::_button_exceptions() {
    const QString nav = "QPushButton[variant=\"NavButton\"]";
    const QString row = "QPushButton[variant=\"RowButton\"]";
    const QString icon = "QPushButton[variant=\"IconButton\"]";
    const QString selected = "background-color: " + css(Palette::PRIMARY_SOFT);
    return rule({nav}, {font_size(SIZE_TINY)}) +
           rule({nav + ":hover"},
                {"background-color: " + css(faded(Palette::SURFACE_HOVER, HOVER_OPACITY))}) +
           rule(state(nav, PRESSED) + state(nav, HOVER_PRESSED),
                {selected, "color: " + css(Palette::PRIMARY)}) +
           rule({icon}, {"min-width: " + px(ICON_MAX), "min-height: " + px(ICON_MAX)}) +
           rule({row}, {"font-weight: normal"}) +
           rule({row + ":hover"}, {"background-color: " + css(Palette::SURFACE_HOVER)}) +
           rule(state(row, PRESSED) + state(row, HOVER_PRESSED), {selected});
}

QString ThemeBuilder::_panels() {
    const auto panel = [](const QString& name, const QColor& fill, int radius, const QString& border,
                          int margin_x, int margin_y) {
        QStringList declarations = {"background-color: " + css(fill), "border-radius: " + px(radius),
                                    "padding: " + px(margin_y) + " " + px(margin_x)};
        if (!border.isEmpty()) {
            declarations.append(border + ": 2px solid " + css(Palette::LINE));
        }
        return rule({"QWidget[variant=\"" + name + "\"]"}, declarations);
    };
    return panel("Card", Palette::SURFACE, RADIUS, {}, 0, 0) +
           panel("Page", Palette::BACKGROUND, 0, {}, 0, 0) +
           panel("HeaderBar", Palette::SURFACE, 0, "border-bottom", 16, 12) +
           panel("NavBar", Palette::SURFACE, 0, "border-top", 12, 10);
}

QString ThemeBuilder::_text_field() {
    return rule({"QLineEdit"},
                {"background-color: " + css(Palette::SURFACE), "border: 2px solid " + css(Palette::LINE),
                 "border-radius: " + px(RADIUS), "padding: 20px 26px", font_size(SIZE_BODY),
                 "font-weight: normal", "selection-background-color: " + css(Palette::PRIMARY_SOFT),
                 "selection-color: " + css(Palette::INK)}) +
           rule({"QLineEdit:focus"}, {"border: 3px solid " + css(Palette::PRIMARY)}) +
           rule({"QLineEdit:read-only"},
                {"background-color: " + css(Palette::SURFACE_HOVER), "border: none"});
}

QString ThemeBuilder::_lines_and_scrolling() {
    return rule({"QFrame[frameShape=\"HLine\"]"}, {"background-color: " + css(Palette::LINE), "border: none",
                                                   "min-height: 2px", "max-height: 2px"}) +
           rule({"QScrollArea", "QScrollArea > QWidget"}, {"background-color: transparent", "border: none"}) +
           // Qt ignores padding on the handle; on the bar it insets the handle.
           rule({"QScrollBar:vertical"}, {"background-color: transparent", "border: none", "width: 16px",
                                          "margin: 0px", "padding: 0px 4px"}) +
           rule({"QScrollBar::handle:vertical"},
                {"background-color: " + css(faded(Palette::MUTED, GRABBER_OPACITY)), "border-radius: 4px",
                 "min-height: 48px"}) +
           rule({"QScrollBar::add-line:vertical", "QScrollBar::sub-line:vertical"},
                {"height: 0px", "border: none"}) +
           rule({"QScrollBar::add-page:vertical", "QScrollBar::sub-page:vertical"},
                {"background-color: transparent"});
}
