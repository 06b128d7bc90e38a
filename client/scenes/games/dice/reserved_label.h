#pragma once

#include <QLabel>
#include <QStringList>

// A wrapping label as tall as the tallest of the texts it may show, at its width, so that what lies
// below it stays in place when its text changes or goes.
class ReservedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ReservedLabel(QWidget* parent = nullptr);

    // The texts whose height it keeps; its own text counts too.
    void set_reserved(const QStringList& texts);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    int _text_height(const QString& text, int width) const;
    // Shaping the texts is what measuring costs, and layouts ask often: the last width's answer is
    // kept until the texts or the font change.
    int _reserved_height(int width) const;

    QStringList _reserved;
    mutable int _measured_width = -1;
    mutable int _measured_height = 0;
};
