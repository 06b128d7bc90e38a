#pragma once

#include <QCoroTask>
#include <QString>

class Page;
struct UserRecord;

// What a page may ask of the screen that shows it, so that pages do not know the shell: the shell
// implements it and hands itself to every page it shows.
class Navigator {
  public:
    static constexpr int TAB_HOME = 0;
    static constexpr int TAB_GAMES = 1;
    static constexpr int TAB_FRIENDS = 2;
    static constexpr int TAB_PROFILE = 3;

    // Closes every pushed page, then selects the tab and lets its page load.
    virtual void show_tab(int tab) = 0;
    // The page goes on top of the stack and lives until it is popped.
    virtual void push(Page* page) = 0;
    virtual void pop() = 0;
    // The passing message for the outcome of an action.
    virtual void toast(const QString& text) = 0;
    // The header shows the signed-in user's changed record.
    virtual void refresh_header() = 0;
    // Ends the session and returns to the start screen.
    virtual QCoro::Task<> logout() = 0;

    // The game's match page, or the placeholder page of a game without one.
    void open_match(const QString& match_id, const QString& game_id);
    // The game's move history; nothing for a game that shows none.
    void open_history(const QString& match_id, const QString& game_id);
    void open_friend(const UserRecord& user);
    void open_chat(const UserRecord& user);

  protected:
    ~Navigator() = default;
};
