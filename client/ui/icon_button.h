#pragma once

#include <QAbstractButton>

// The round "IconButton": a one-colour icon in a circle that shows hovered, pressed, disabled and
// focused, drawn by the button itself. Lists hold it hundreds of times, so it is no QPushButton and
// leaves out the style sheet's polish: a push button matches the sheet's many push-button rules as
// it is made, which cost most of what such a button took to build and show.
class IconButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit IconButton(const QString& icon_name, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor _background() const;
    QColor _foreground() const;

    QString _icon_name;
};
