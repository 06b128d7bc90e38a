#pragma once

#include <QLabel>

// A red counter: white text on a fully rounded background in RED. Drawn by itself rather than by a
// style sheet of its own, which would cost every badge a style of its own.
class CountBadge : public QLabel {
    Q_OBJECT
  public:
    explicit CountBadge(const QString& text, QWidget* parent = nullptr);

    // The count in decimal below 10, else "9+".
    static QString text_for(int count);
    // What a screen reader says for a badge with that text: "3 neu".
    static QString spoken(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The badge's size and look for a text, also for widgets that draw a badge among their own parts.
    static QSize size_for(const QString& text);
    static void paint(QPainter& painter, const QRect& area, const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
