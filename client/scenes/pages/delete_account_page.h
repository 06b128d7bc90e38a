#pragma once

#include <QCoroTask>

#include "scenes/pages/page.h"

class ErrorLine;
class QLineEdit;
class QPushButton;

// Deletes the signed-in user's account once the password has been confirmed, and returns to the
// start screen.
class DeleteAccountPage : public Page {
    Q_OBJECT
  public:
    static const QString WARNING;

    explicit DeleteAccountPage(QWidget* parent = nullptr);

  protected:
    void build() override;

  private:
    QCoro::Task<> _on_delete();
    void _fail(const QString& error);

    QLineEdit* _password = nullptr;
    QPushButton* _delete = nullptr;
    ErrorLine* _error = nullptr;
};
