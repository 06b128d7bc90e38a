#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "scenes/pages/navigator.h"

class Page;
class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QGridLayout;
class QLabel;
class QPushButton;
class TabButton;
struct ServerNotification;

// The main screen: a header, four tab pages with their tab bar and count badges, a stack of pushed
// pages above them, and toasts above everything. Hands every server notification to its pages and
// is rebuilt whole when the appearance changes. Its pages reach it as their `Navigator`.
class AppShell : public QWidget, public Navigator {
    Q_OBJECT
  public:
    struct Tab {
        QString icon;
        QString label;  // also the tab page's title
    };
    // Makes the page of a tab; tests hand in their own.
    using PageFactory = std::function<Page*(int tab)>;

    static const QList<Tab> TABS;
    static const QString CONNECTION_LOST;

    static constexpr int TOAST_FADE_IN_MS = 150;
    static constexpr int TOAST_HOLD_MS = 3000;
    static constexpr int TOAST_FADE_OUT_MS = 300;

    // Without a factory, the app's own tab pages.
    explicit AppShell(PageFactory make_page = {}, QWidget* parent = nullptr);

    void show_tab(int tab) override;
    void push(Page* page) override;
    void pop() override;
    // One step back; false when there was none to take (Home, nothing pushed).
    bool go_back();
    void refresh_header() override;
    void toast(const QString& text) override;
    // A toast that opens the topic's page when tapped (topics as Alerts names them).
    void notice(const QString& text, const QString& topic);
    QCoro::Task<> logout() override;

    int current_tab() const { return _current_tab; }
    const QList<Page*>& tab_pages() const { return _pages; }
    // Bottom first.
    const QList<Page*>& stack() const { return _stack; }

  signals:
    // The system back request found nothing to go back to; the app quits right after.
    void quit_requested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static Page* _make_app_page(int tab);

    void _build_screen();
    QWidget* _build_header();
    QWidget* _build_nav_bar();
    void _build_toast();
    void _add_tab_pages();
    void _connect_services();
    QCoro::Task<> _start();
    void _select_tab(int tab);
    Page* _top_page() const;
    void _set_badge(int tab, int count);
    void _on_notification(const ServerNotification& notification);
    QCoro::Task<> _on_socket_connected();
    QWidget* _build_connection_banner();
    void _show_connection_state();
    void _connect_alerts();
    void _alert(const ServerNotification& notification);
    void _bring_up_window();
    void _drop_moot_notice();
    QCoro::Task<> _open_topic(QString topic);
    void _rebuild();
    void _return_to_start();
    // At the end of the frame the window shows what make gives in place of this shell; only the
    // first replacement asked for happens.
    void _replace_screen(std::function<QWidget*()> make);
    void _apply_safe_area();
    void _place_toast();
    QAbstractAnimation* _toast_fade(double from, double to, int ms);

    // The tab the next shell starts on, and whether the connection it inherits has been seen up (or
    // lost); both survive the rebuild of the main screen.
    static int _reopen_tab;
    static bool _reopen_socket_seen;

    PageFactory _make_page;
    int _start_tab = TAB_HOME;
    QList<Page*> _pages;
    QList<TabButton*> _tab_buttons;
    QList<QLabel*> _badges;
    int _current_tab = -1;
    QList<Page*> _stack;
    // For each pushed page, the widget that had the focus when it came.
    QList<QPointer<QWidget>> _return_focus;
    // The next connection is a reconnection: one was seen up, or lost, or start-up missed the account.
    bool _socket_seen = false;
    bool _replacing = false;

    QWidget* _safe_area = nullptr;
    // Shows while the realtime connection is down, above whatever the pages keep on screen.
    QWidget* _connection_banner = nullptr;
    // Header, tab area and tab bar: hidden while a pushed page covers them, so that screen readers
    // neither read nor press what lies beneath it.
    QWidget* _tab_screen = nullptr;
    QPushButton* _header_avatar = nullptr;
    QLabel* _header_title = nullptr;
    QWidget* _header_action = nullptr;
    QWidget* _tab_content = nullptr;
    QWidget* _nav_buttons = nullptr;
    QWidget* _overlay = nullptr;
    QWidget* _toast = nullptr;
    QLabel* _toast_label = nullptr;
    // What a tap on the toast opens; empty for a plain toast.
    QString _toast_topic;
    QGraphicsOpacityEffect* _toast_opacity = nullptr;
    QPointer<QAbstractAnimation> _toast_animation;
};
