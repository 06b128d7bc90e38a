#include "scenes/pages/chat_bubble.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "services/chat_message.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int TEXT_TIME_SPACING = 2;
constexpr int TIME_FONT_SIZE = ThemeBuilder::SIZE_TINY - 2;
constexpr double OWN_TIME_OPACITY = 0.8;
// Room for the rounding of the text's advance, so that a text that fits never wraps.
constexpr int NATURAL_SLACK = 2;

// Each corner with its own radius, clockwise from the top left.
QPainterPath rounded(const QRectF& r, double top_left, double top_right, double bottom_right,
                     double bottom_left) {
    QPainterPath path;
    path.moveTo(r.left() + top_left, r.top());
    path.arcTo(QRectF(r.right() - 2 * top_right, r.top(), 2 * top_right, 2 * top_right), 90, -90);
    path.arcTo(QRectF(r.right() - 2 * bottom_right, r.bottom() - 2 * bottom_right, 2 * bottom_right,
                      2 * bottom_right),
               0, -90);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom_left, 2 * bottom_left, 2 * bottom_left), 270, -90);
    path.arcTo(QRectF(r.left(), r.top(), 2 * top_left, 2 * top_left), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace

ChatBubble::ChatBubble(const ChatMessage& message, bool own, QWidget* parent)
    : QWidget(parent),
      _own(own),
      _text(new QLabel(message.text)),
      _time(new QLabel(UI::clock(message.time))) {
    // What others write is shown as written, never read as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    UI::set_variant(_time, "MutedLabel");
    _time->setAlignment(Qt::AlignRight);
    if (own) {
        _text->setStyleSheet("color: white;");
        _time->setStyleSheet(QString("font-size: %1px; color: rgba(255, 255, 255, %2);")
                                 .arg(TIME_FONT_SIZE)
                                 .arg(qRound(OWN_TIME_OPACITY * 255)));
    } else {
        _time->setStyleSheet(QString("font-size: %1px;").arg(TIME_FONT_SIZE));
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(INSET_X, INSET_TOP, INSET_X, INSET_BOTTOM);
    column->setSpacing(TEXT_TIME_SPACING);
    column->addWidget(_text);
    column->addWidget(_time);
}

// A wrapping label asks for up to 80 characters of width on its own, so the width is fixed, not
// only its minimum. Its remembered size hint still holds the lines of that wider text, so the height
// the wrapped lines need is set as well.
void ChatBubble::limit_width(int list_width) {
    _text->ensurePolished();
    const int natural = _text->fontMetrics().horizontalAdvance(_text->text()) + NATURAL_SLACK;
    const int limit = int(MAX_LIST_SHARE * list_width) - 2 * INSET_X;
    const int width = qMax(0, qMin(natural, limit));
    _text->setFixedWidth(width);
    _text->setMinimumHeight(_text->heightForWidth(width));
}

void ChatBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(_shape(), _own ? Palette::PRIMARY : Palette::SURFACE);
}

QPainterPath ChatBubble::_shape() const {
    const double radius = qMin(RADIUS, qMin(width(), height()) / 2.0);
    const double sharp = qMin(SENDER_CORNER_RADIUS, radius);
    return _own ? rounded(QRectF(rect()), radius, radius, sharp, radius)
                : rounded(QRectF(rect()), radius, radius, radius, sharp);
}
