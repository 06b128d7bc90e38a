#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Navigator;
struct ServerNotification;

// Every screen that the shell shows, tab pages and pushed pages alike. The opener constructs the
// page and sets its input fields; the shell sets `shell`, then the page builds its content when it
// is first put on screen, and `on_shown` follows. A page knows the shell only as its `Navigator`.
class Page : public QWidget {
    Q_OBJECT
  public:
    explicit Page(QWidget* parent = nullptr);

    // What the page shows, in the terms of Alerts (a match, a chat…), so that nothing alerts the user
    // of what is in front of them; empty for a page that shows nothing a notification is about.
    QString topic;

    Navigator* shell() const { return _shell; }
    void set_shell(Navigator* shell) { _shell = shell; }

    // The header's title and action control while the page's tab is selected; only tab pages
    // have them. The action is asked for anew each time the tab is selected.
    virtual QString page_title() const { return {}; }
    virtual QWidget* header_action() { return nullptr; }
    // Each time the page becomes, or is again confirmed as, the visible page; pages load here.
    virtual void on_shown() {}
    // Every server notification, for as long as the page exists, visible or not.
    virtual void on_notification(const ServerNotification& notification);

    // Whether an answer that arrives now is moot: the page is destroyed or has been popped.
    static bool is_gone(const QPointer<Page>& page) { return !page || page->_popped; }

  signals:
    // The count for the page's tab badge.
    void badge_changed(int count);

  protected:
    // Makes the page's widgets; runs once, with `shell` and the input fields already set.
    virtual void build() {}

  private:
    friend class AppShell;

    void _build_once();

    Navigator* _shell = nullptr;  // the shell, which owns the page, so it outlives it
    bool _built = false;
    bool _popped = false;
};
