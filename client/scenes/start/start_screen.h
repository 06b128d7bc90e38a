/*
 * Declares the start screen, a widget steered by two flags: _registering chooses between signing
 * up and signing in, and _waiting bars a second submission while the server answers.
 */
#pragma once

#include <QCoroTask>
#include <QWidget>

class QBoxLayout;
class ErrorLine;
class QLabel;
class QLineEdit;
class QPushButton;

// The first screen: restores the stored session and enters the app, or else signs the user in or
// up by e-mail.
class StartScreen : public QWidget {
    Q_OBJECT
  public:
    static const QString EMAIL_REQUIRED;
    static const QString PASSWORD_TOO_SHORT;
    // In Unicode code points, as _submit counts them.
    static constexpr int MIN_PASSWORD_LENGTH = 8;

    explicit StartScreen(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* _build_form();
    void _connect_controls();
    void _apply_mode();
    void _switch_mode();
    void _show_error(const QString& text);
    void _set_waiting(bool waiting);
    void _update_keyboard_inset();
    void _enter_app();
    QCoro::Task<> _restore();
    QCoro::Task<> _submit();

    bool _registering = false;
    bool _waiting = false;
    // The bottom margin without a keyboard, to which _update_keyboard_inset adds the keyboard's
    // height.
    int _base_bottom_inset = 0;
    // The outer layout, kept because its margins change with the keyboard.
    QBoxLayout* _outer = nullptr;
    QLabel* _status = nullptr;
    QWidget* _form = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _password = nullptr;
    QLineEdit* _handle = nullptr;
    QLabel* _handle_hint = nullptr;
    QPushButton* _primary = nullptr;
    QPushButton* _mode = nullptr;
    ErrorLine* _error = nullptr;
};
