// Looks of the style sheet that Qt gives only with help: the gap between a button's icon and its
// text, the caret, the placeholder and the inset scroll-bar grabber.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "kit_support.h"
#include "ui/palette.h"
#include "ui/svg_image.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

// The first column at or after `from` with a pixel that passes the test.
int first_column(const QImage& image, int from, const std::function<bool(const QColor&)>& test) {
    for (int x = from; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (test(image.pixelColor(x, y))) {
                return x;
            }
        }
    }
    return -1;
}

// White drawn over the plain button's PRIMARY at least half opaque.
bool light(const QColor& colour) {
    return colour.lightness() > (Palette::PRIMARY.lightness() + 255) / 2;
}

bool half_opaque(const QColor& colour) {
    return colour.alpha() > 127;
}

}  // namespace

class TestSheetLooks : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void icon_stands_14_units_before_the_text();
    void caret_is_3_units_wide();
    void placeholder_is_muted_data();
    void placeholder_is_muted();
    void grabber_is_inset_4_units();

  private:
    std::unique_ptr<kit_support::AppServices> _app;
};

void TestSheetLooks::initTestCase() {
    _app = std::make_unique<kit_support::AppServices>();
}

// White icon and text on the plain button's PRIMARY: the icon's box starts where its first drawn
// column lies, less the picture's own blank edge.
void TestSheetLooks::icon_stands_14_units_before_the_text() {
    TintedButton button("check", "Hallo");
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage drawn = kit_support::picture(&button);
    const QImage icon = SvgImage::render(UI::icon_path("check"), {UI::ICON_SIZE, UI::ICON_SIZE}).toImage();
    const int icon_edge = first_column(icon, 0, half_opaque);

    const int icon_drawn = first_column(drawn, 0, light);
    QVERIFY(icon_edge >= 0 && icon_drawn >= 0);
    const int icon_box_end = icon_drawn - icon_edge + UI::ICON_SIZE;
    const int text_start = first_column(drawn, icon_box_end, light);
    QVERIFY(text_start >= 0);
    // A glyph starts a unit or two after its advance begins.
    QVERIFY2(text_start - icon_box_end >= 14 && text_start - icon_box_end <= 17,
             qPrintable(QString::number(text_start - icon_box_end)));
}

void TestSheetLooks::caret_is_3_units_wide() {
    QLineEdit field;
    field.show();
    QCOMPARE(field.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field), 3);
}

void TestSheetLooks::placeholder_is_muted_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSheetLooks::placeholder_is_muted() {
    QFETCH(bool, dark);
    _app->set_dark(dark);
    QLineEdit field;
    field.setPlaceholderText("E-Mail-Adresse");
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(field.palette().color(QPalette::PlaceholderText), Palette::MUTED);
    QCOMPARE(field.palette().color(QPalette::Text), Palette::INK);
    _app->set_dark(false);
}

void TestSheetLooks::grabber_is_inset_4_units() {
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumHeight(3000);
    area.setWidget(content);
    area.resize(400, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    const QRect grabber =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    QCOMPARE(grabber.left(), 4);
    QCOMPARE(bar->width() - grabber.right() - 1, 4);
}

QTEST_MAIN(TestSheetLooks)
#include "test_sheet_looks.moc"
