#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

// Buttons side by side, e.g. at a row's trailing end; taps between them fall through to the row.
// It draws nothing, so it leaves out the style sheet's polish, which a list of a thousand rows would
// pay for once a row.
class ButtonStrip : public QWidget {
    Q_OBJECT
  public:
    explicit ButtonStrip(const QList<QAbstractButton*>& buttons, QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
};
