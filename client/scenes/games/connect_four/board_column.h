#pragma once

#include <QAbstractButton>

// One column of the board as a control of its own, so that a tap, Tab and screen readers meet each
// column by name ("Spalte 3, noch 4 frei"). The board paints the discs; the column only shows the
// keyboard focus.
class BoardColumn : public QAbstractButton {
    Q_OBJECT
  public:
    BoardColumn(int column, QWidget* parent);

    int column() const { return _column; }
    // Names the column by its number from 1 and its free cells.
    void set_free_cells(int free);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _column;
};
