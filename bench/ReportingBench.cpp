// "meldepflichten" of the command line (start-up, checks and every reporting file) for one farm of 1,000,
// 5,000 and 20,000 fields, against the command line's "init" on the same file (start-up and one count per
// table); and "meldepflichten --alle" over 100 farms with 50 fields each. The commands' own processor time
// is reported beside the wall time (the machine may be shared); every repetition is reported.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "ReportingFarm.h"
#include "setup/DatabaseSetup.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Runs the command line in `folder`; answers its processor time, or -1 when it failed.
double runCli(const QString &folder, const QStringList &arguments, QByteArray *error = nullptr)
{
    const double before = ChildCpuSeconds();
    QProcess p;
    p.start(QStringLiteral(NIVARO_CLI), QStringList{QStringLiteral("--datadir"), folder} + arguments);
    p.waitForFinished(600000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = p.readAllStandardError();
        return -1;
    }
    return ChildCpuSeconds() - before;
}
} // namespace

static void BM_MeldepflichtenOneFarm(benchmark::State &state)
{
    const int fields = int(state.range(0));
    BenchFolder f(ReportingDatabase(fields));
    double cpu = 0, initCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QByteArray error;
        cpu = runCli(f.folder.path,
                     {QStringLiteral("meldepflichten"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                      QStringLiteral("--jahr"), QStringLiteral("2024")},
                     &error);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (cpu < 0) {
            state.SkipWithError(error.constData());
            return;
        }
        initCpu = runCli(f.folder.path, {QStringLiteral("init")});
    }
    state.counters["fields"] = fields;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_ms_per_field"] = cpu * 1e3 / fields;
    state.counters["init_cpu_s"] = initCpu;
    state.counters["ratio_cpu_to_init"] = initCpu > 0 ? cpu / initCpu : 0;
}
BENCHMARK(BM_MeldepflichtenOneFarm)->Apply(OnEachFarmSize);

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
    double cpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QByteArray error;
        cpu = runCli(dir.path(),
                     {QStringLiteral("meldepflichten"), QStringLiteral("--alle"), QStringLiteral("--jahr"),
                      QStringLiteral("2024")},
                     &error);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (cpu < 0) {
            state.SkipWithError(error.constData());
            return;
        }
    }
    state.counters["CPU_s_je_Lauf"] = cpu;
    state.counters["Betriebe"] = 100;
    state.counters["Schlaege"] = 5000;
}
BENCHMARK(BM_MeldepflichtenAlle100Farms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
