#pragma once

#include <QString>
#include <optional>

#include "ui/paintable_widget.h"

// A short text that a row shows beside its title, such as the time of a chat's last message or a
// score, with an optional count badge beneath it; right-aligned, and drawn by the row that holds it
// instead of a label of its own. Lets taps through.
class RowNote : public PaintableWidget {
    Q_OBJECT
  public:
    enum class Look { Muted, Heading };

    RowNote(const QString& text, Look look, QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    // The text of the count badge beneath the note, or none.
    const std::optional<QString>& badge() const { return _badge; }
    void set_count(int count);
    // At least as wide as this text, so that the notes of neighbouring rows line up.
    void set_widest(const QString& widest);

    QSize sizeHint() const override;
    void paint(QPainter& painter, const QRect& area) const override;

  private:
    QFont _font() const;
    int _text_height() const;

    QString _text;
    Look _look;
    std::optional<QString> _badge;
    QString _widest;
};
