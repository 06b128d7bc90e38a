#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// The app-wide style sheet: fonts, text sizes and the named styles that widgets pick with their
// "variant" property. Built from the current Palette ahead of time by build_theme.
class ThemeBuilder {
  public:
    static const QStringList FONT_NAMES;
    static constexpr int SIZE_BODY = 30;
    static constexpr int SIZE_SMALL = 24;
    static constexpr int SIZE_TINY = 21;
    static constexpr int SIZE_TITLE = 36;
    static constexpr int RADIUS = 22;
    // Above and below a text button's label. A button with the "compact" property drops it and
    // takes the height it is given, its label centred.
    static constexpr int BUTTON_PADDING_Y = 22;

    // The ring round the control that has the keyboard focus.
    static constexpr int FOCUS_RING = 3;

    // The desktop's font size at which the sheets' text sizes stand as given.
    static constexpr double BASE_POINT_SIZE = 10.0;

    // A sheet from the current Palette values; apply the wanted palette first. A text_scale above 1
    // enlarges every text size of the sheet alone, as large-text settings do.
    static QString build(double text_scale = 1.0);
    // How much larger than the base the desktop's font is, never below 1: the text scale to build with.
    static double desktop_text_scale();
    // The text scale of the sheet in use, which texts outside the sheet follow too.
    static void set_text_scale(double scale);
    // A text size of the sheet, in pixels, at the text scale in use.
    static int text_size(int units);
    // The font that the sheet gives a text of that size, for widgets that draw their texts themselves;
    // enlarged as the sheet in use.
    static QFont font(int pixel_size, bool bold = false);

    ThemeBuilder() = delete;

  private:
    struct ButtonLook {
        QString selector;
        QColor rest;
        QColor pressed;
        QColor foreground;
        int radius;
        int margin_x;
        int margin_y;
    };

    static QString _base();
    static QString _labels();
    static QString _buttons();
    static QString _button(const ButtonLook& look);
    static QString _focus_ring(const ButtonLook& look);
    static QString _button_exceptions();
    static QString _panels();
    static QString _text_field();
    static QString _lines_and_scrolling();
};
