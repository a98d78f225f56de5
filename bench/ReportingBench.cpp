// "meldepflichten --alle" of the command line over 100 farms with 50 fields each (start-up, checks and
// every reporting file of each farm); target below 5 s in total.
#include "DatabaseSettings.h"
#include "DatabaseSetup.h"
#include "ReportingFarm.h"
#include "TADOModConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

static void BM_MeldepflichtenAlle100Farms(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"));
    DatabaseSetup::CreateNewDatabase(file);
    {
        TADOModConnection c;
        c.setDatenbankName(file);
        c.setPWD(DatabasePassword());
        c.Open();
        c.BeginTrans();
        for (int farm = 2; farm < 102; ++farm)
            CreateReportingFarm(c, farm, 50);
        c.CommitTrans();
        c.Close();
    }
    int exitCode = -1;
    // The machine may be shared: the command's own processor time is reported beside the wall time.
    auto childSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = childSeconds();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral(NIVARO_CLI), {QStringLiteral("--datadir"), dir.path(), QStringLiteral("meldepflichten"),
                                             QStringLiteral("--alle"), QStringLiteral("--jahr"), QStringLiteral("2024")});
        p.waitForFinished(600000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        exitCode = p.exitCode();
        if (exitCode != 0)
            state.SkipWithError(p.readAllStandardError().constData());
    }
    state.counters["CPU_s_je_Lauf"] = (childSeconds() - cpuBefore) / double(state.iterations());
    state.counters["Betriebe"] = 100;
    state.counters["Schlaege"] = 5000;
    state.counters["Exit"] = exitCode;
}
BENCHMARK(BM_MeldepflichtenAlle100Farms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
