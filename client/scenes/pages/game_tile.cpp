/*
 * Paints a game's tile by hand and lets a layout place its two text labels. The labels are pushed
 * to the bottom by a stretch, and paintEvent() asks _icon_area() how much room that leaves above
 * the name. The picture's size therefore follows from the layout: a name that wraps onto more
 * lines makes it smaller.
 */
#include "scenes/pages/game_tile.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int INSET = 28;
constexpr int LINE_SPACING = 6;
constexpr int ICON_GAP = 20;
// White at 85 % opacity.
constexpr int PLAYERS_ALPHA = 217;

QLabel* white_label(const QString& text, const QString& style, int alpha) {
    auto* label = new QLabel(text);
    UI::set_variant(label, style);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // Mouse events go through to the tile, so a press on the text counts as a press on the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QString("color: rgba(255, 255, 255, %1);").arg(alpha));
    return label;
}

// A factor below 1 darkens and leaves the opacity alone: at 0.88 a channel of 200 becomes 176.
QColor shaded(const QColor& colour, double factor) {
    return QColor(qRound(colour.red() * factor), qRound(colour.green() * factor),
                  qRound(colour.blue() * factor), colour.alpha());
}

}  // namespace

// The texts sit at the bottom; the picture takes whatever height is left above them.
GameTile::GameTile(const GameInfo& game, QWidget* parent) : QAbstractButton(parent), _game(game) {
    const QString players_text = _players_text(game);
    setMinimumHeight(MIN_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(game.name + ", " + players_text);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(INSET, INSET, INSET, INSET);
    column->setSpacing(LINE_SPACING);
    column->addStretch(1);
    _name = white_label(game.name, "HeadingLabel", 255);
    column->addWidget(_name);
    _players = white_label(players_text, "MutedLabel", PLAYERS_ALPHA);
    column->addWidget(_players);
}

QString GameTile::_players_text(const GameInfo& game) {
    // The order of the checks matters, since a game for exactly one player also has a minimum of 1
    // and would otherwise read "allein oder bis 1 Spieler". A range of 1 to 4 gives "allein oder
    // bis 4 Spieler", 2 to 2 gives "2 Spieler" and 2 to 4 gives "2–4 Spieler".
    if (game.max_players == 1) {
        return "allein";
    }
    if (game.min_players == 1) {
        return QString("allein oder bis %1 Spieler").arg(game.max_players);
    }
    if (game.min_players == game.max_players) {
        return QString("%1 Spieler").arg(game.min_players);
    }
    return QString("%1–%2 Spieler").arg(game.min_players).arg(game.max_players);
}

QSize GameTile::sizeHint() const {
    return layout()->sizeHint().expandedTo({0, MIN_HEIGHT});
}

QColor GameTile::fill() const {
    return isDown() ? shaded(_game.color, PRESSED_SHADE) : _game.color;
}

QRectF GameTile::_icon_area() const {
    // For a tile 400 wide whose name starts at 220, the area is 344 wide and 220 - 20 - 28 = 172
    // high. The height can drop to zero or below when the texts need the room.
    return QRectF(INSET, INSET, width() - 2 * INSET, _name->geometry().top() - ICON_GAP - INSET);
}

// With the focus, the tile shrinks inside a ring with a clear gap, which shows on any game colour.
void GameTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF tile(rect());
    if (hasFocus()) {
        const double ring = ThemeBuilder::FOCUS_RING;
        painter.setPen(QPen(Palette::PRIMARY, ring));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the ring's width to keep the
        // whole stroke inside the widget. With a ring of 4 the stroke covers 0 to 4 and the fill
        // starts at 8, which leaves a gap of 4.
        const QRectF edge = tile.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        painter.drawRoundedRect(edge, ThemeBuilder::RADIUS, ThemeBuilder::RADIUS);
        tile.adjust(2 * ring, 2 * ring, -2 * ring, -2 * ring);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(tile, ThemeBuilder::RADIUS, ThemeBuilder::RADIUS);

    QSvgRenderer icon(_game.icon);
    const QRectF area = _icon_area();
    // Without a readable picture or room for it, the tile stays a plain coloured panel with its
    // texts.
    if (!icon.isValid() || area.height() <= 0) {
        return;
    }
    QRectF place(QPointF(), QSizeF(icon.defaultSize()).scaled(area.size(), Qt::KeepAspectRatio));
    place.moveCenter(area.center());
    icon.render(&painter, place);
}
