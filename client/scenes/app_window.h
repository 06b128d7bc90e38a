#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

// The app's one top-level window, phone-shaped on the desktop and as large as fits the screen at
// first; the user may resize it, the screens it shows never do. It shows one screen at a time.
class AppWindow : public QWidget {
    Q_OBJECT
  public:
    explicit AppWindow(QWidget* parent = nullptr);

    // The window that shows this widget, or none.
    static AppWindow* of(QWidget* widget);

    QWidget* current_screen() const { return _screen; }
    // Replaces the whole screen; the old one is destroyed at the end of the frame.
    void show_screen(QWidget* screen);

  private:
    QScrollArea* _area = nullptr;
    QPointer<QWidget> _screen;
};
