#pragma once

#include "scenes/pages/page.h"

// Stands in for a page that is not built yet: a tab page shows only its title in the header, a
// pushed one a header with its title and a back button.
class PlaceholderPage : public Page {
    Q_OBJECT
  public:
    enum class Kind { Tab, Pushed };

    PlaceholderPage(const QString& title, Kind kind, QWidget* parent = nullptr);

    QString page_title() const override;

  protected:
    void build() override;

  private:
    QString _title;
    Kind _kind;
};
