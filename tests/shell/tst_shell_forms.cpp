// The form model (rules, problems, error, busy, submit) and live texts on built widgets.
#include "core/api/apierror.h"
#include "core/async/latch.h"
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "shell/form/formmodel.h"
#include "shell/ui/listfield.h"
#include "shell/ui/livetexts.h"
#include "tests/support/idle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

struct Texts {
    MemoryStore store;
    PreferenceStore prefs{store, u"en"_s};
    I18nProvider i18n{prefs, QString::fromUtf8(ORV_TEST_I18N_DIR)};
};

QCoro::Task<void> succeedAfter(Latch latch)
{
    co_await latch;
}

QCoro::Task<void> failAfter(Latch latch)
{
    co_await latch;
    throw ApiError(u"email_taken"_s, u"Email già registrata."_s, 409);
}

} // namespace

class FormsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One field at a time: its rule, the value typed, the problem text shown (English).
    void fieldRules_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        using C = FormModel::Check;
        const QString required = u"Required"_s;
        QTest::newRow("text empty") << int(C::Text) << u""_s << required;
        QTest::newRow("text blanks") << int(C::Text) << u"   "_s << required;
        QTest::newRow("text given") << int(C::Text) << u" Ada "_s << QString();
        QTest::newRow("password blanks count") << int(C::Password) << u"  "_s << QString();
        QTest::newRow("password empty") << int(C::Password) << u""_s << required;
        QTest::newRow("email empty") << int(C::Email) << u""_s << required;
        QTest::newRow("email malformed") << int(C::Email) << u"ada@"_s << u"invalid"_s;
        QTest::newRow("email padded") << int(C::Email) << u" ada@example.com "_s << QString();
        QTest::newRow("optional empty") << int(C::Optional) << u""_s << QString();
    }
    void fieldRules()
    {
        QFETCH(int, check);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        Texts c;
        FormModel form(c.i18n);
        form.addField(u"f"_s, FormModel::Check(check));
        form.setValue(u"f"_s, value);
        QCOMPARE(form.validate(), problem.isEmpty());
        QCOMPARE(form.hasProblem(u"f"_s), !problem.isEmpty());
        if (problem.isEmpty())
            QVERIFY(form.problemText(u"f"_s).isEmpty());
        else
            QVERIFY2(form.problemText(u"f"_s).contains(problem, Qt::CaseInsensitive),
                     qPrintable(form.problemText(u"f"_s)));
    }

    void problemsOrderValidatorsAndEdits()
    {
        Texts c;
        FormModel form(c.i18n);
        form.addField(u"name"_s, FormModel::Check::Text);
        form.addField(u"code"_s, FormModel::Check::Text, [](const QString &value) {
            return value.size() == 6 ? QString() : u"auth.codeLength"_s;
        });
        form.addField(u"hidden"_s, FormModel::Check::Text);
        form.setSkipped(u"hidden"_s, true);
        form.setValue(u"code"_s, u"123"_s);
        QSignalSpy problems(&form, &FormModel::problemChanged);
        QVERIFY(!form.validate());
        QCOMPARE(form.firstProblem(), u"name"_s);
        QVERIFY(form.hasProblem(u"code"_s));
        QVERIFY(!form.hasProblem(u"hidden"_s));
        QCOMPARE(problems.count(), 2);
        // Editing a field takes its problem away at once.
        form.setValue(u"name"_s, u"Ada"_s);
        QVERIFY(!form.hasProblem(u"name"_s));
        QCOMPARE(form.firstProblem(), u"code"_s);
        form.setValue(u"code"_s, u"123456"_s);
        QVERIFY(form.validate());
        QCOMPARE(form.sentValue(u"name"_s), u"Ada"_s);
    }

    // A send: busy while it runs, error cleared at its start, the failure as the error text in
    // the current language; a second submit while busy is refused.
    void submitBusyErrorAndSuccess()
    {
        Texts c;
        FormModel form(c.i18n);
        form.setErrorKey(u"auth.serverMissing"_s);
        QVERIFY(form.hasError());

        Latch failing;
        QVERIFY(form.submit(failAfter(failing)));
        QVERIFY(form.isBusy());
        QVERIFY(!form.hasError());
        // Refused while busy; its task still runs and ends when its latch opens.
        Latch refused;
        QVERIFY(!form.submit(succeedAfter(refused)));
        refused.open();
        failing.open();
        QTRY_VERIFY(!form.isBusy());
        QVERIFY(form.hasError());
        QCOMPARE(form.errorInfo()->code, u"email_taken"_s);
        const QString english = form.errorText();
        QSignalSpy texts(&form, &FormModel::textsChanged);
        c.i18n.setLang(u"it"_s);
        QCOMPARE(texts.count(), 1);
        QCOMPARE(form.errorText(), u"Email già registrata."_s);
        QVERIFY(english != form.errorText());

        Latch succeeding;
        int done = 0;
        QVERIFY(form.submit(
            succeedAfter(succeeding), [&] { ++done; }, {}, true));
        succeeding.open();
        QTRY_COMPARE(done, 1);
        QVERIFY(!form.hasError());
        // Kept busy on purpose: the screen is about to be left.
        QVERIFY(form.isBusy());
    }

    void submitEndsQuietlyWhenTheFormIsGone()
    {
        Texts c;
        auto form = std::make_unique<FormModel>(c.i18n);
        Latch latch;
        int calls = 0;
        form->submit(
            failAfter(latch), [&] { ++calls; }, [&](std::exception_ptr) { ++calls; });
        form.reset();
        latch.open();
        QVERIFY(orvtest::waitUntilIdle());
        QCOMPARE(calls, 0);
    }

    // Live texts on built widgets: every bound property follows the language; a binding of a
    // destroyed widget is dropped; binding again replaces.
    void liveTextsFollowTheLanguage()
    {
        Texts c;
        QWidget screen;
        ui::LiveTexts texts(c.i18n, &screen);
        auto *label = new QLabel(&screen);
        auto *button = new QPushButton(&screen);
        auto *edit = new QLineEdit(&screen);
        auto *gone = new QLabel(&screen);
        texts.text(label, u"common.loading"_s);
        texts.text(button, u"common.retry"_s);
        texts.placeholder(edit, u"common.search"_s);
        texts.accessibleName(edit, u"common.search"_s);
        texts.toolTip(button, u"common.retry"_s);
        texts.text(gone, u"common.close"_s);
        texts.text(gone, u"common.open"_s);
        QCOMPARE(gone->text(), c.i18n.t(u"common.open"_s));
        delete gone;
        QCOMPARE(texts.count(), 5);

        const QString englishRetry = button->text();
        c.i18n.setLang(u"it"_s);
        QCOMPARE(label->text(), c.i18n.t(u"common.loading"_s));
        QCOMPARE(button->text(), c.i18n.t(u"common.retry"_s));
        QVERIFY(button->text() != englishRetry);
        QCOMPARE(button->toolTip(), button->text());
        QCOMPARE(edit->placeholderText(), c.i18n.t(u"common.search"_s));
        QCOMPARE(edit->accessibleName(), edit->placeholderText());
    }

    // A shared widget built on live texts: the list field's catalogue texts switch language,
    // until the owner sets its own.
    void listFieldTextsSwitchLanguage()
    {
        Texts c;
        ui::ListField field(c.i18n);
        field.setOptions(plainOptions({u"Audi"_s, u"Fiat"_s}));
        QCOMPARE(field.shownText(), u"Select…"_s);
        // The list is built when it first opens: a language chosen before that reaches it too.
        c.i18n.setLang(u"it"_s);
        QVERIFY(field.shownText() != u"Select…"_s);
        field.open();
        auto *search = field.findChild<QLineEdit *>(u"listFieldSearch"_s);
        QVERIFY(search);
        QCOMPARE(search->placeholderText(), c.i18n.t(u"common.searchList"_s));
        QCOMPARE(search->accessibleName(), search->placeholderText());
        field.close();
        c.i18n.setLang(u"en"_s);
        QCOMPARE(search->placeholderText(), u"Search the list…"_s);
        QCOMPARE(search->accessibleName(), search->placeholderText());
        field.setPlaceholder(u"Marca"_s);
        c.i18n.setLang(u"it"_s);
        QCOMPARE(field.shownText(), u"Marca"_s);
        QCOMPARE(search->placeholderText(), c.i18n.t(u"common.searchList"_s));
        // Texts the owner sets before the list is built are the ones it shows.
        ui::ListField own(c.i18n);
        own.setOptions(plainOptions({u"Audi"_s, u"Fiat"_s}));
        own.setSearchPlaceholder(u"Cerca marca"_s);
        own.setEmptyText(u"Nessuna marca"_s);
        own.open(u"zz"_s);
        QCOMPARE(own.findChild<QLineEdit *>(u"listFieldSearch"_s)->placeholderText(),
                 u"Cerca marca"_s);
        QCOMPARE(own.findChild<QLabel *>(u"listFieldEmpty"_s)->text(), u"Nessuna marca"_s);
        own.close();
    }
};

QTEST_MAIN(FormsTest)
#include "tst_shell_forms.moc"
