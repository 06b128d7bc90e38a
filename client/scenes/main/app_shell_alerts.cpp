// Notices inside the app and desktop notifications that bring the window up on their page.
#include <QEvent>
#include <QJsonObject>
#include <QMouseEvent>

#include "scenes/main/app_shell.h"
#include "scenes/pages/page.h"
#include "services/match_calls.h"
#include "services/services.h"

void AppShell::_connect_alerts() {
    Alerts& alerts = Services::alerts();
    connect(&alerts, &Alerts::notice, this, &AppShell::notice);
    connect(&alerts, &Alerts::open_requested, this, [this](const QString& topic) {
        _bring_up_window();
        _open_topic(topic);
    });
    _toast->installEventFilter(this);
}

void AppShell::_alert(const ServerNotification& notification) {
    const auto shown = [self = QPointer<AppShell>(this)] {
        const Page* top = self ? self->_top_page() : nullptr;
        return top ? top->topic : QString();
    };
    Services::alerts().handle(notification, shown, window());
}

// A toast that a tap opens; a later plain toast takes the tap away again.
void AppShell::notice(const QString& text, const QString& topic) {
    toast(text);
    _toast_topic = topic;
    _toast->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    _toast->setCursor(Qt::PointingHandCursor);
    _place_toast();
}

// A notice about what the page now on top shows is moot, and would take the taps meant for that page's
// controls.
void AppShell::_drop_moot_notice() {
    const Page* top = _top_page();
    if (!_toast_topic.isEmpty() && top && Alerts::shows(top->topic, _toast_topic)) {
        _toast_topic.clear();
        _toast->hide();
    }
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _toast && event->type() == QEvent::MouseButtonRelease && !_toast_topic.isEmpty()) {
        const QString topic = _toast_topic;
        _toast->hide();
        _open_topic(topic);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AppShell::_bring_up_window() {
    QWidget* shown = window();
    shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

// A match opens by its game, a chat or friend by the user's record; both come from the server.
QCoro::Task<> AppShell::_open_topic(QString topic) {
    const QPointer<AppShell> self(this);
    const QString id = topic.section(':', 1);
    Backend& backend = Services::backend();
    if (topic == Alerts::FRIENDS_TOPIC) {
        show_tab(TAB_FRIENDS);
    } else if (topic == Alerts::match_topic(id)) {
        QJsonObject payload{{MatchCalls::MATCH_ID, id}};
        const CallResult match = co_await backend.call_rpc(MatchCalls::GET_MATCH, std::move(payload));
        if (!self) {
            co_return;
        }
        if (!match.ok) {
            toast(match.error);
            co_return;
        }
        open_match(id, match.data.value_or(QJsonValue()).toObject().value("gameId").toString());
    } else {
        const QStringList ids{id};
        const QHash<QString, UserRecord> users = co_await backend.get_users(ids);
        if (!self) {
            co_return;
        }
        if (topic == Alerts::chat_topic(id)) {
            open_chat(users.value(id));
        } else {
            open_friend(users.value(id));
        }
    }
}
