#pragma once

#include <QLabel>

// A form's error line in the style "ErrorLabel", wrapping, empty at first. Screen readers say each
// error as soon as it shows, as they would not for a plain label.
class ErrorLine : public QLabel {
    Q_OBJECT
  public:
    explicit ErrorLine(QWidget* parent = nullptr);

    // The empty text clears the line.
    void show_error(const QString& text);
};
