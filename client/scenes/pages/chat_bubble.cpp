#include "scenes/pages/chat_bubble.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>

#include "services/chat_message.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int TIME_FONT_SIZE = ThemeBuilder::SIZE_TINY - 2;
constexpr double OWN_TIME_OPACITY = 0.8;
// Room for the rounding of the text's advance, so that a text that fits never wraps.
constexpr int NATURAL_SLACK = 2;
constexpr double UNLIMITED_WIDTH = 1e6;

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

// The text is drawn as written, never read as markup; line breaks in it stay line breaks.
ChatBubble::ChatBubble(const ChatMessage& message, const QString& author, bool own, QWidget* parent)
    : QWidget(parent), _own(own), _text(message.text), _time(UI::clock(message.time)) {
    _layout.setText(QString(_text).replace('\n', QChar::LineSeparator));
    QTextOption option;
    // Words wrap at their boundaries; only a word longer than the line is broken.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout.setTextOption(option);
    _lay_out(std::nullopt);
    // Painted text is invisible to screen readers; they read the message from its name, which says
    // who wrote it, since colour and side do not reach them.
    setAccessibleName(author + ": " + _text);
    setAccessibleDescription(_time);
}

QFont ChatBubble::text_font() const {
    ensurePolished();
    return font();
}

void ChatBubble::limit_width(int list_width) {
    _limit = qMax(0, int(MAX_LIST_SHARE * list_width) - 2 * INSET_X);
    _lay_out(_limit);
}

// A text that fits keeps its own width and breaks only where it has line breaks. Layouts ask for
// the size hint many times a pass, so it is worked out here, once.
void ChatBubble::_lay_out(std::optional<int> limit) {
    const QFont font = text_font();
    _layout.setFont(font);
    _time_font = font;
    _time_font.setPixelSize(ThemeBuilder::text_size(TIME_FONT_SIZE));
    const int one_line = _lay_out_lines(UNLIMITED_WIDTH);
    if (limit && one_line > *limit) {
        _lay_out_lines(*limit);
        _text_width = *limit;
    } else {
        _text_width = one_line;
    }
    const QFontMetrics time_metrics(_time_font);
    _time_height = time_metrics.height();
    const int inner = qMax(_text_width, time_metrics.horizontalAdvance(_time));
    _size_hint = QSize(inner + 2 * INSET_X,
                       INSET_TOP + _text_height + TEXT_TIME_SPACING + _time_height + INSET_BOTTOM);
    updateGeometry();
    update();
}

// The width of the widest line, with the slack.
int ChatBubble::_lay_out_lines(double width) {
    _layout.beginLayout();
    double top = 0;
    double widest = 0;
    for (QTextLine line = _layout.createLine(); line.isValid(); line = _layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    _layout.endLayout();
    _text_height = int(std::ceil(top));
    return int(std::ceil(widest)) + NATURAL_SLACK;
}

QSize ChatBubble::minimumSizeHint() const {
    return {2 * INSET_X, _size_hint.height()};
}

// The style sheet gives the font when the bubble is polished in its list.
void ChatBubble::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        _lay_out(_limit);
    }
}

void ChatBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(_shape(), _own ? Palette::PRIMARY : Palette::SURFACE);

    painter.setPen(_own ? QColor(Qt::white) : Palette::INK);
    _layout.draw(&painter, QPointF(INSET_X, INSET_TOP));

    QColor time_colour = _own ? QColor(Qt::white) : Palette::MUTED;
    if (_own) {
        time_colour.setAlphaF(OWN_TIME_OPACITY);
    }
    painter.setPen(time_colour);
    painter.setFont(_time_font);
    const QRect time_area(INSET_X, INSET_TOP + _text_height + TEXT_TIME_SPACING, width() - 2 * INSET_X,
                          _time_height);
    painter.drawText(time_area, Qt::AlignRight | Qt::AlignVCenter, _time);
}

QPainterPath ChatBubble::_shape() const {
    const double radius = qMin(RADIUS, qMin(width(), height()) / 2.0);
    const double sharp = qMin(SENDER_CORNER_RADIUS, radius);
    return _own ? rounded(QRectF(rect()), radius, radius, sharp, radius)
                : rounded(QRectF(rect()), radius, radius, radius, sharp);
}
