#pragma once

#include <QWidget>

// One points cell of the score sheet, drawn by itself so that a sheet of four players stays cheap to
// build. Plain cells show any player's points; the user's own cells show what a row holds for them.
class SheetCell : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { Plain, Muted, Sum, Filled, Preview, Selected, Empty };

    static constexpr int OWN_HEIGHT = 58;
    static constexpr int OWN_RADIUS = 14;
    static constexpr int OWN_TEXT_SIZE = 26;

    SheetCell(Kind kind, const QString& text, int width, int text_size, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    const QString& text() const { return _text; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor _text_colour() const;

    Kind _kind;
    QString _text;
    int _text_size;
};
