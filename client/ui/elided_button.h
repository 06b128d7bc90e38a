#pragma once

#include <QPushButton>

// A text button without an icon that may be narrower than its text: the text is cut and ends in an
// ellipsis rather than being clipped at the button's padding. Its text and accessible name stay whole.
class ElidedButton : public QPushButton {
    Q_OBJECT
  public:
    // A finger still hits a button this high.
    static constexpr int MIN_HEIGHT = 44;

    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    // From now on the button's height is its style's times the scale, never below MIN_HEIGHT; the
    // style's padding above and below gives way and the text stays centred.
    void fit_height(double scale);

    // The text as drawn at the button's width now.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString _shown_text(const QStyleOptionButton& option) const;
    void _apply_height();

    double _height_scale = 0;  // none until fit_height
};
