#pragma once

#include <QCoroTask>

#include "scenes/pages/page.h"
#include "services/user_record.h"

class QPushButton;

// One user's page with chat, challenge and removal. It shows the same controls for anybody, since
// a chat's header opens it too.
class FriendPage : public Page {
    Q_OBJECT
  public:
    using Page::Page;

    // The user shown, set by the opener before the push.
    UserRecord friend_user;

  protected:
    void build() override;

  private:
    QWidget* _profile();
    // The first tap only arms the button; every later one removes, until the page goes.
    void _on_remove_tapped();
    QCoro::Task<> _remove();

    QPushButton* _remove_button = nullptr;
    bool _confirming = false;
};
