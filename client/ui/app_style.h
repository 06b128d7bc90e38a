#pragma once

#include <QProxyStyle>

// The looks that a style sheet cannot give; the app-wide style sheet lies on top of it.
class AppStyle : public QProxyStyle {
    Q_OBJECT
  public:
    static constexpr int CARET_WIDTH = 3;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
