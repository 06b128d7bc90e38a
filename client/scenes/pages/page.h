#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

class Navigator;
class QLayout;
struct ServerNotification;

// Every screen that the shell shows, tab pages and pushed pages alike. The opener constructs the
// page and sets its input fields; the shell sets `shell`, then the page builds its content when it
// is first put on screen, and `on_shown` follows. A page knows the shell only as its `Navigator`.
class Page : public QWidget {
    Q_OBJECT
  public:
    // On a wider window the page's content keeps this width, centred; backgrounds and bars span it all.
    static constexpr int MAX_CONTENT_WIDTH = 720;
    // A phone window's height at scale 1; a shorter page makes its fixed parts smaller.
    static constexpr int DESIGN_HEIGHT = 1280;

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
    // Every server notification, for as long as the page exists, visible or not, also before a tab
    // page that start-up does not show has been built.
    virtual void on_notification(const ServerNotification& notification);

    // Whether an answer that arrives now is moot: the page is destroyed or has been popped.
    // The page's share of a phone window's height, at most 1.
    double height_scale() const { return qMin(1.0, double(height()) / DESIGN_HEIGHT); }
    static bool is_gone(const QPointer<Page>& page) { return !page || page->_popped; }
    // The page's last load failed; the shell loads it again once the connection is back.
    bool load_missed() const { return _load_missed; }

  signals:
    // The count for the page's tab badge.
    void badge_changed(int count);

  protected:
    // Makes the page's widgets; runs once, with `shell` and the input fields already set.
    virtual void build() {}
    // After a failed load. A page with content keeps it (true): the connection banner says why, or,
    // while the connection is up, a toast on a visible page. Without content (false) the page shows
    // its own error state.
    bool keep_after_failure(bool has_content, const QString& error);
    void note_loaded() { _load_missed = false; }
    // The control acts on the server, so it is read-only while the realtime connection is down.
    // The page enables and disables it as before; once the connection is back it gets the state
    // the page last gave it.
    void needs_connection(QWidget* control);
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class AppShell;

    void _build_once();
    void _centre_content();
    void _apply_connection_state();
    void _set_control_enabled(QWidget* control, bool enabled);

    Navigator* _shell = nullptr;  // the shell, which owns the page, so it outlives it
    bool _built = false;
    bool _popped = false;
    bool _load_missed = false;
    // The margins that nested layouts of the page had before centring added to them.
    QHash<QLayout*, QMargins> _own_margins;
    // The controls that need the connection; each keeps the state the page gave it in a property.
    QList<QPointer<QWidget>> _online_controls;
    bool _setting_control = false;  // while the page base itself changes a control's state
};
