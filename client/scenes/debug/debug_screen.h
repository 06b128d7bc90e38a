#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QTextEdit;

// A bare screen for developers that drives a solo dice match through the match server's calls:
// load the stored session, list the running matches, start a solo match, roll with chosen dice
// held, enter the best category. Every step writes a line to the log. Nothing is stored.
class DebugScreen : public QWidget {
    Q_OBJECT
  public:
    explicit DebugScreen(QWidget* parent = nullptr);

    // The category with the highest preview value; of equal values the one first in sheet order.
    static QString best_category(const QJsonObject& preview);
    // Adds a line to the log. The markup "[color=red]…[/color]" and "[b]…[/b]" colours or bolds a
    // part; everything else, server texts included, shows as written.
    void write(const QString& line);

  private:
    QPushButton* _button(const QString& text, const std::function<void()>& action);
    QWidget* _hold_boxes();
    void _write_error(const QString& error);
    QList<bool> _hold_flags() const;
    bool _has_match();
    QCoro::Task<> _load_session();
    QCoro::Task<> _list_matches();
    QCoro::Task<> _new_match();
    void _roll();
    void _score_best();
    QCoro::Task<> _submit(QJsonObject move);
    void _show(const QJsonObject& match);
    void _show_dice(const QJsonObject& state, bool can_hold);

    QJsonObject _match;
    QList<QCheckBox*> _hold;
    QTextEdit* _log = nullptr;
};
