#include "scenes/games/dice/sheet_row.h"

#include <QHash>
#include <QPainter>

#include "ui/accessibility.h"
#include "ui/palette.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"

namespace {

constexpr int LABEL_GAP = 8;

// Every rendering of the sheet shows the six faces again; they are drawn from their files once per
// size.
QPixmap face_image(int face, int size) {
    static QHash<QPair<int, int>, QPixmap> cache;
    const auto key = qMakePair(face, size);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        found = cache.insert(
            key, SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {size, size}));
    }
    return *found;
}

}  // namespace

SheetRow::SheetRow(const QString& key, const Leading& leading, const QList<SheetCell>& cells,
                   int column_width, int height, Mode mode, double scale, QWidget* parent)
    : QAbstractButton(parent),
      _key(key),
      _leading(leading),
      _cells(cells),
      _column_width(column_width),
      _mode(mode),
      _scale(scale) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Enabled lines of totals, so that readers do not call their text unavailable; without a tap
    // they do nothing.
    setEnabled(mode != Mode::Closed);
    // Tab reaches a selectable row; a tap leaves the focus where it was.
    setFocusPolicy(mode == Mode::Totals ? Qt::NoFocus : Qt::TabFocus);
    if (mode == Mode::Totals) {
        // Qt would read every row as a button, being one.
        Accessibility::set_role(this, QAccessible::StaticText);
    }
    if (leading.face > 0) {
        _face = face_image(leading.face, qRound(_scaled(FACE_SIZE)));
    }
}

// Right-aligned, the last cell at the row's inset; never taller than the row leaves room for.
QRectF SheetRow::_cell_box(int index) const {
    const int count = int(_cells.size());
    const double spacing = _scaled(CELL_SPACING);
    const double right = width() - _scaled(INSET_X);
    const double left =
        right - count * _column_width - (count - 1) * spacing + index * (_column_width + spacing);
    const double cell_height = qMin(_scaled(SheetCell::HEIGHT), height() - 2 * spacing);
    return {left, (height() - cell_height) / 2.0, double(_column_width), cell_height};
}

void SheetRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected()) {
        painter.fillRect(rect(), Palette::PRIMARY_SOFT);
    } else if (selectable() && isDown()) {
        painter.fillRect(rect(), Palette::SURFACE_PRESSED);
    }
    if (hasFocus()) {
        // As the style sheet rings a focused button, inside its outline.
        const double half = ThemeBuilder::FOCUS_RING / 2.0;
        painter.setPen(QPen(Palette::PRIMARY, ThemeBuilder::FOCUS_RING));
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
    const double inset = _scaled(INSET_X);
    const double leading_end = _cells.isEmpty() ? width() - inset : _cell_box(0).left() - _scaled(LABEL_GAP);
    _paint_leading(painter, QRectF(inset, 0, qMax(0.0, leading_end - inset), height()));
    for (int i = 0; i < int(_cells.size()); ++i) {
        _cells[i].paint(painter, _cell_box(i), _scale);
    }
}

// Texts that do not fit end in an ellipsis.
void SheetRow::_paint_leading(QPainter& painter, const QRectF& area) const {
    if (!_face.isNull()) {
        QRectF drawn(QPointF(), _face.deviceIndependentSize());
        drawn.moveCenter({area.left() + drawn.width() / 2, area.center().y()});
        painter.drawPixmap(drawn.topLeft(), _face);
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(_scaled(_leading.text_size))));
    font.setBold(_leading.bold);
    painter.setFont(font);
    painter.setPen(Palette::INK);
    const int width = int(area.width());
    if (_leading.hint.isEmpty()) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(_leading.text, Qt::ElideRight, width));
        return;
    }
    QFont hint_font = font;
    hint_font.setBold(false);
    hint_font.setPixelSize(qMax(1, qRound(_scaled(_leading.hint_size))));
    const QFontMetrics text_metrics(font);
    const QFontMetrics hint_metrics(hint_font);
    const double top = area.center().y() - (text_metrics.height() + hint_metrics.height()) / 2.0;
    painter.drawText(QRectF(area.left(), top, area.width(), text_metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     text_metrics.elidedText(_leading.text, Qt::ElideRight, width));
    painter.setFont(hint_font);
    painter.setPen(Palette::MUTED);
    painter.drawText(QRectF(area.left(), top + text_metrics.height(), area.width(), hint_metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     hint_metrics.elidedText(_leading.hint, Qt::ElideRight, width));
}
