#pragma once

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/popup_item.h"

class QLabel;
class QWidget;
class Row;

// The widgets every page is built from, and the texts of times and names. Each builder makes new
// widgets, styled by name and coloured from Palette at the moment of the call; the caller places
// and owns them.
class UI {
  public:
    using Callback = std::function<void()>;

    // Local calendar time as local_datetime gives it; weekday 0 is Sunday.
    struct LocalDateTime {
        int year = 1970;
        int month = 1;
        int day = 1;
        int weekday = 4;
        int hour = 0;
        int minute = 0;
    };

    static constexpr int ICON_SIZE = 44;
    static constexpr int ROW_MIN_HEIGHT = 112;
    static constexpr int ICON_BUTTON_SIZE = 72;
    static constexpr int SCREEN_MARGIN = 16;
    // A scroll list's side inset, which content outside the list lines up with.
    static constexpr int LIST_INSET_X = 24;
    // Pointer travel before a press on a list becomes a scroll.
    static constexpr int DRAG_THRESHOLD = 12;

    // What each icon means, said by screen readers for the controls and badges that show only it.
    static const QHash<QString, QString> ICON_NAMES;

    static const QStringList WEEKDAYS;
    // Index 0 is January.
    static const QStringList MONTHS;

    static QString icon_path(const QString& icon_name);
    static QIcon icon(const QString& icon_name);
    static QLabel* section(const QString& text);
    static QFrame* card(const QList<QWidget*>& rows);
    // A card of `count` rows that make_row builds: in a scroll_list, those on the first screen at
    // once and the rest in later frames, so that a long list costs only what shows.
    static QFrame* card(qsizetype count, std::function<QWidget*(qsizetype)> make_row);
    static Row* row(const QString& title, const QString& subtitle = {}, QWidget* leading = nullptr,
                    QWidget* trailing = nullptr);
    static QLabel* count_badge(int count);
    // A control's name with the count of its badge: "Start, 3 neu".
    static QString with_count(const QString& name, int count);
    // bg and fg default to the current PRIMARY_SOFT and PRIMARY.
    static QWidget* icon_badge(const QString& icon_name, int size = 80, std::optional<QColor> bg = {},
                               std::optional<QColor> fg = {});
    static QWidget* game_badge(const QString& game_id, int size = 80);
    static QAbstractButton* icon_button(const QString& icon_name, Callback callback,
                                        const QString& variation = "IconButton");
    // Buttons side by side for a row's trailing end.
    static QWidget* trailing_buttons(const QList<QAbstractButton*>& buttons);
    // Without a variation the plain "Button".
    static QPushButton* text_button(const QString& text, Callback callback, const QString& variation = {});
    // One of several choices side by side in a card, the chosen one pressed. on_choose gets the
    // index on being checked, so that a screen reader's Toggle chooses as a tap does.
    static QFrame* choice_strip(const QStringList& texts, int chosen, std::function<void(int)> on_choose);
    static QWidget* empty_state(const QString& text, const QString& button_text = {}, Callback callback = {});
    // The empty state of a failed load, with "Erneut versuchen" when retry is given; screen readers
    // say the error as soon as it shows.
    static QWidget* error_state(const QString& error, Callback retry = {});
    // Adds a vertical scroll area to parent's layout and answers the list inside it, for the caller to
    // fill. What is added shows a screenful at once and the rest in the next frames (ListColumn).
    static QWidget* scroll_list(QWidget* parent);
    static QFrame* page_header(const QString& title, Callback on_back, QWidget* trailing = nullptr);
    // Puts next into the list in place of content, which is hidden at once and destroyed a little
    // each frame.
    static void replace_content(QWidget* list, QPointer<QWidget>& content, QWidget* next);
    // Takes every child out of the widget at once; they are destroyed at the end of the frame.
    static void clear(QWidget* widget);
    // Opens a menu above everything, under the anchor; it closes by itself when the anchor goes.
    static void popup_menu(QWidget* anchor, const QList<PopupItem>& items);
    // Gives a widget a named style, also after it has been shown.
    static void set_variant(QWidget* widget, const QString& style);

    // Times are seconds since 1970 UTC, shown in the device's local time.
    static QString time_ago(double unix_utc);
    static QString time_ago(double unix_utc, double now);
    static QString clock(double unix_utc);
    // How long is left of a time limit: "Noch 2 Tage", "Noch 5 Stunden", "Noch 1 Minute", and
    // "Zeit abgelaufen" once none is.
    static QString time_left(double seconds);
    static QString day_label(double unix_utc);
    static QString day_label(double unix_utc, double now);
    // With the device's offset from UTC at the moment of the call, for every time.
    static LocalDateTime local_datetime(double unix_utc);
    // "A, B und C".
    static QString join_names(const QStringList& names);

    UI() = delete;

  private:
    static bool _same_day(const LocalDateTime& a, const LocalDateTime& b);
    static double _now();
};
