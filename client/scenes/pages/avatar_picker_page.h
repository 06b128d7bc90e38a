#pragma once

#include <QCoroTask>
#include <QList>

#include "scenes/pages/page.h"

class AvatarSlot;
class QButtonGroup;
class QPushButton;

// Chooses an emoji motif and a colour for the signed-in user's avatar, or the letter avatar. Nothing
// is sent until one of the two store buttons is tapped.
class AvatarPickerPage : public Page {
    Q_OBJECT
  public:
    static constexpr int PREVIEW_DIAMETER = 180;
    static constexpr int MOTIF_COLUMNS = 5;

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
    QButtonGroup* _colours = nullptr;  // ids are indexes into Avatars::COLORS
    QButtonGroup* _motifs = nullptr;   // ids are indexes into Avatars::MOTIFS
    QPushButton* _save = nullptr;
};
