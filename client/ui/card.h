#pragma once

#include <QFrame>
#include <functional>

// A "Card" panel of stacked parts with a separator line between each two neighbours that are
// shown. The lines are drawn in the gaps between the parts rather than made of widgets of their own.
// Nothing of a part shows past the card's rounded corners.
class Card : public QFrame {
    Q_OBJECT
  public:
    using PartMaker = std::function<QWidget*(qsizetype index)>;

    explicit Card(const QList<QWidget*>& parts, QWidget* parent = nullptr);
    // A card of `count` parts that `make` builds when they are asked for: by the list that holds the
    // card, a screenful first and the rest in later frames, or else all of them when it is shown.
    Card(qsizetype count, PartMaker make, QWidget* parent = nullptr);

    // Where the separators lie now, in the card's coordinates.
    QList<QRect> separators() const;

    bool has_unbuilt() const { return _built < _count; }
    // From now on, parts are built only by build_next().
    void build_on_demand() { _on_demand = true; }
    // Builds the next part, adds it and answers it.
    QWidget* build_next();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _add(QWidget* part);
    // Cuts a part that is not a row to the card's rounded ends it lies on.
    static void _clip(QWidget* part, Qt::Edges ends);

    qsizetype _count = 0;
    qsizetype _built = 0;
    PartMaker _make;
    bool _on_demand = false;
};
