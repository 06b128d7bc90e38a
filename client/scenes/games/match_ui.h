#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>

#include "services/user_record.h"
#include "ui/popup_item.h"

class MatchHost;
class QAbstractButton;
class QFrame;
class QPushButton;
class QWidget;

// How match screens offer the end of a running match for everybody, and the words for why a match
// ended without a result.
class MatchUI {
  public:
    // Gets the match record that the match server answers for the cancelled match.
    using OnCancelled = std::function<void(const QJsonObject& match)>;

    static const QString CANCELLED_TOAST;

    struct Header {
        QFrame* frame;
        QAbstractButton* back;
        QAbstractButton* menu;
    };
    // A match page's header: back, then "Verlauf" and "Menü". Tab reaches those two, and a tap on
    // them leaves the focus where it was, so that the page's keys keep playing.
    static Header header(const QString& title, std::function<void()> on_back,
                         std::function<void()> on_history, std::function<void()> on_menu);

    // Asks by a second tap; once armed it stays armed, so after a failure the next tap sends again.
    static QPushButton* cancel_button(MatchHost* page, const QString& match_id, OnCancelled on_cancelled);
    // A danger entry that opens a confirmation menu under the anchor.
    static PopupItem cancel_menu_item(MatchHost* page, QWidget* anchor, const QString& match_id,
                                      OnCancelled on_cancelled);
    // True when the match was cancelled. An answer for a page that has gone is dropped silently.
    static QCoro::Task<bool> cancel_match(MatchHost* page, QString match_id, OnCancelled on_cancelled);

    // Fills `users` with the match's players, asking the server when one is not known yet or was only
    // taken for deleted while the connection was down. False when the page went meanwhile; `users`
    // belongs to the page and is written only while it lives.
    static QCoro::Task<bool> load_players(QWidget* page, QJsonObject match,
                                          QHash<QString, UserRecord>* users);

    // The time per turn a match was created with, as the cancellation of a timed-out turn names it:
    // "eine Woche" (also for matches from before the choice), "3 Tage", "24 Stunden".
    static QString turn_time(const QJsonObject& match);
    static QString short_cancel_text(const QJsonObject& match);
    static QString cancel_text(const QJsonObject& match, const QHash<QString, UserRecord>& users);

    MatchUI() = delete;

  private:
    static void _arm(QPushButton* button);
    static QCoro::Task<> _send(QPushButton* button, MatchHost* page, QString match_id,
                               OnCancelled on_cancelled);
    static void _confirm(MatchHost* page, QWidget* anchor, const QString& match_id,
                         const OnCancelled& on_cancelled);
};
