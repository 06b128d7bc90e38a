#pragma once

#include <QCoroTask>

#include "scenes/pages/page.h"

class AvatarSlot;
class ErrorLine;
class QLabel;
class QLineEdit;
class QPushButton;

// The fourth tab, "Profil": the user's avatar and e-mail address, display name and username with a
// save button, the appearance and sounds, sign-out and the way to account deletion. Filled from the signed-in
// user's account on every show, so unsaved edits go when the tab is left.
class ProfilePage : public Page {
    Q_OBJECT
  public:
    static constexpr int AVATAR_DIAMETER = 160;
    static constexpr int DISPLAY_NAME_MAX = 32;
    static constexpr int USERNAME_MAX = 20;

    // Button text and the value for Settings::set_appearance, in the picker's order.
    struct Appearance {
        QString text;
        QString value;
    };
    static const QList<Appearance> APPEARANCES;

    explicit ProfilePage(QWidget* parent = nullptr);

    QString page_title() const override;
    void on_shown() override;

  protected:
    void build() override;

  private:
    QWidget* _account_fields();
    QWidget* _appearance_picker();
    QWidget* _sounds_switch();
    QWidget* _account_actions();
    void _fill();
    void _update_save();
    QCoro::Task<> _on_save();
    void _open_avatar_picker();
    // The edited values as they would be stored.
    QString _edited_display_name() const;
    QString _edited_username() const;

    AvatarSlot* _avatar_slot = nullptr;
    QLabel* _email = nullptr;
    QLineEdit* _display_name = nullptr;
    QLineEdit* _username = nullptr;
    QPushButton* _save = nullptr;
    ErrorLine* _error = nullptr;
};
