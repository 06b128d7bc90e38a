#pragma once

#include <QWidget>

class QLabel;
class QPainterPath;
struct ChatMessage;

// One message of the chat: its text with the time below, on a rounded fill whose corner on the
// sender's side at the bottom stays sharp. Own messages are drawn on PRIMARY, the other's on SURFACE.
class ChatBubble : public QWidget {
    Q_OBJECT
  public:
    static constexpr double RADIUS = 26;
    static constexpr double SENDER_CORNER_RADIUS = 6;
    static constexpr int INSET_X = 24;
    static constexpr int INSET_TOP = 14;
    static constexpr int INSET_BOTTOM = 12;
    static constexpr double MAX_LIST_SHARE = 0.8;

    ChatBubble(const ChatMessage& message, bool own, QWidget* parent = nullptr);

    bool own() const { return _own; }
    QLabel* text_label() const { return _text; }
    QLabel* time_label() const { return _time; }

    // Just as wide as the text on one line, but never wider than 80 % of the list: a longer text wraps.
    void limit_width(int list_width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPainterPath _shape() const;

    bool _own;
    QLabel* _text;
    QLabel* _time;
};
