#pragma once

#include <QCoroTask>

#include "scenes/pages/page.h"

class ErrorLine;
class QLineEdit;
class QPushButton;

// Sends a friend request by username, then closes; a refused request shows its error and keeps
// the typed name.
class AddFriendPage : public Page {
    Q_OBJECT
  public:
    // One more than a username's 20, so that a pasted "@" and a full name both fit.
    static constexpr int FIELD_MAX_LENGTH = 21;
    // Counted on the trimmed text, a leading "@" included.
    static constexpr int MIN_TYPED_LENGTH = 3;

    using Page::Page;

  protected:
    void build() override;

  private:
    QCoro::Task<> _send();

    QLineEdit* _field = nullptr;
    QPushButton* _send_button = nullptr;
    ErrorLine* _error = nullptr;
};
