#pragma once

#include <QPainterPath>
#include <QPushButton>

class QLabel;

// A tappable list row: an optional leading widget, a title with an optional subtitle, and an
// optional trailing widget that keeps its own taps. Never lower than ROW_MIN_HEIGHT, and taller when
// its content needs it.
class Row : public QPushButton {
    Q_OBJECT
  public:
    Row(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing,
        QWidget* parent = nullptr);

    // For callers that restyle the texts later; subtitle_label is none without a subtitle.
    QLabel* title_label() const { return _title_label; }
    QLabel* subtitle_label() const { return _subtitle_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Rounds the corners at the given ends (top, bottom or both) with the given radius, so that a
    // row at the end of a rounded card stays inside the card's shape.
    void set_rounded_ends(Qt::Edges ends, double radius);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* _text_column(const QString& title, const QString& subtitle);
    QPainterPath _shape() const;

    QLabel* _title_label = nullptr;
    QLabel* _subtitle_label = nullptr;
    Qt::Edges _rounded_ends;
    double _radius = 0;
};
