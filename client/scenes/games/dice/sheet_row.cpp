#include "scenes/games/dice/sheet_row.h"

#include <QHBoxLayout>
#include <QPainter>

#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/sheet_cell.h"
#include "ui/palette.h"
#include "ui/svg_image.h"

namespace {

constexpr int LABEL_GAP = 8;

}  // namespace

SheetRow::SheetRow(const QString& key, int face, const QString& label, int label_size,
                   const QList<SheetCell*>& cells, bool selectable, bool selected, QWidget* parent)
    : QAbstractButton(parent),
      _key(key),
      _label(label),
      _label_size(label_size),
      _cells(cells),
      _selectable(selectable),
      _selected(selected) {
    setFixedHeight(DiceGamePage::ROW_HEIGHT);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setEnabled(selectable);
    setFocusPolicy(Qt::NoFocus);
    if (face > 0) {
        _face = SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {FACE_SIZE, FACE_SIZE});
    }
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(INSET_X, 0, INSET_X, 0);
    line->setSpacing(CELL_SPACING);
    line->addStretch(1);
    for (SheetCell* cell : cells) {
        line->addWidget(cell, 0, Qt::AlignVCenter);
    }
}

QRectF SheetRow::_leading_area() const {
    const int end = _cells.isEmpty() ? width() - INSET_X : _cells.first()->x() - LABEL_GAP;
    return QRectF(INSET_X, 0, qMax(0, end - INSET_X), height());
}

void SheetRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        painter.fillRect(rect(), Palette::PRIMARY_SOFT);
    } else if (_selectable && isDown()) {
        painter.fillRect(rect(), Palette::SURFACE_PRESSED);
    }
    const QRectF leading = _leading_area();
    if (!_face.isNull()) {
        QRectF drawn(QPointF(), _face.deviceIndependentSize());
        drawn.moveCenter({leading.left() + drawn.width() / 2, leading.center().y()});
        painter.drawPixmap(drawn.topLeft(), _face);
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(_label_size);
    painter.setFont(font);
    painter.setPen(Palette::INK);
    const QString shown = painter.fontMetrics().elidedText(_label, Qt::ElideRight, int(leading.width()));
    painter.drawText(leading, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
