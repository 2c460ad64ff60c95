/*
 * Checks that failed writes of local state reach the user as a single error toast while the values
 * stay usable in memory. The state reports to the services built on it, and the toast is read back
 * from their feedback provider.
 */
#include "core/storage/localstate.h"
#include "host/appidentity.h"
#include "host/clientservices.h"
#include "host/hostcontext.h"
#include "tests/core/memoryvault.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

class ClientServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The identity is applied before the host context is built; if this check fails, Qt Test
        // skips the tests.
        applyIdentity();
        QCOMPARE(buildHostContext(), std::nullopt);
    }

    // A store that cannot keep anything: the user is told once, however many writes fail.
    void refusedWritesShowOneErrorToast()
    {
        QTemporaryDir dir;
        // A folder occupies the state file's name, so writing that file fails.
        QVERIFY(QDir().mkpath(QDir(dir.path()).filePath(LocalState::kFileName.toString())));
        LocalState state(dir.path(), std::make_unique<MemoryVault>(), u"en"_s);
        ClientServices services(state);
        FeedbackProvider &feedback = services.context().feedback;
        QVERIFY(feedback.toasts().isEmpty());

        PreferencesPatch patch;
        patch.sound = false;
        state.prefs().set(patch);
        patch.sound = true;
        state.prefs().set(patch);
        state.drafts().set(DraftFlow::Heavy, u"u1"_s, QJsonObject{{u"step"_s, 2}});

        QCOMPARE(feedback.toasts().size(), 1);
        const Toast toast = feedback.toasts().first();
        QCOMPARE(toast.tone, Toast::Tone::Error);
        QCOMPARE(toast.title, services.context().i18n.t(u"common.saveFailed"_s));
        // Rules out a missing translation, where the bare key would serve as the title.
        QVERIFY(toast.title != u"common.saveFailed"_s);
        // The work is still there for this run.
        QCOMPARE(state.drafts().get(DraftFlow::Heavy, u"u1"_s), QJsonObject({{u"step"_s, 2}}));
    }
};

QTEST_MAIN(ClientServicesTest)
#include "tst_clientservices.moc"
