#include "services/backend.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QSettings>

#include "platform/device.h"
#include "services/push.h"

Q_LOGGING_CATEGORY(lcBackend, "tolvani.backend", QtInfoMsg)

namespace {

// A session held with less than this left is refreshed at the check before a call...
constexpr qint64 CHECK_MARGIN_S = 30;
// ...and when it is restored on start.
constexpr qint64 RESTORE_MARGIN_S = 60;

// The setting ca-file: certificates to trust beside the system's, for a server with a test authority.
QList<QSslCertificate> extra_ca_certificates(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty()) {
        qCCritical(lcBackend).noquote() << "ca-file" << path << "enthält kein lesbares Zertifikat.";
    }
    return certificates;
}

}  // namespace

Backend::Backend(Device& device, const QString& server_cfg_path, const QString& data_dir, QObject* parent)
    : QObject(parent),
      client(
          std::make_unique<GameClient>(_read_server_config(server_cfg_path, device.is_development_build()))),
      _credentials(data_dir, device.allows_system_keychain()) {
    _reconnecting.setSingleShot(true);
    connect(&_reconnecting, &QTimer::timeout, this, &Backend::_on_reconnect_wait_over);
    connect(&device, &Device::resumed, this, &Backend::_on_foreground);
    connect(&device, &Device::focus_gained, this, &Backend::_on_foreground);
}

Backend::~Backend() = default;

ServerConfig Backend::_read_server_config(const QString& path, bool development) {
    const QSettings file(path, QSettings::IniFormat);
    if (!QFileInfo(path).isReadable() || file.status() != QSettings::NoError) {
        qCCritical(lcBackend)
            << "server.cfg fehlt – server.example.cfg kopieren und den Server-Key eintragen.";
    }
    const QString section = development && file.childGroups().contains("editor") ? "editor" : "server";
    const auto value = [&](const QString& key, const QString& fallback) {
        return file.value(section + "/" + key, fallback).toString();
    };
    bool port_ok = false;
    const int port = value("port", {}).toInt(&port_ok);
    return ServerConfig{
        .key = value("key", TOLVANI_DEFAULT_SERVER_KEY),
        .host = value("host", "127.0.0.1"),
        .port = port_ok ? port : 7350,
        .scheme = value("scheme", "http"),
        .extra_ca_certificates = extra_ca_certificates(value("ca-file", {})),
    };
}

QCoro::Task<bool> Backend::_ensure_session() {
    if (_session && !_session->expires_within(CHECK_MARGIN_S)) {
        co_return true;
    }
    co_return co_await restore_session();
}

QCoro::Task<bool> Backend::restore_session() {
    if (!_session) {
        co_await _load_session();
    }
    if (!_session) {
        co_return false;
    }
    if (_session->expires_within(RESTORE_MARGIN_S)) {
        const bool refreshed = co_await _refresh_session();
        if (!refreshed) {
            co_return false;
        }
    }
    co_await _save_session();
    co_return _session.has_value();
}

QCoro::Task<bool> Backend::_refresh_session() {
    if (_refresh_in_flight) {
        QFuture<bool> running = *_refresh_in_flight;
        co_return co_await running;
    }
    QPromise<bool> refreshed;
    _refresh_in_flight = refreshed.future();
    refreshed.start();
    const bool ok = co_await _refresh_held_session();
    _refresh_in_flight.reset();
    refreshed.addResult(ok);
    refreshed.finish();
    co_return ok;
}

QCoro::Task<bool> Backend::_refresh_held_session() {
    const Session held = *_session;
    if (held.refresh_expired()) {
        _invalidate_session();
        co_return false;
    }
    const auto answer = co_await client->session_refresh(held);
    if (!_session || _session->refresh_token != held.refresh_token) {
        // Signed out or signed in anew meanwhile: this answer belongs to a session that is gone.
        co_return _session.has_value();
    }
    if (!answer.ok()) {
        // Only a rejected token ends the session; a failing service or a proxy in between keeps it.
        if (answer.error->code == ClientError::UNAUTHENTICATED) {
            _invalidate_session();
        }
        co_return false;
    }
    _session = answer.value;
    co_return true;
}

void Backend::_invalidate_session() {
    const bool account_loaded = _me.has_value();
    _forget_local_state();
    if (account_loaded) {
        _logout_message = SESSION_EXPIRED;
        emit session_lost();
    }
}

void Backend::_forget_local_state() {
    if (_push) {
        _push->stop();
    }
    _stop_realtime();
    _session.reset();
    _me.reset();
    _users.clear();
    _credentials.remove();
}

// The wish goes first, so that the close of the connection schedules no reconnection.
void Backend::_stop_realtime() {
    _keep_socket = false;
    if (_socket) {
        _socket->close();
        _socket.reset();
    }
    _set_connection_down(false);
}

QCoro::Task<> Backend::_load_session() {
    co_await _credentials.ready();
    if (_session) {
        co_return;
    }
    if (const std::optional<StoredTokens> stored = _credentials.load()) {
        _session = Session::from_tokens(stored->token, stored->refresh_token);
    }
}

QCoro::Task<> Backend::_save_session() {
    co_await _credentials.ready();
    // Whatever session is held once the key is known; a failure to write is ignored.
    if (_session) {
        _credentials.save({_session->token, _session->refresh_token});
    }
}
