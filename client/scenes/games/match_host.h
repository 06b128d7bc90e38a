#pragma once

class QString;
class QWidget;

// What a match cancellation needs of the page that offers it: the page as a widget, whose end makes
// a late answer moot, and the toast of the shell that shows the page.
class MatchHost {
  public:
    virtual QWidget* page_widget() = 0;
    virtual void toast(const QString& text) = 0;

  protected:
    ~MatchHost() = default;
};
