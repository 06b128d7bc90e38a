#pragma once

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QWidget>

class BoardColumn;
class QVariantAnimation;

// The 7 × 6 grid as the game's view gives it: discs in their players' colours, the last disc marked,
// a winning four ringed, and a disc that falls while its drop is under way. Each column is a control
// of its own; the board holds which one is chosen for the keyboard.
class ConnectFourBoard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int COLUMNS = 7;
    static constexpr int ROWS = 6;
    static constexpr int CELL = 90;
    static constexpr int PADDING = 10;
    static constexpr int DROP_MS = 320;

    explicit ConnectFourBoard(QWidget* parent = nullptr);

    // `view` is the game's view of a match record; a view without a board shows an empty one.
    void set_view(const QJsonObject& view, const QHash<QString, QColor>& colours);
    // Whether taps on the columns drop discs; a full column never does.
    void set_playable(bool playable);
    int free_cells(int column) const;
    // The player whose disc is in the cell, row 0 at the bottom; empty for a free cell.
    QString owner(int column, int row) const;

    // A disc of that colour falls into the column's lowest free cell, and stays there until the next
    // view shows where it lies, or until stop_drop.
    void start_drop(int column, const QColor& colour);
    void stop_drop();
    bool dropping() const { return _falling_column >= 0; }

    int selected_column() const { return _selected; }
    // Moves the keyboard's choice, and the focus with it when the focus is on a column.
    void select_column(int column);
    BoardColumn* column_control(int column) const { return _columns.value(column); }

  signals:
    void column_chosen(int column);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF _cell_rect(int column, int row) const;
    void _paint_disc(QPainter& painter, const QRectF& cell, const QColor& colour) const;
    void _paint_falling_disc(QPainter& painter) const;
    void _update_columns();

    QList<QList<QString>> _rows;  // from the bottom, seven owners each
    QHash<QString, QColor> _colours;
    QPoint _last_drop{-1, -1};
    QList<QPoint> _winning_line;
    QList<BoardColumn*> _columns;
    bool _playable = false;
    int _selected = COLUMNS / 2;
    QVariantAnimation* _fall = nullptr;
    int _falling_column = -1;
    QColor _falling_colour;
};
