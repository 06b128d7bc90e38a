#pragma once

#include <QWidget>

// A centred place for one avatar, or the button that holds it, replaced whole on every change.
class AvatarSlot : public QWidget {
    Q_OBJECT
  public:
    explicit AvatarSlot(QWidget* parent = nullptr);

    // Shows content in place of what the slot held, in this frame; none leaves it empty.
    void set(QWidget* content);
};
