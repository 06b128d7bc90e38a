#pragma once

#include <QFrame>

// A "Card" panel of stacked parts with a separator line between each two neighbours that are
// shown. The lines are drawn in the gaps between the parts rather than made of widgets of their own.
class Card : public QFrame {
    Q_OBJECT
  public:
    explicit Card(const QList<QWidget*>& parts, QWidget* parent = nullptr);

    // Where the separators lie now, in the card's coordinates.
    QList<QRect> separators() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
