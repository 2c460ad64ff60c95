// Writes drafts and the event state in a tight loop and reports each completed round on stdout,
// so a test can kill it at any moment and check what the store holds afterwards.
//   orv-test-draftwriter DIR [FIRST]   rounds are numbered from FIRST (1 when left out)
#include "core/storage/localstate.h"
#include "memoryvault.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const qint64 first = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1;
    orv::LocalState state(QString::fromLocal8Bit(argv[1]), std::make_unique<MemoryVault>(),
                          u"it"_s);
    for (qint64 seq = first;; ++seq) {
        // A payload that changes with every write, and its digest to tell a torn value.
        const QString payload = QString(u"abcdefghij"_s).repeated(200) + QString::number(seq);
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(payload.toUtf8(), QCryptographicHash::Sha256).toHex());
        state.drafts().set(orv::DraftFlow::Tuning, u"7"_s,
                           {{u"seq"_s, seq}, {u"payload"_s, payload}, {u"digest"_s, digest}});
        // The feed's cursor and a seen marker move on after the draft, as reads do while the
        // user edits.
        orv::EventState events;
        events.cursor = seq;
        events.seen.insert(u"J-1:Chat"_s, seq);
        state.eventState().set(u"7"_s, events);
        std::printf("%lld\n", static_cast<long long>(seq));
        std::fflush(stdout);
    }
}
