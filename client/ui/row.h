#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <memory>
#include <optional>

class PaintableWidget;
class QWidgetItem;

// A tappable list row: an optional leading part, a title with an optional subtitle, and an optional
// trailing part. The row draws its background, its texts and a leading or trailing avatar or badge
// itself, so a long list costs one widget a row; only a trailing part that takes taps of its own
// stays a child widget. Never lower than ROW_MIN_HEIGHT, and taller when its content needs it. No
// QPushButton, whose making matches the style sheet's many push-button rules once a row.
class Row : public QAbstractButton {
    Q_OBJECT
  public:
    Row(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing,
        QWidget* parent = nullptr);
    ~Row() override;

    const QString& title() const { return _title; }
    const QString& subtitle() const { return _subtitle; }
    void set_title(const QString& title);
    // The title's last characters that stay when the title is cut, e.g. the user's own mark.
    void keep_title_end(qsizetype length);
    // The title and subtitle as drawn at the row's width now, cut where they do not fit.
    QString shown_title() const;
    QString shown_subtitle() const;
    void set_subtitle(const QString& subtitle);
    // The subtitle in another colour than the muted one, e.g. INK for a chat with unread messages.
    void set_subtitle_color(const QColor& colour);
    QColor subtitle_color() const;
    // Marks the row in PRIMARY_SOFT, as a pressed row looks, e.g. the user's own entry of a list.
    void set_highlighted(bool highlighted);
    bool is_highlighted() const { return _highlighted; }
    // For a row that does nothing when tapped: screen readers meet it as a group of its texts and
    // controls, not as a button, and Tab passes it by.
    void set_passive();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Rounds the corners at the given ends (top, bottom or both) with the given radius, so that a
    // row at the end of a rounded card stays inside the card's shape.
    void set_rounded_ends(Qt::Edges ends, double radius);

  protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // A leading or trailing part: drawn by the row, or a child widget that the row places.
    struct Part {
        PaintableWidget* drawn = nullptr;
        std::unique_ptr<QWidgetItem> child;
        // A hidden drawn part keeps its place only when its size policy asks for it, as in a layout.
        bool exists() const;
    };

    // What the texts need, measured once per text and font: shaping them is most of what a size hint
    // costs, and layouts ask for it often.
    struct TextMeasures {
        QFont title_font;
        qreal title_width = 0;
        qreal subtitle_width = 0;
        int title_line = 0;
        int subtitle_line = 0;
        int height = 0;
    };

    Part _adopt(QWidget* widget, bool leading);
    const TextMeasures& _text_measures() const;
    QSize _part_size(const Part& part) const;
    QRect _content() const;
    QRect _part_area(const Part& part, bool leading) const;
    QRect _text_area() const;
    void _place_children();
    // Measures, name and size follow the new title or subtitle.
    void _texts_changed();
    void _update_accessible_text();
    QStringList _trailing_badges() const;
    QColor _background() const;
    void _paint_background(QPainter& painter) const;
    void _paint_texts(QPainter& painter) const;
    void _paint_focus_ring(QPainter& painter) const;
    QPainterPath _shape() const;

    QString _title;
    qsizetype _kept_title_end = 0;
    QString _subtitle;
    std::optional<QColor> _subtitle_colour;
    mutable std::optional<TextMeasures> _measures;
    Part _leading;
    Part _trailing;
    bool _highlighted = false;
    Qt::Edges _rounded_ends;
    double _radius = 0;
};
