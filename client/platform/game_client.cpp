/*
 * Turns each account, session and remote-call method into one HTTP request with a JSON answer. A
 * method fills a Request and hands it to _send, which builds the URL, waits for the reply and
 * sorts the outcome into a value or a ClientError. Sign-in and refresh go through _session_from,
 * which also demands a token, and present the server key; the other calls present the session's
 * bearer token. Parameters are taken by value because a coroutine's frame must own what it still
 * reads after a wait.
 */
#include "platform/game_client.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>

// Messages below info level are off by default, so the "sending" line in _send appears only when
// debug output is enabled for this category.
Q_LOGGING_CATEGORY(lcClient, "tolvani.client", QtInfoMsg)

namespace {

const QString MALFORMED_ANSWER = QStringLiteral("Der Server hat unerwartet geantwortet.");

QJsonObject parse_object(const QByteArray& bytes, bool* valid) {
    // An answer without a body is valid and reads as an empty object, so calls that return nothing
    // still succeed.
    if (bytes.isEmpty()) {
        *valid = true;
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    *valid = document.isObject();
    // For an array or broken JSON this is an empty object; only the valid flag tells it apart from
    // a real empty one.
    return document.object();
}

ClientError error_from(const QJsonObject& body, bool valid) {
    // Without a numeric code the body is not the service's own error, so the user gets the general
    // message instead of a meaningless code 0.
    if (!valid || !body.value("code").isDouble()) {
        return {ClientError::UNKNOWN, MALFORMED_ANSWER};
    }
    return {body.value("code").toInt(), body.value("message").toString()};
}

}  // namespace

QSslConfiguration ServerConfig::tls_configuration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adds to a copy of the default configuration, so the system's authorities stay in force and
    // other connections are unaffected.
    tls.addCaCertificates(extra_ca_certificates);
    return tls;
}

GameClient::GameClient(ServerConfig config, QObject* parent) : QObject(parent), _config(std::move(config)) {
    if (_config.uses_tls()) {
        _tls = _config.tls_configuration();
    }
}

QByteArray GameClient::_server_key_header() const {
    // HTTP Basic form with the key as user name and an empty password, hence the trailing colon:
    // the key "abc" is encoded as "abc:" and gives "Basic YWJjOg==".
    return "Basic " + (_config.key + ":").toUtf8().toBase64();
}

QByteArray GameClient::_bearer(const Session& session) {
    return "Bearer " + session.token.toUtf8();
}

// The single way to the network for the HTTP calls. Its result holds either an error or the parsed
// body; with an error the value stays an empty object, so callers may read fields from it and get
// empty defaults.
QCoro::Task<ClientResult<QJsonObject>> GameClient::_send(Request request) {
    QUrl url;
    url.setScheme(_config.scheme);
    url.setHost(_config.host);
    url.setPort(_config.port);
    url.setPath(request.path);
    url.setQuery(request.query);

    QNetworkRequest http(url);
    http.setTransferTimeout(REQUEST_TIMEOUT_MS);
    if (_tls) {
        http.setSslConfiguration(*_tls);
    }
    http.setRawHeader("Authorization", request.authorization);
    QByteArray payload;
    // An absent body sends no payload and no content type, whereas an empty object is sent as
    // "{}".
    if (request.body) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        payload = QJsonDocument(*request.body).toJson(QJsonDocument::Compact);
    }

    // Logs name the verb and path only; query, body and authorization header are left out.
    qCDebug(lcClient).noquote() << "sending" << request.verb << request.path;
    std::unique_ptr<QNetworkReply> reply(_network.sendCustomRequest(http, request.verb, payload));
    co_await reply.get();

    // A status exists once an HTTP response came, even a 4xx or 5xx that Qt also reports as a
    // network error. So its absence, not reply->error(), separates "no answer" from a refusal that
    // has a body to read.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        qCInfo(lcClient) << request.verb << request.path << "no answer:" << reply->errorString();
        // A default ClientError carries NO_ANSWER and an empty message; the network's reason goes
        // to the log alone.
        co_return ClientResult<QJsonObject>{.error = ClientError{}};
    }
    qCInfo(lcClient) << request.verb << request.path << status.toInt();
    bool valid = false;
    QJsonObject body = parse_object(reply->readAll(), &valid);
    // Integer division keeps the hundreds: 204 gives 2 and passes, 304 gives 3 and 401 gives 4,
    // and both are treated as errors.
    if (status.toInt() / 100 != 2) {
        co_return ClientResult<QJsonObject>{.error = error_from(body, valid)};
    }
    if (!valid) {
        co_return ClientResult<QJsonObject>{.error = ClientError{ClientError::UNKNOWN, MALFORMED_ANSWER}};
    }
    co_return ClientResult<QJsonObject>{.value = body};
}

QCoro::Task<ClientResult<Session>> GameClient::_session_from(Request request) {
    const auto answer = co_await _send(std::move(request));
    if (!answer.ok()) {
        co_return ClientResult<Session>{.error = answer.error};
    }
    // A missing or non-string token also reads as empty, so a 2xx answer without a usable token
    // becomes an error instead of a session that cannot authenticate.
    const QString token = answer.value.value("token").toString();
    if (token.isEmpty()) {
        co_return ClientResult<Session>{.error = ClientError{ClientError::UNKNOWN, MALFORMED_ANSWER}};
    }
    co_return ClientResult<Session>{
        .value = Session::from_tokens(token, answer.value.value("refresh_token").toString())};
}

QCoro::Task<ClientResult<Session>> GameClient::authenticate_email(QString email, QString password,
                                                                  std::optional<QString> username,
                                                                  bool create) {
    QJsonObject body{{"email", email}, {"password", password}, {"create", create}};
    // The key is left out when no name is given; an empty name is still sent.
    if (username) {
        body.insert("username", *username);
    }
    Request request{"POST", "/v1/auth/email", {}, body, _server_key_header()};
    co_return co_await _session_from(std::move(request));
}

QCoro::Task<ClientResult<Session>> GameClient::session_refresh(Session session) {
    Request request{"POST",
                    "/v1/auth/refresh",
                    {},
                    QJsonObject{{"refresh_token", session.refresh_token}},
                    _server_key_header()};
    co_return co_await _session_from(std::move(request));
}

QCoro::Task<ClientResult<>> GameClient::session_logout(Session session) {
    Request request{"POST", "/v1/auth/logout", {}, QJsonObject{}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<>{.error = answer.error};
}

QCoro::Task<ClientResult<Account>> GameClient::get_account(Session session) {
    Request request{"GET", "/v1/account", {}, {}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    // After a failure both fields are empty, so callers must check ok() before using the account.
    co_return ClientResult<Account>{
        .error = answer.error,
        .value = {answer.value.value("user").toObject(), answer.value.value("email").toString()},
    };
}

QCoro::Task<ClientResult<>> GameClient::update_account(Session session, std::optional<QString> username,
                                                       std::optional<QString> display_name,
                                                       std::optional<QString> avatar_url) {
    QJsonObject body;
    // The pairs refer to the parameters, which live in the coroutine frame; the loop ends before
    // the first wait.
    const std::pair<const char*, const std::optional<QString>&> fields[] = {
        {"username", username}, {"display_name", display_name}, {"avatar_url", avatar_url}};
    for (const auto& [name, value] : fields) {
        // Only fields that are set enter the body. An empty string counts as set and is sent,
        // unlike an absent value.
        if (value) {
            body.insert(name, *value);
        }
    }
    Request request{"PUT", "/v1/account", {}, body, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<>{.error = answer.error};
}

QCoro::Task<ClientResult<QJsonArray>> GameClient::get_users(Session session, QStringList ids) {
    QUrlQuery query;
    // Repeats the key for each id: "a" and "b" give ids=a&ids=b. An empty list gives no query
    // items.
    for (const QString& id : ids) {
        query.addQueryItem("ids", id);
    }
    Request request{"GET", "/v1/users", query, {}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<QJsonArray>{.error = answer.error, .value = answer.value.value("users").toArray()};
}

QCoro::Task<ClientResult<QString>> GameClient::rpc(Session session, QString id, QString payload) {
    // The payload travels as one JSON string, not as nested JSON, and the answer's payload is
    // likewise returned as text for the caller to parse.
    Request request{"POST", "/v1/rpc/" + id, {}, QJsonObject{{"payload", payload}}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<QString>{.error = answer.error, .value = answer.value.value("payload").toString()};
}
