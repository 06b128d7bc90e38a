#pragma once

#include <QGraphicsEffect>

// Clips a widget and everything its children draw to its rounded shape, with smooth edges, so that
// square children do not show in its corners.
class RoundedClip : public QGraphicsEffect {
    Q_OBJECT
  public:
    explicit RoundedClip(double radius, QObject* parent = nullptr);

  protected:
    void draw(QPainter* painter) override;

  private:
    double _radius;
};
