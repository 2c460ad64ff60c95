/*
 * Holds ui::PlainLabel to the behaviour of QLabel by comparing the two directly, with no stored
 * numbers or pictures. A Pair keeps one of each in the same window; apply() makes one change to
 * both, and pictures() grabs both at the same size. One test runs a table of texts and settings on
 * fresh pairs, the other a chain of changes on a single pair, where anything kept from an earlier
 * step would show.
 */
#include "shell/ui/plainlabel.h"
#include "shell/ui/theme.h"
#include "tests/shell/uitest.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

const QString kParagraph = u"Submitting accepts this price. Your wallet is charged only when the "
                           u"delivery is published."_s;

// A label of each kind set up alike, side by side in one shown window so both are polished and
// painted as on a screen.
struct Pair {
    // Declared first because the labels take it as their parent while the members are initialised
    // in order. It also deletes them.
    QWidget window;
    QLabel *reference = new QLabel(&window);
    ui::PlainLabel *label = new ui::PlainLabel(&window);

    Pair()
    {
        // QLabel's default format guesses whether a text is rich text; the reference must take
        // every text literally.
        reference->setTextFormat(Qt::PlainText);
        window.resize(900, 400);
        window.show();
    }

    template<typename Change>
    void apply(Change change)
    {
        change(reference);
        // Seen as a QLabel, non-virtual calls such as setText run QLabel's own code on both
        // labels, so PlainLabel gets no special treatment from the change.
        change(static_cast<QLabel *>(label));
    }

    // Both labels at `size`, as pictures.
    std::pair<QImage, QImage> pictures(QSize size)
    {
        reference->setGeometry(QRect(QPoint(0, 0), size));
        // Placed 200 pixels lower, so labels up to that height do not overlap in the window.
        label->setGeometry(QRect(QPoint(0, 200), size));
        return {reference->grab().toImage(), label->grab().toImage()};
    }
};

} // namespace

class PlainLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::prepareUi(); }

    // The label measures and draws its text exactly as QLabel does.
    void measuresAndDrawsAsQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        // Alignment and text style travel as int and are cast back in the test. The values of a
        // row must follow the order and types of these columns.
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("width");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int body = int(theme::TextStyle::Body);
        const int caption = int(theme::TextStyle::Caption);
        QTest::newRow("one word") << u"Total"_s << false << left << body << 0 << 200;
        QTest::newRow("amount, right")
            << u"€ 1.234,56"_s << false << int(Qt::AlignRight | Qt::AlignVCenter)
            << int(theme::TextStyle::Display) << 0 << 160;
        QTest::newRow("narrower than its text")
            << u"Centralina Bosch EDC17C64"_s << false << left << body << 0 << 60;
        QTest::newRow("line breaks")
            << u"First line\nSecond line\r\nthird"_s << false << left << caption << 0 << 200;
        QTest::newRow("accents and signs") << u"Già pronto — “DPF” · 2/3 · l’ECU è bloccata"_s
                                           << false << left << body << 0 << 400;
        QTest::newRow("paragraph") << kParagraph << true << left << caption << 0 << 180;
        QTest::newRow("paragraph, wide") << kParagraph << true << left << caption << 0 << 800;
        QTest::newRow("paragraph, centred")
            << kParagraph << true << int(Qt::AlignCenter) << body << 0 << 230;
        QTest::newRow("paragraph, right and top")
            << kParagraph << true << int(Qt::AlignRight | Qt::AlignTop) << body << 0 << 97;
        // The margin counts on both sides: 151 wide with a margin of 5 leaves 141 pixels for the
        // text.
        QTest::newRow("paragraph, bottom, margin")
            << kParagraph << true << int(Qt::AlignLeft | Qt::AlignBottom) << caption << 5 << 151;
        // Wrapping is on, but the text has no space to break at.
        QTest::newRow("one long word")
            << u"Supercalifragilistic-EDC17C64-0281018446"_s << true << left << body << 0 << 50;
        QTest::newRow("heading") << u"Summary of the request"_s << true << left
                                 << int(theme::TextStyle::Heading) << 0 << 120;
    }
    void measuresAndDrawsAsQLabel()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, alignment);
        QFETCH(int, style);
        QFETCH(int, margin);
        QFETCH(int, width);
        Pair pair;
        pair.apply([&](QLabel *label) {
            theme::applyTextStyle(label, theme::TextStyle(style));
            label->setWordWrap(wrap);
            label->setAlignment(Qt::Alignment(alignment));
            label->setMargin(margin);
            label->setText(text);
        });
        QCOMPARE(pair.label->sizeHint(), pair.reference->sizeHint());
        QCOMPARE(pair.label->minimumSizeHint(), pair.reference->minimumSizeHint());
        // Heights are asked for at widths other than the one drawn as well: a row of 97 also tries
        // 48 and 134.
        for (const int at : {width, width / 2, width + 37})
            QCOMPARE(pair.label->heightForWidth(at), pair.reference->heightForWidth(at));
        // At the height the text needs, and squeezed to less.
        const int height = pair.reference->heightForWidth(width);
        // Nine spare pixels are an odd number, so vertical centring has to round as QLabel does;
        // half the height makes the text overflow.
        for (const int tall : {height, height + 9, height / 2}) {
            const auto [expected, drawn] = pair.pictures(QSize(width, tall));
            QCOMPARE(drawn, expected);
        }
    }

    // What it keeps follows every change of the text, the wrapping, the alignment and the font.
    void followsChanges()
    {
        // One pair serves the whole chain, so each step starts from what the previous ones left
        // behind.
        Pair pair;
        const QSize size(150, 120);
        // Returns a bool for the caller to verify: a QVERIFY in here would leave only the lambda
        // and not the test.
        const auto same = [&pair, size] {
            const auto [expected, drawn] = pair.pictures(size);
            return drawn == expected && pair.label->sizeHint() == pair.reference->sizeHint()
                   && pair.label->heightForWidth(size.width())
                          == pair.reference->heightForWidth(size.width());
        };
        pair.apply([](QLabel *label) { label->setText(u"Nothing selected"_s); });
        QVERIFY(same());
        pair.apply([](QLabel *label) { label->setText(kParagraph); });
        QVERIFY(same());
        // The same text goes from one long line to several, so a height or line layout kept from
        // the step before would be wrong.
        pair.apply([](QLabel *label) { label->setWordWrap(true); });
        QVERIFY(same());
        pair.apply([](QLabel *label) { label->setAlignment(Qt::AlignRight); });
        QVERIFY(same());
        pair.apply([](QLabel *label) { label->setFont(theme::font(theme::kFontTitle)); });
        QVERIFY(same());
        // Without text both labels must still agree on size hint and height, and the next step
        // checks the way back from empty.
        pair.apply([](QLabel *label) { label->setText(QString()); });
        QVERIFY(same());
        pair.apply([](QLabel *label) { label->setText(u"Back again"_s); });
        QVERIFY(same());
        // Text and font stay as they were, so here it is mainly the picture that would give away
        // an outdated drawing.
        pair.apply([](QLabel *label) { label->setEnabled(false); });
        QVERIFY(same());
    }
};

QTEST_MAIN(PlainLabelTest)
#include "tst_shell_labels.moc"
