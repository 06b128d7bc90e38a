#pragma once

#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "services/services.h"
#include "test_device.h"

class QColor;
class QImage;
class QWidget;

// Helpers for the tests of the widget kit, the avatars and the match controls.
namespace kit_support {

// The app's services on a temporary folder, with the light style sheet installed. Without a
// server.cfg they point at a closed port.
class AppServices {
  public:
    explicit AppServices(const QString& server_cfg = {});

    Services& services() { return *_services; }
    QString data_dir() const { return _dir.path(); }
    // Switches palette and style sheet as the profile tab does.
    void set_dark(bool dark);

  private:
    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
};

// Taps and drags go through the window, so that they reach whatever lies on top at that point,
// as a finger's would. Points are in the widget's coordinates.
void tap(QWidget* widget, QPoint at);
void tap(QWidget* widget);
void drag(QWidget* widget, QPoint from, QPoint to);
void touch_drag(QWidget* widget, QPoint from, QPoint to);

// The widget as drawn now, on a transparent ground, in its own pixels.
QImage picture(QWidget* widget);
// How many pixels of the image have exactly that colour.
int pixels_of(const QImage& image, const QColor& colour);

// Compares a drawn image with the committed one of that name in looks/, allowing for anti-aliasing:
// only a few pixels, on edges, may differ by more than a faint shade. Empty when they match, else
// what differs; the drawn image and a map of the differences go to `out_dir` either way.
QString compare_look(const QImage& drawn, const QString& name, const QString& out_dir);

}  // namespace kit_support
