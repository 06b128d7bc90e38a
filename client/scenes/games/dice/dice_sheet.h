#pragma once

#include <QPointer>
#include <QWidget>

#include "scenes/games/dice/dice_board.h"
#include "scenes/games/dice/sheet_cell.h"

class QFrame;
class SheetRow;

// The score sheet, a card: an avatar heading for more than one player, seven lines of an upper and
// a lower category each (the bonus beside the chance), and the sums. The user's column comes first.
// A tap on a selectable row says which category the user chose. Columns, cells and texts follow its
// width; its rows grow no taller than lets the whole sheet fit the room it is given, and never
// shorter than a finger can hit.
class DiceSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ROW_HEIGHT = 80;
    static constexpr int MIN_ROW_HEIGHT = 44;
    // Its width at scale 1: a phone-wide window less the list's insets.
    static constexpr int DESIGN_WIDTH = 672;

    explicit DiceSheet(QWidget* parent = nullptr);

    void show_board(const DiceBoard& board);
    // The height the sheet would best keep within, e.g. what the screen shows of it without
    // scrolling; none for 0.
    void set_room(int height);

    // The rows of the sheet now shown: the categories, the bonus and the two sums.
    QList<SheetRow*> rows() const;
    // The category's row, or null.
    SheetRow* row(const QString& key) const;

  signals:
    void picked(const QString& key);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Builds the card anew for the width and room, when they change the row height or scale.
    void _fit();
    void _rebuild();
    int _row_height_for_room() const;
    QFrame* _card(const DiceBoard& board);
    QWidget* _heading(const DiceBoard& board, const QStringList& players) const;
    SheetRow* _category_row(const DiceBoard& board, const QString& key, const QStringList& players);
    static SheetCell _own_cell(const DiceBoard& board, const QString& key);
    static void _name_for_screen_readers(SheetRow* row, const QString& title);
    SheetRow* _bonus_row(const DiceBoard& board, const QStringList& players) const;
    QWidget* _sums_line(const DiceBoard& board, const QStringList& players) const;
    int _column_width(const DiceBoard& board) const;
    static int _plain_text_size(const DiceBoard& board);

    QPointer<QFrame> _shown;
    DiceBoard _board;
    double _scale = 1;
    int _row_height = ROW_HEIGHT;
    int _room = 0;
    bool _fitting = false;
};
