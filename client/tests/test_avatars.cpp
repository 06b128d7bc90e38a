// The avatar text and the avatar as it is drawn.
#include <QTest>

#include "kit_support.h"
#include "services/user_record.h"
#include "test_accounts.h"
#include "ui/avatar.h"
#include "ui/avatars.h"
#include "ui/palette.h"

using kit_support::picture;

namespace {

// Pixels whose colour is clearly neither grey nor the fill: what a colour emoji adds.
int coloured_pixels(const QImage& image, const QColor& fill) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Hue is an angle, so the gap is also taken the other way round: 350 and 10 differ by
            // 340, but 360 - 340 gives the true 20. The limits on alpha, saturation and brightness
            // leave out soft edges, greys and near-black pixels, whose hue says little.
            const int hue_gap = qAbs(pixel.hsvHue() - fill.hsvHue());
            if (pixel.alpha() == 255 && pixel.hsvSaturationF() > 0.5 && pixel.valueF() > 0.3 &&
                qMin(hue_gap, 360 - hue_gap) > 40) {
                ++count;
            }
        }
    }
    return count;
}

// Bounding box of the pixels that are exactly opaque white, which leaves out the blended edge of a
// letter. With no such pixel the result is a null rectangle of height 0.
QRect white_area(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == Qt::white) {
                // Uniting with a null rectangle gives the other one, so the first hit needs no
                // special case.
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// The avatar has no parent, so the caller owns it. At 80 by 80 its centre is (40, 40), which the
// pixel positions in the tests rely on.
Avatar* avatar_of(const QString& url, const QString& name = "Anna", const QString& id = "u1") {
    auto* avatar = new Avatar;
    avatar->resize(80, 80);
    avatar->set_avatar_url(url);
    avatar->set_display_name(name);
    avatar->set_user_id(id);
    return avatar;
}

}  // namespace

// Covers the avatar text in both directions, the accent colour derived from a user id, and the
// drawn widget. The drawing tests render an avatar into an image and read single pixels or count
// them, at positions worked out from the widget's size. The signed-in user matters to the online
// dot, which depends on whose avatar it is.
class TestAvatars : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void make_url_writes_what_parse_reads();
    void accent_is_the_same_in_every_run();
    void choice_draws_its_colour_and_a_colour_emoji_data();
    void choice_draws_its_colour_and_a_colour_emoji();
    void letter_is_centred_on_the_accent_data();
    void letter_is_centred_on_the_accent();
    void no_name_and_no_id_draws_a_plain_muted_circle();
    void circle_follows_the_stretched_area();
    void create_shows_the_dot_only_for_others();
    void create_without_names_shows_a_question_mark();

  private:
    kit_support::AppServices _app;
};

// A stored session of "crafted-user", far from expiry, makes that the signed-in user without a server.
void TestAvatars::initTestCase() {
    // Seven and thirty days, in seconds.
    test_accounts::store_crafted(_app.data_dir(), 7 * 86400, 30 * 86400);
    // Waits for the restored session, so that the user id is known before the first test creates
    // an avatar.
    QVERIFY(QCoro::waitFor(_app.services().backend().restore_session()));
}

void TestAvatars::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("motif");  // empty: rejected
    QTest::addColumn<int>("index");

    QTest::newRow("fox on purple") << "fox:3"
                                   << "fox" << 3;
    QTest::newRow("star on orange") << "star:0"
                                    << "star" << 0;
    QTest::newRow("last motif, last colour") << "mouse:7"
                                             << "mouse" << 7;
    // The index is read as a number, not compared as text, so "03", "+3" and "-0" are accepted and
    // give 3, 3 and 0.
    QTest::newRow("leading zero") << "fox:03"
                                  << "fox" << 3;
    QTest::newRow("plus sign") << "fox:+3"
                               << "fox" << 3;
    QTest::newRow("minus zero") << "fox:-0"
                                << "fox" << 0;
    // Valid indices run from 0 to 7; this row and the next lie just outside on either side.
    QTest::newRow("index 8") << "fox:8"
                             << "" << 0;
    QTest::newRow("index -1") << "fox:-1"
                              << "" << 0;
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("empty key") << ":3"
                               << "" << 0;
    QTest::newRow("empty index") << "fox:"
                                 << "" << 0;
    QTest::newRow("no colon") << "fox3"
                              << "" << 0;
    QTest::newRow("two colons") << "fox:3:1"
                                << "" << 0;
    QTest::newRow("key in other case") << "Fox:1"
                                       << "" << 0;
    QTest::newRow("unknown key") << "wolf:1"
                                 << "" << 0;
    // Blanks are not trimmed on either side of the number, although a sign and leading zeros are
    // accepted.
    QTest::newRow("blank before index") << "fox: 3"
                                        << "" << 0;
    QTest::newRow("blank after index") << "fox:3 "
                                       << "" << 0;
    QTest::newRow("decimal point") << "fox:1.0"
                                   << "" << 0;
    QTest::newRow("letters") << "fox:abc"
                             << "" << 0;
    QTest::newRow("sign alone") << "fox:+"
                                << "" << 0;
    // Too large for any integer type; it must be rejected and not wrap round to a valid index.
    QTest::newRow("huge number") << "fox:99999999999999999999"
                                 << "" << 0;
    // This also has exactly one colon, so it splits like a choice, but neither half is valid.
    QTest::newRow("a web address") << "https://example.org/a.png"
                                   << "" << 0;
}

void TestAvatars::parse() {
    QFETCH(QString, text);
    QFETCH(QString, motif);
    QFETCH(int, index);
    const std::optional<AvatarChoice> choice = Avatars::parse(text);
    // Rejected rows end here; their index column is only a filler.
    if (motif.isEmpty()) {
        QVERIFY(!choice);
        return;
    }
    QVERIFY(choice);
    QCOMPARE(choice->motif, motif);
    QCOMPARE(choice->color_index, index);
    QCOMPARE(choice->color, Avatars::COLORS[index]);
    // Counts code points, not UTF-16 units: an emoji beyond U+FFFF has a QString size of 2 but is
    // one code point here.
    QCOMPARE(choice->emoji.toUcs4().size(), 1);
}

void TestAvatars::make_url_writes_what_parse_reads() {
    // Fixing the sizes makes a change to either table show up here. The loop below then covers 29
    // * 8 = 232 texts.
    QCOMPARE(Avatars::MOTIFS.size(), 29);
    QCOMPARE(Avatars::MOTIFS.first().first, "fox");
    QCOMPARE(Avatars::COLORS.size(), 8);
    QCOMPARE(Avatars::make_url("fox", 3), "fox:3");
    for (const auto& [key, emoji] : Avatars::MOTIFS) {
        for (int index = 0; index < Avatars::COLORS.size(); ++index) {
            const std::optional<AvatarChoice> choice = Avatars::parse(Avatars::make_url(key, index));
            QVERIFY2(choice && choice->emoji == emoji && choice->color_index == index, qPrintable(key));
        }
    }
}

// Another device must draw the same colour; a hash seeded per run would change these.
void TestAvatars::accent_is_the_same_in_every_run() {
    QCOMPARE(Palette::accent_for("u1"), Palette::PURPLE);
    QCOMPARE(Palette::accent_for("anna"), Palette::ORANGE);
    QCOMPARE(Palette::accent_for("3f2a9c1e-5b7d-4e8a-9c0f-1a2b3c4d5e6f"), Palette::GREEN);
    QCOMPARE(Palette::accent_for("x"), Palette::RED);
}

void TestAvatars::choice_draws_its_colour_and_a_colour_emoji_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("fox:3") << "fox:3" << Palette::PURPLE;
    // avatar_of uses the id "u1", whose accent is purple. This fill and the next differ from it,
    // so they prove that the choice's own colour is drawn.
    QTest::newRow("star:1") << "star:1" << Palette::GREEN;
    QTest::newRow("frog:4") << "frog:4" << QColor(0x4a90c2);
}

void TestAvatars::choice_draws_its_colour_and_a_colour_emoji() {
    QFETCH(QString, url);
    QFETCH(QColor, fill);
    std::unique_ptr<Avatar> avatar(avatar_of(url));
    const QImage image = picture(avatar.get());
    // 34 pixels left of the centre: still inside the circle of radius 40, but beside the emoji.
    // The corner (0, 0) is about 56 pixels from the centre, outside the circle, and stays
    // transparent.
    QCOMPARE(image.pixelColor(6, 40), fill);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QVERIFY2(coloured_pixels(image, fill) > 300, "the emoji is not drawn in colour");
}

void TestAvatars::letter_is_centred_on_the_accent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << "anna"
                           << "";
    // The letter has to come from the first character that is not a blank.
    QTest::newRow("blanks before") << "   anna "
                                   << "";
    QTest::newRow("placeholder name") << "Gelöschtes Konto"
                                      << "";
    // A text that parse rejects is drawn as if there were none, with letter and accent.
    QTest::newRow("rejected avatar text") << "anna"
                                          << "Fox:1";
}

void TestAvatars::letter_is_centred_on_the_accent() {
    QFETCH(QString, name);
    QFETCH(QString, url);
    std::unique_ptr<Avatar> avatar(avatar_of(url, name, "u-42"));
    const QImage image = picture(avatar.get());
    // The same colour is expected in all rows, since the accent follows the id and not the name.
    QCOMPARE(image.pixelColor(6, 40), Palette::accent_for("u-42"));
    const QRect letter = white_area(image);
    // Also fails when no letter was drawn, because the height is then 0.
    QVERIFY(letter.height() > 20);
    // A few pixels of tolerance, as the box encloses the visible strokes of a letter, which need
    // not be symmetric.
    QVERIFY2(qAbs(letter.center().x() - 40) <= 3, qPrintable(QString::number(letter.center().x())));
    QVERIFY2(qAbs(letter.center().y() - 40) <= 4, qPrintable(QString::number(letter.center().y())));
}

void TestAvatars::no_name_and_no_id_draws_a_plain_muted_circle() {
    // The name holds only blanks, so it counts as no name and yields no letter.
    std::unique_ptr<Avatar> avatar(avatar_of("", "  ", ""));
    const QImage image = picture(avatar.get());
    QCOMPARE(image.pixelColor(40, 40), Palette::MUTED);
    QVERIFY(white_area(image).isNull());
}

void TestAvatars::circle_follows_the_stretched_area() {
    std::unique_ptr<Avatar> avatar(avatar_of("fox:1"));
    avatar->resize(200, 120);
    const QImage image = picture(avatar.get());
    // The diameter is the shorter side, 120, so the circle has radius 60 around (100, 60). 57
    // pixels from the centre is just inside, 63 just outside.
    QCOMPARE(image.pixelColor(100 - 57, 60), Palette::GREEN);
    QCOMPARE(image.pixelColor(100 + 57, 60), Palette::GREEN);
    QCOMPARE(image.pixelColor(100 - 63, 60).alpha(), 0);
    QCOMPARE(image.pixelColor(100 + 63, 60).alpha(), 0);
    // Stretching leaves the minimum size at the original diameter.
    QCOMPARE(avatar->minimumSize(), QSize(80, 80));
}

void TestAvatars::create_shows_the_dot_only_for_others() {
    QCOMPARE(_app.services().backend().user_id(), "crafted-user");
    // 28 pixels right and down of the centre is about 39.6 away from it, so the dot sits on the
    // lower right rim of the circle.
    const QPoint dot(40 + 28, 40 + 28);
    std::unique_ptr<Avatar> other(Avatar::create({.id = "u7", .username = "bo", .online = true}));
    other->resize(80, 80);
    QCOMPARE(picture(other.get()).pixelColor(dot), Palette::PRIMARY);
    // Taps on the avatar pass through to the widget beneath it.
    QVERIFY(other->testAttribute(Qt::WA_TransparentForMouseEvents));

    std::unique_ptr<Avatar> offline(Avatar::create({.id = "u8", .username = "cy", .online = false}));
    offline->resize(80, 80);
    QVERIFY(picture(offline.get()).pixelColor(dot) != Palette::PRIMARY);

    // The record says online, but its id is that of the signed-in user, so create leaves the dot
    // off.
    std::unique_ptr<Avatar> own(Avatar::create({.id = "crafted-user", .username = "me", .online = true}));
    own->resize(80, 80);
    QVERIFY(!own->online());
    QVERIFY(picture(own.get()).pixelColor(dot) != Palette::PRIMARY);
}

void TestAvatars::create_without_names_shows_a_question_mark() {
    // An empty record has neither a display name nor a username to show. The second argument is
    // the diameter, which also becomes the minimum size.
    std::unique_ptr<Avatar> avatar(Avatar::create({}, 120));
    QCOMPARE(avatar->display_name(), "?");
    QCOMPARE(avatar->diameter(), 120);
    QCOMPARE(avatar->minimumSize(), QSize(120, 120));
    QCOMPARE(avatar->user_id(), QString());
}

QTEST_MAIN(TestAvatars)
#include "test_avatars.moc"
