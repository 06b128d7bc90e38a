#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPixmap>

class SheetCell;

// One category of the score sheet in one half of a line: the die face or the short label in front,
// then a cell per player. Only a selectable row takes taps; it shows the pressed and selected
// backgrounds.
class SheetRow : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int INSET_X = 12;
    static constexpr int CELL_SPACING = 6;
    static constexpr int FACE_SIZE = 46;

    // A face from 1 to 6 draws that die face in front; 0 draws the label.
    SheetRow(const QString& key, int face, const QString& label, int label_size,
             const QList<SheetCell*>& cells, bool selectable, bool selected, QWidget* parent = nullptr);

    const QString& key() const { return _key; }
    bool selectable() const { return _selectable; }
    bool selected() const { return _selected; }
    const QList<SheetCell*>& cells() const { return _cells; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF _leading_area() const;

    QString _key;
    QPixmap _face;
    QString _label;
    int _label_size;
    QList<SheetCell*> _cells;
    bool _selectable;
    bool _selected;
};
