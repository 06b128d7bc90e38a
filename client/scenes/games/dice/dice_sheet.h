#pragma once

#include <QPointer>
#include <QWidget>

#include "scenes/games/dice/dice_board.h"
#include "scenes/games/dice/sheet_cell.h"

class QFrame;
class SheetRow;

// The score sheet, a card: an avatar heading for more than one player, seven lines of an upper and
// a lower category each (the bonus beside the chance), and the sums. The user's column comes first.
// A tap on a selectable row says which category the user chose.
class DiceSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ROW_HEIGHT = 80;

    explicit DiceSheet(QWidget* parent = nullptr);

    void show_board(const DiceBoard& board);

    // The rows of the sheet now shown: the categories, the bonus and the two sums.
    QList<SheetRow*> rows() const;
    // The category's row, or null.
    SheetRow* row(const QString& key) const;

  signals:
    void picked(const QString& key);

  private:
    QFrame* _card(const DiceBoard& board);
    QWidget* _heading(const DiceBoard& board, const QStringList& players) const;
    SheetRow* _category_row(const DiceBoard& board, const QString& key, const QStringList& players);
    static SheetCell _own_cell(const DiceBoard& board, const QString& key);
    static void _name_for_screen_readers(SheetRow* row, const QString& title);
    SheetRow* _bonus_row(const DiceBoard& board, const QStringList& players) const;
    QWidget* _sums_line(const DiceBoard& board, const QStringList& players) const;
    static int _column_width(const DiceBoard& board);
    static int _plain_text_size(const DiceBoard& board);

    QPointer<QFrame> _shown;
};
