#pragma once

#include <QPushButton>

// A text button without an icon that may be narrower than its text: the text is cut and ends in an
// ellipsis rather than being clipped at the button's padding. Its text and accessible name stay whole.
class ElidedButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    // The text as drawn at the button's width now.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString _shown_text(const QStyleOptionButton& option) const;
};
