// What one profile request costs the applicator: the checks of the requested file in process, and
// a whole call over the session bus (run under scripts/with-test-session; this program is not an
// allowed caller, so the call measures activation-free round trip plus the caller check).
#include "ProfileApplicator/TXApplicatorPolicy.h"
#include "ProfileManager/TXDBusProfileApplicatorConnection.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "TestProfiles.h"

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

void BM_CheckRequestedProfile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Color Profiles");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Tenebrix Pro Profile 2b.icc"));
    file.open(QIODevice::WriteOnly);
    file.write(testProfileData());
    file.close();
    const TXApplicatorPolicy policy(::getuid(), QString(), {}, folder);
    const QString url = QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded);
    for (auto _ : state) {
        std::optional<QByteArray> profile;
        QString reason;
        if (!policy.readRequestedProfile(url, &profile, &reason))
            state.SkipWithError(qPrintable(reason));
        benchmark::DoNotOptimize(profile);
    }
}
BENCHMARK(BM_CheckRequestedProfile);

void BM_RefusedRequestRoundTrip(benchmark::State &state)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage message = TXDBusProfileApplicatorConnection::requestMessage(
        QString::fromLatin1(TXProfileApplicatorProtocol::ServiceName), std::nullopt, 1);
    // The first call starts the service; it is not measured.
    if (!bus.isConnected() || !QDBusReply<bool>(bus.call(message)).isValid()) {
        state.SkipWithError("no session bus with the applicator (run under scripts/with-test-session)");
        return;
    }
    for (auto _ : state) {
        QDBusReply<bool> reply = bus.call(message);
        benchmark::DoNotOptimize(reply.value());
    }
}
BENCHMARK(BM_RefusedRequestRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
