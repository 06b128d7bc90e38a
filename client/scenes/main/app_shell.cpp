// Start-up, navigation, notifications and the replacement of the main screen.
#include "scenes/main/app_shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "platform/realtime_socket.h"
#include "scenes/app_window.h"
#include "scenes/main/tab_button.h"
#include "scenes/pages/friends_page.h"
#include "scenes/pages/games_page.h"
#include "scenes/pages/home_page.h"
#include "scenes/pages/placeholder_page.h"
#include "scenes/pages/profile_page.h"
#include "scenes/start/start_screen.h"
#include "services/services.h"
#include "ui/accessibility.h"
#include "ui/ui.h"

const QList<AppShell::Tab> AppShell::TABS = {
    {.icon = "home", .label = "Start"},
    {.icon = "games", .label = "Spiele"},
    {.icon = "people", .label = "Freunde"},
    {.icon = "profile", .label = "Profil"},
};

const QString AppShell::CONNECTION_LOST = QStringLiteral("Keine Verbindung – wird wiederhergestellt …");

int AppShell::_reopen_tab = AppShell::TAB_HOME;
bool AppShell::_reopen_socket_seen = false;

namespace {

// Loaded once in the background at start-up, so that their badges are right.
constexpr int BADGE_TABS[] = {AppShell::TAB_HOME, AppShell::TAB_FRIENDS};

}  // namespace

AppShell::AppShell(PageFactory make_page, QWidget* parent)
    : QWidget(parent), _make_page(make_page ? std::move(make_page) : &AppShell::_make_app_page) {
    _build_screen();
    _show_connection_state();
    _apply_safe_area();
    _add_tab_pages();
    _connect_services();
    _start_tab = _reopen_tab;
    _reopen_tab = TAB_HOME;
    _socket_seen = _reopen_socket_seen;
    _reopen_socket_seen = false;
    // Key presses that no control takes reach the shell, also when no control has the focus; Tab
    // passes it by, since it is no control.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    _start();
}

Page* AppShell::_make_app_page(int tab) {
    switch (tab) {
        case TAB_HOME:
            return new HomePage;
        case TAB_GAMES:
            return new GamesPage;
        case TAB_FRIENDS:
            return new FriendsPage;
        case TAB_PROFILE:
            return new ProfilePage;
        default:
            return new PlaceholderPage(TABS[tab].label, PlaceholderPage::Kind::Tab);
    }
}

void AppShell::_add_tab_pages() {
    for (int tab = 0; tab < TABS.size(); ++tab) {
        Page* page = _make_page(tab);
        page->set_shell(this);
        page->hide();
        _tab_content->layout()->addWidget(page);
        if (tab == TAB_FRIENDS) {
            page->topic = Alerts::FRIENDS_TOPIC;
        }
        _pages.append(page);
        connect(page, &Page::badge_changed, this, [this, tab](int count) { _set_badge(tab, count); });
    }
}

void AppShell::_connect_services() {
    connect(_header_avatar, &QPushButton::clicked, this, [this] { show_tab(TAB_PROFILE); });
    Backend& backend = Services::backend();
    connect(&backend, &Backend::notification_received, this, &AppShell::_on_notification);
    connect(&backend, &Backend::session_lost, this, &AppShell::_return_to_start);
    connect(&backend, &Backend::socket_connected, this, [this] { _on_socket_connected(); });
    connect(&backend, &Backend::connection_changed, this, &AppShell::_show_connection_state);
    connect(&Services::settings(), &Settings::appearance_changed, this, &AppShell::_rebuild);
    _connect_alerts();
}

// Until the account is known no tab is selected and no tab page is visible.
QCoro::Task<> AppShell::_start() {
    QPointer<AppShell> self(this);
    Backend& backend = Services::backend();
    if (!backend.me()) {
        // A failure leaves the header empty; the pages show their own errors.
        co_await backend.load_account();
        if (!self) {
            co_return;
        }
    }
    if (!backend.me()) {
        _socket_seen = true;
    }
    refresh_header();
    show_tab(_start_tab);
    for (const int tab : BADGE_TABS) {
        if (tab != _start_tab) {
            _pages[tab]->_build_once();
            _pages[tab]->on_shown();
        }
    }
    backend.connect_socket();
    Services::push().start();
}

void AppShell::show_tab(int tab) {
    while (!_stack.isEmpty()) {
        pop();
    }
    if (tab != _current_tab) {
        _select_tab(tab);
    }
    _drop_moot_notice();
    _pages[tab]->on_shown();
}

void AppShell::_select_tab(int tab) {
    if (_current_tab >= 0) {
        _pages[_current_tab]->hide();
    }
    _current_tab = tab;
    Page* page = _pages[tab];
    page->_build_once();
    page->show();
    _tab_buttons[tab]->setChecked(true);
    _header_title->setText(page->page_title());
    UI::clear(_header_action);
    if (QWidget* action = page->header_action()) {
        _header_action->layout()->addWidget(action);
    }
}

// The tab page under the first pushed page stays the selected one, hidden with the header and the
// tab bar once the page covers them (the looks stay the same). Keyboard users start on the page's
// first control, unless it chose one, and come back to the one they left.
void AppShell::push(Page* page) {
    page->set_shell(this);
    Accessibility::set_layer(page);
    _return_focus.append(QApplication::focusWidget());
    if (!_stack.isEmpty()) {
        _stack.last()->hide();
    }
    _stack.append(page);
    _overlay->layout()->addWidget(page);
    page->_build_once();
    _overlay->show();
    page->show();
    _drop_moot_notice();
    page->on_shown();
    // A page that chose its own control while building (a form's field) keeps it.
    if (Page::is_gone(page)) {
        return;
    }
    if (QWidget* chosen = page->focusWidget(); chosen && chosen != page) {
        chosen->setFocus(Qt::TabFocusReason);
    } else {
        Accessibility::focus_first(page);
    }
    // Only now, so that the focus leaving the tab screen does not pick the page's control for it.
    _tab_screen->hide();
}

void AppShell::pop() {
    if (_stack.isEmpty()) {
        return;
    }
    Page* page = _stack.takeLast();
    const QPointer<QWidget> left = _return_focus.takeLast();
    page->_popped = true;
    page->hide();
    page->deleteLater();
    if (!_stack.isEmpty()) {
        _stack.last()->show();
    } else {
        _tab_screen->show();
        _overlay->hide();
    }
    if (left && left->isVisible()) {
        left->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus();
    }
    _drop_moot_notice();
    if (Page* top = _top_page()) {
        top->on_shown();
    }
}

bool AppShell::go_back() {
    if (!_stack.isEmpty()) {
        pop();
        return true;
    }
    if (_current_tab != TAB_HOME) {
        show_tab(TAB_HOME);
        return true;
    }
    return false;
}

// The system back request always counts as handled; the cancel key only when it went back.
void AppShell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Back) {
        if (!go_back()) {
            emit quit_requested();
            QApplication::quit();
        }
        event->accept();
    } else if (event->key() == Qt::Key_Escape) {
        event->setAccepted(go_back());
    } else {
        QWidget::keyPressEvent(event);
    }
}

Page* AppShell::_top_page() const {
    if (!_stack.isEmpty()) {
        return _stack.last();
    }
    return _current_tab >= 0 ? _pages[_current_tab] : nullptr;
}

// Tab pages in tab order, then pushed pages bottom first; each decides by the code what to do.
// The user hears of it unless the page on top shows it.
void AppShell::_on_notification(const ServerNotification& notification) {
    const QList<Page*> pages = _pages + _stack;
    for (Page* page : pages) {
        page->on_notification(notification);
    }
    _alert(notification);
}

// The first connection is this shell's own from start-up (or its predecessor's, before a rebuild)
// and reloads nothing. A reconnection loads what was missed meanwhile: the account first, which the
// pages show, then the top page and every tab page whose last load failed.
QCoro::Task<> AppShell::_on_socket_connected() {
    if (!_socket_seen) {
        _socket_seen = true;
        co_return;
    }
    QPointer<AppShell> self(this);
    Backend& backend = Services::backend();
    if (!backend.me()) {
        co_await backend.load_account();
        if (!self) {
            co_return;
        }
        refresh_header();
    }
    Page* top = _top_page();
    if (top) {
        top->on_shown();
    }
    for (Page* page : _pages) {
        if (page != top && page->load_missed()) {
            page->on_shown();
        }
    }
}

// A lost connection counts as seen, so that its return reloads.
void AppShell::_show_connection_state() {
    const bool down = Services::backend().connection_down();
    if (down) {
        _socket_seen = true;
        Accessibility::announce(_connection_banner, CONNECTION_LOST);
    }
    _connection_banner->setVisible(down);
}

// A shell still waiting for the account has no tab yet; it reopens on the tab it was going to show.
// Set when the new shell is made, so that a rebuild that another replacement overtakes carries
// nothing over to a later shell.
void AppShell::_rebuild() {
    const int tab = _current_tab >= 0 ? _current_tab : _start_tab;
    _replace_screen([make_page = _make_page, tab, socket_seen = _socket_seen] {
        _reopen_tab = tab;
        _reopen_socket_seen = socket_seen;
        return new AppShell(make_page);
    });
}

QCoro::Task<> AppShell::logout() {
    QPointer<AppShell> self(this);
    co_await Services::backend().logout();
    if (self) {
        _return_to_start();
    }
}

void AppShell::_return_to_start() {
    _replace_screen([] { return new StartScreen; });
}

void AppShell::_replace_screen(std::function<QWidget*()> make) {
    if (_replacing) {
        return;
    }
    _replacing = true;
    QTimer::singleShot(0, this, [this, make = std::move(make)] {
        if (AppWindow* window = AppWindow::of(this)) {
            window->show_screen(make());
        }
    });
}
