#pragma once

#include <QLabel>

// A one-line label that may be narrower than its text: the text is cut and ends in an ellipsis.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width now.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
