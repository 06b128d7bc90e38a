/*
 * Paints a board of discs from a JSON view and turns clicks on the column buttons laid over it
 * into column_chosen. set_view() replaces the owners, the last drop and the winning line; the free
 * cells it leaves and set_playable() together decide which columns are enabled. start_drop() lets
 * a disc fall over the unchanged board, where it stays until set_view() or stop_drop() removes it.
 */
#include "scenes/games/connect_four/connect_four_board.h"

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QVariantAnimation>

#include "scenes/games/connect_four/board_column.h"
#include "ui/palette.h"

namespace {

constexpr int FRAME_RADIUS = 24;
constexpr int FRAME_LINE = 2;
constexpr double DISC_INSET = 8;
constexpr double LAST_MARK_RADIUS = 9;
constexpr double WIN_RING_WIDTH = 6;

QPoint cell_of(const QJsonValue& value) {
    // A missing cell becomes (-1, -1), which paintEvent() takes as no last drop.
    const QJsonObject cell = value.toObject();
    return {cell.value("column").toInt(-1), cell.value("row").toInt(-1)};
}

}  // namespace

ConnectFourBoard::ConnectFourBoard(QWidget* parent) : QWidget(parent) {
    setFixedSize(COLUMNS * CELL + 2 * PADDING, ROWS * CELL + 2 * PADDING);
    for (int column = 0; column < COLUMNS; ++column) {
        auto* control = new BoardColumn(column, this);
        // The button spans the board's whole height, so a tap in the padding above or below the
        // cells counts too.
        control->setGeometry(PADDING + column * CELL, 0, CELL, height());
        connect(control, &QAbstractButton::clicked, this, [this, column] {
            _selected = column;
            emit column_chosen(column);
        });
        _columns.append(control);
    }
    _fall = new QVariantAnimation(this);
    _fall->setStartValue(0.0);
    _fall->setEndValue(1.0);
    _fall->setDuration(DROP_MS);
    _fall->setEasingCurve(QEasingCurve::InQuad);
    connect(_fall, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Comes last, because it needs both the buttons and the animation. The empty view fills _rows
    // with cells that have no owner.
    set_view({}, {});
}

void ConnectFourBoard::set_view(const QJsonObject& view, const QHash<QString, QColor>& colours) {
    // The falling disc's landing row follows from the free cells. Left in place, it would land one
    // row higher once its own disc is in the new view.
    stop_drop();
    _colours = colours;
    _rows.clear();
    const QJsonArray rows = view.value("board").toArray();
    for (int row = 0; row < ROWS; ++row) {
        const QJsonArray cells = rows.at(row).toArray();
        QList<QString> owners;
        for (int column = 0; column < COLUMNS; ++column) {
            // Missing rows and cells read as empty strings, so _rows gets its full size whatever
            // the view holds.
            owners.append(cells.at(column).toString());
        }
        _rows.append(owners);
    }
    _last_drop = cell_of(view.value("lastDrop"));
    _winning_line.clear();
    for (const QJsonValue& cell : view.value("winningLine").toArray()) {
        _winning_line.append(cell_of(cell));
    }
    _update_columns();
    update();
}

void ConnectFourBoard::set_playable(bool playable) {
    _playable = playable;
    _update_columns();
}

int ConnectFourBoard::free_cells(int column) const {
    int free = 0;
    for (int row = 0; row < ROWS; ++row) {
        free += owner(column, row).isEmpty() ? 1 : 0;
    }
    return free;
}

QString ConnectFourBoard::owner(int column, int row) const {
    return _rows.value(row).value(column);
}

void ConnectFourBoard::start_drop(int column, const QColor& colour) {
    _falling_column = column;
    _falling_colour = colour;
    // Starting a running animation does nothing, so it is stopped first to let a second drop begin
    // at the top.
    _fall->stop();
    _fall->start();
}

void ConnectFourBoard::stop_drop() {
    _fall->stop();
    _falling_column = -1;
    update();
}

void ConnectFourBoard::select_column(int column) {
    _selected = qBound(0, column, COLUMNS - 1);
    // The focus moves only if it is already within the board, so that a selection does not take it
    // from a control elsewhere.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) {
        _columns[_selected]->setFocus(Qt::OtherFocusReason);
    }
}

// Disabled columns still name themselves; they leave the Tab chain, where they would only stop by.
void ConnectFourBoard::_update_columns() {
    for (BoardColumn* control : _columns) {
        const int free = free_cells(control->column());
        control->set_free_cells(free);
        control->setEnabled(_playable && free > 0);
    }
}

QRectF ConnectFourBoard::_cell_rect(int column, int row) const {
    // Row 0 is the bottom row. Row ROWS is also valid here: it lies one cell above the top row,
    // where a falling disc starts.
    return {double(PADDING + column * CELL), double(PADDING + (ROWS - 1 - row) * CELL), double(CELL),
            double(CELL)};
}

void ConnectFourBoard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::LINE, FRAME_LINE));
    painter.setBrush(Palette::SURFACE);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), FRAME_RADIUS, FRAME_RADIUS);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const QString player = owner(column, row);
            // A player without an entry in _colours still gets a visible disc, in the muted
            // colour.
            const QColor colour =
                player.isEmpty() ? Palette::BACKGROUND : _colours.value(player, Palette::MUTED);
            _paint_disc(painter, _cell_rect(column, row), colour);
        }
    }
    for (const QPoint& cell : _winning_line) {
        const QRectF disc =
            _cell_rect(cell.x(), cell.y()).adjusted(DISC_INSET, DISC_INSET, -DISC_INSET, -DISC_INSET);
        painter.setPen(QPen(Palette::INK, WIN_RING_WIDTH));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so that the ring's outer edge meets the disc's edge.
        painter.drawEllipse(
            disc.adjusted(WIN_RING_WIDTH / 2, WIN_RING_WIDTH / 2, -WIN_RING_WIDTH / 2, -WIN_RING_WIDTH / 2));
    }
    if (_last_drop.x() >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::SURFACE);
        painter.drawEllipse(_cell_rect(_last_drop.x(), _last_drop.y()).center(), LAST_MARK_RADIUS,
                            LAST_MARK_RADIUS);
    }
    _paint_falling_disc(painter);
}

void ConnectFourBoard::_paint_disc(QPainter& painter, const QRectF& cell, const QColor& colour) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(cell.adjusted(DISC_INSET, DISC_INSET, -DISC_INSET, -DISC_INSET));
}

// From above the top row down to the lowest free cell, accelerating as it falls.
void ConnectFourBoard::_paint_falling_disc(QPainter& painter) const {
    if (_falling_column < 0 || free_cells(_falling_column) == 0) {
        return;
    }
    // Discs fill a column from the bottom, so the count of taken cells is the lowest free row:
    // with 6 rows and 4 free, row 2.
    const QRectF target = _cell_rect(_falling_column, ROWS - free_cells(_falling_column));
    const QRectF start = _cell_rect(_falling_column, ROWS);
    // The easing is already in this value: halfway through the time it is 0.25, a quarter of the
    // way down.
    const double progress = _fall->currentValue().toDouble();
    const QRectF cell = start.translated(0, (target.top() - start.top()) * progress);
    painter.save();
    painter.setClipRect(rect());
    _paint_disc(painter, cell, _falling_colour);
    painter.restore();
}
