#pragma once

#include <QCoroTask>
#include <QList>

#include "scenes/pages/page.h"

class AvatarChoiceButton;
class AvatarSlot;
class QPushButton;

// Chooses an emoji motif and a colour for the signed-in user's avatar, or the letter avatar. Nothing
// is sent until one of the two store buttons is tapped.
class AvatarPickerPage : public Page {
    Q_OBJECT
  public:
    static constexpr int PREVIEW_DIAMETER = 180;
    static constexpr int MOTIF_COLUMNS = 5;
    static const QStringList COLOUR_NAMES;

    explicit AvatarPickerPage(QWidget* parent = nullptr);

  protected:
    void build() override;

  private:
    QWidget* _colour_row();
    QWidget* _motif_grid();
    void _refresh();
    QCoro::Task<> _store(QString avatar_url);

    QString _motif;
    int _color_index = 0;
    AvatarSlot* _preview = nullptr;
    QList<AvatarChoiceButton*> _colour_buttons;  // in the order of Avatars::COLORS
    QList<AvatarChoiceButton*> _motif_buttons;   // in the order of Avatars::MOTIFS
    QPushButton* _save = nullptr;
};
