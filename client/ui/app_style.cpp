/*
 * Draws the text cursor CARET_WIDTH pixels wide and leaves every other metric to the base style.
 */
#include "ui/app_style.h"

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_TextCursorWidth) {
        return CARET_WIDTH;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}
