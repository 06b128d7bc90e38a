#pragma once

#include <QPointer>
#include <QWidget>

// A widget that can also be drawn by another widget, its host, into the host's own painting: a row
// draws its leading avatar or badge itself instead of keeping a child widget on screen for it. While
// hosted it stays hidden and unstyled, and tells the host when it changes.
class PaintableWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PaintableWidget(QWidget* parent = nullptr);

    virtual void paint(QPainter& painter, const QRect& area) const = 0;

    // The size a layout would give it.
    QSize drawn_size() const;
    // Hides it inside the host, which draws it from now on.
    void set_host(QWidget* host);
    bool is_hosted() const { return _host != nullptr; }
    // While hosted, showing and hiding it only says whether the host draws it.
    void setVisible(bool visible) override;
    bool is_shown() const { return _shown; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Redraws it, or its host; call after every change of what it shows or of its size.
    void changed();

  private:
    QPointer<QWidget> _host;
    bool _shown = true;
};
