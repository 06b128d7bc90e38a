#pragma once

#include <QCoroTask>
#include <QWidget>

// The main screen. For now it holds no tabs: it loads the signed-in user's account and returns
// to the start screen when the session is lost.
class AppShell : public QWidget {
    Q_OBJECT
  public:
    explicit AppShell(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QCoro::Task<> _start();
    void _return_to_start();
};
