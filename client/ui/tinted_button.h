#pragma once

#include <QPushButton>

// A button whose icon takes the text colour that its style gives it, enabled and disabled alike, so
// that one-colour icons follow the named styles.
class TintedButton : public QPushButton {
    Q_OBJECT
  public:
    TintedButton(const QString& icon_name, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void _tint();
    QPixmap _tinted(const QColor& colour) const;

    QString _icon_name;
};
