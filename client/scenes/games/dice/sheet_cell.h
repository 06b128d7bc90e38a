#pragma once

#include <QString>

class QPainter;
class QRectF;

// What one points cell of the score sheet shows. Rows draw their cells themselves, so that a sheet
// of four players stays cheap to build. Plain cells show any player's points; the user's own cells
// show what a row holds for them.
struct SheetCell {
    enum class Kind { Plain, Muted, Sum, Filled, Preview, Selected, Empty };

    static constexpr int HEIGHT = 58;
    static constexpr int OWN_RADIUS = 14;
    static constexpr int OWN_TEXT_SIZE = 26;

    Kind kind = Kind::Plain;
    QString text;
    int text_size = OWN_TEXT_SIZE;
    // What a screen reader says for the cell.
    QString spoken;

    // Corners and text at the sheet's scale.
    void paint(QPainter& painter, const QRectF& box, double scale) const;
};
