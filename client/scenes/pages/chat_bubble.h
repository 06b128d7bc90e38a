#pragma once

#include <QTextLayout>
#include <QWidget>
#include <optional>

class QPainterPath;
struct ChatMessage;

// One message of the chat, read with its author ("Du" or the partner's name): its text with the time below,
// on a rounded fill whose bottom corner on the sender's side stays sharp; own messages on PRIMARY, the
// other's on SURFACE. It lays out and paints its texts itself, so that a long chat stays cheap to lay out.
class ChatBubble : public QWidget {
    Q_OBJECT
  public:
    static constexpr double RADIUS = 26;
    static constexpr double SENDER_CORNER_RADIUS = 6;
    static constexpr int INSET_X = 24;
    static constexpr int INSET_TOP = 14;
    static constexpr int INSET_BOTTOM = 12;
    static constexpr int TEXT_TIME_SPACING = 2;
    static constexpr double MAX_LIST_SHARE = 0.8;

    ChatBubble(const ChatMessage& message, const QString& author, bool own, QWidget* parent = nullptr);

    bool own() const { return _own; }
    const QString& text() const { return _text; }
    const QString& time_text() const { return _time; }
    // The message text's font, and the width its lines are laid out in.
    QFont text_font() const;
    int text_width() const { return _text_width; }
    int line_count() const { return _layout.lineCount(); }
    bool width_limited() const { return _limit.has_value(); }

    // Just as wide as the text on one line, but never wider than 80 % of the list: a longer text wraps.
    void limit_width(int list_width);

    QSize sizeHint() const override { return _size_hint; }
    // Narrow, so that a text not yet limited never widens the list.
    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void _lay_out(std::optional<int> limit);
    int _lay_out_lines(double width);
    QPainterPath _shape() const;

    bool _own;
    QString _text;
    QString _time;
    QTextLayout _layout;
    std::optional<int> _limit;  // none until the width is limited: one line
    int _text_width = 0;
    int _text_height = 0;
    QFont _time_font;
    int _time_height = 0;
    QSize _size_hint;
};
