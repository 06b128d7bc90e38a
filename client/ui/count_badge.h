#pragma once

#include <QLabel>

// A red counter: white text on a fully rounded background in RED. Drawn by itself rather than by a
// style sheet of its own, which would cost every badge a style of its own.
class CountBadge : public QLabel {
    Q_OBJECT
  public:
    explicit CountBadge(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
