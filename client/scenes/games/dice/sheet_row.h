#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPixmap>

#include "scenes/games/dice/sheet_cell.h"

// One half-line of the score sheet: a category with its die face or short label in front, or the
// bonus or a sum with its title, then a cell per player, right-aligned. Only a selectable row takes
// taps; it shows the pressed and selected backgrounds. Its insets, face, cells and texts take the
// sheet's scale; the sizes below are those at scale 1.
class SheetRow : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int INSET_X = 12;
    static constexpr int CELL_SPACING = 6;
    static constexpr int FACE_SIZE = 46;

    struct Leading {
        int face = 0;  // 1 to 6: that die face, and no text
        QString text;
        int text_size = 24;
        bool bold = false;
        QString hint;  // a smaller, muted line below the text
        int hint_size = 20;
    };

    // A line of totals (the bonus, a sum) takes neither taps nor the focus, and screen readers read
    // it as text rather than as a button that does nothing; a category's row is closed to taps,
    // selectable, or selectable and selected.
    enum class Mode { Totals, Closed, Selectable, Selected };

    // column_width and height as laid out, at the scale.
    SheetRow(const QString& key, const Leading& leading, const QList<SheetCell>& cells, int column_width,
             int height, Mode mode, double scale, QWidget* parent = nullptr);

    const QString& key() const { return _key; }
    bool selectable() const { return _mode == Mode::Selectable || _mode == Mode::Selected; }
    bool selected() const { return _mode == Mode::Selected; }
    const QList<SheetCell>& cells() const { return _cells; }
    int column_width() const { return _column_width; }
    double scale() const { return _scale; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF _cell_box(int index) const;
    double _scaled(double size) const { return size * _scale; }
    void _paint_leading(QPainter& painter, const QRectF& area) const;

    QString _key;
    Leading _leading;
    QPixmap _face;
    QList<SheetCell> _cells;
    int _column_width;
    Mode _mode;
    double _scale;
};
