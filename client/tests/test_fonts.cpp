// Text sizes that follow the desktop's font size, and emoji drawn in colour wherever user text is.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextLayout>

#include "scenes/pages/chat_bubble.h"
#include "services/chat_message.h"
#include "ui/app_look.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

const QString EMOJI_FAMILY = QStringLiteral("Noto Color Emoji");

// The families that draw text[from, from + length) in that font.
QStringList drawing_families(const QString& text, qsizetype from, qsizetype length, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length))) {
        families.append(run.rawFont().familyName());
    }
    return families;
}

QFont styled_font(QWidget* widget) {
    widget->ensurePolished();
    return widget->font();
}

}  // namespace

class TestFonts : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void text_sizes_follow_the_desktop_font_data();
    void text_sizes_follow_the_desktop_font();
    void emoji_are_drawn_in_colour_data();
    void emoji_are_drawn_in_colour();

  private:
    const QFont _desktop_font = QApplication::font();
};

void TestFonts::cleanup() {
    QApplication::setFont(_desktop_font);
    AppLook::apply(false);
}

// Below the base size the sheets stay as they are: the layout scales up, never down.
void TestFonts::text_sizes_follow_the_desktop_font_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("scale");
    QTest::newRow("smaller than the base") << 9.0 << 1.0;
    QTest::newRow("the base") << ThemeBuilder::BASE_POINT_SIZE << 1.0;
    QTest::newRow("one and a half") << 1.5 * ThemeBuilder::BASE_POINT_SIZE << 1.5;
    QTest::newRow("twice") << 2.0 * ThemeBuilder::BASE_POINT_SIZE << 2.0;
}

// The sheet's own texts, the texts that widgets draw themselves and those of the shell's inline
// sheets all grow alike.
void TestFonts::text_sizes_follow_the_desktop_font() {
    QFETCH(double, points);
    QFETCH(double, scale);
    QFont desktop = _desktop_font;
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
    AppLook::apply(false);

    QLabel body("Text");
    QLabel muted("Leise");
    UI::set_variant(&muted, "MutedLabel");
    QCOMPARE(styled_font(&body).pixelSize(), qRound(ThemeBuilder::SIZE_BODY * scale));
    QCOMPARE(styled_font(&muted).pixelSize(), qRound(ThemeBuilder::SIZE_SMALL * scale));
    QCOMPARE(ThemeBuilder::font(ThemeBuilder::SIZE_BODY, true).pixelSize(),
             qRound(ThemeBuilder::SIZE_BODY * scale));
    QCOMPARE(ThemeBuilder::text_size(ThemeBuilder::SIZE_TINY), qRound(ThemeBuilder::SIZE_TINY * scale));
}

void TestFonts::emoji_are_drawn_in_colour_data() {
    QTest::addColumn<std::function<QFont()>>("font");
    QTest::newRow("chat bubble") << std::function<QFont()>([] {
        ChatBubble bubble(ChatMessage{.text = "Hallo"}, "Anna", false);
        return bubble.text_font();
    });
    QTest::newRow("label") << std::function<QFont()>([] {
        QLabel label;
        return styled_font(&label);
    });
    QTest::newRow("painted row") << std::function<QFont()>(
        [] { return ThemeBuilder::font(ThemeBuilder::SIZE_BODY); });
}

void TestFonts::emoji_are_drawn_in_colour() {
    QFETCH(std::function<QFont()>, font);
    AppLook::apply(false);
    const QString text = QStringLiteral("Hallo 😀");
    const qsizetype emoji_at = text.indexOf(QStringLiteral("😀"));
    QCOMPARE(drawing_families(text, 0, emoji_at - 1, font()), QStringList({"Roboto"}));
    QCOMPARE(drawing_families(text, emoji_at, text.size() - emoji_at, font()), QStringList({EMOJI_FAMILY}));
}

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
