#pragma once

#include <QPushButton>

class QLabel;

// One button of the tab bar: the tab's icon centred above its label, both in the colour of the
// button's state, and a count badge near the top, a little right of the centre.
class TabButton : public QPushButton {
    Q_OBJECT
  public:
    TabButton(const QString& icon_name, const QString& label, QWidget* parent = nullptr);

    // The label it shows; its accessible name adds the badge's count.
    const QString& label() const { return _label; }

    // Takes the badge over, in place of the one before.
    void set_badge(QLabel* badge);

    QSize sizeHint() const override;

  signals:
    // Checked other than by a click: by the shell, or by a screen reader's Toggle action.
    void checked_without_click();

  protected:
    void checkStateSet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QColor _content_colour() const;
    void _place_badge();

    QString _icon_name;
    QString _label;
    QLabel* _badge = nullptr;
};
