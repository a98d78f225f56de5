// Start-up to the ready main window (offscreen): first start in an empty folder, later start.
#include "RegionalSettings.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TMainForm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
void startOnce(const QString &folder)
{
    TMainForm form(ProgramFolder{folder});
    form.setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    form.show();
    if (!form.StartUp())
        throw std::runtime_error("start-up failed");
    QApplication::processEvents();
}
} // namespace

static void BM_FirstStartInEmptyFolder(benchmark::State &state)
{
    // Creating and removing the empty folder is part of each measured run (a few milliseconds at most).
    for (auto _ : state) {
        QTemporaryDir dir;
        startOnce(dir.path());
    }
}
BENCHMARK(BM_FirstStartInEmptyFolder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_LaterStart(benchmark::State &state)
{
    QTemporaryDir dir;
    startOnce(dir.path());
    for (auto _ : state)
        startOnce(dir.path());
}
BENCHMARK(BM_LaterStart)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallGermanFormats();
    ScriptedDialogsGuard dialogs;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
