// "Alle berechneten drucken" on the page "Stickstoff" of a 1,000-crop farm year: the recomputation, the
// 1,000 nitrogen pages and the PDF file, with pages per second and the peak memory of the process.
#include "BenchMain.h"
#include "TempDatabase.h"
#include "masterdata/FarmMasterData.h"
#include "output/TPDFDruckausgabe.h"
#include "requirement/RequirementReports.h"
#include "store/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Builds farm 2 with master data and adjusted yields, year 2024 and 1,000 fields with one crop
// each, chosen from eight codes by p % 8.
struct Fixture
{
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();
    Fixture()
    {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, SitzStrasse, SitzPLZ, SitzOrtsTeil, BKR, "
                                 "Bundesland) VALUES (2, 'Hof', 'Weg 1', '39576', 'Stendal', 104, 12)"));
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = Ertragsniveau + 5, "
                                 "TatsErtragRG = Ertragsniveau WHERE BetriebsNr = 2"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12)"));
        TransactionScope tx(c);
        const int crops[] = {224101, 225101, 236101, 149301, 256201, 262101, 153301, 252201};
        for (int p = 1; p <= 1000; ++p) {
            // Only the codes at positions 4 and 7 set this flag; such fields get NutzungsForm 2
            // and a GL_Bodenart of 1 to 5, all others NutzungsForm 1 and GL_Bodenart 0.
            const bool grass = crops[p % 8] == 256201 || crops[p % 8] == 252201;
            // Every fifth field gets BewirtschaftungsAuflagen 2, the same fields whose crop row
            // gets RotesGebiet 2; BG runs 1 to 6.
            c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, "
                                     "Groesse, BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, "
                                     "SteingehaltKrume, Durchwurzelungstiefe, GL_Bodenart) VALUES (2, 2024, %1, %1, "
                                     "'Schlag %1', 'DEBBLI0000000001', 5, %2, 1, %3, 104, 50, %4, 5, 90, %5)")
                          .arg(p)
                          .arg(p % 5 == 0 ? 2 : 1)
                          .arg(grass ? 2 : 1)
                          .arg(p % 6 + 1)
                          .arg(grass ? p % 5 + 1 : 0));
            // QString::arg fills the lowest remaining placeholder, so %3 inside the text still
            // receives the third argument. The crop row copies its master-data columns from the
            // S_KulturenNP row of the field's code.
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                    "Probenahmetiefe, Kultur, Zwischenfrucht, Vorfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, "
                    "Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum, RotesGebiet) SELECT 2, 2024, %1, 1, FA_NR, "
                    "Kulturgruppe, Probenahmetiefe, Kultur, 14, 224101, 20, 15, 5, 1, 1, 40, "
                    "'2024-03-01 00:00:00', %3 FROM S_KulturenNP WHERE BetriebsNr = 2 AND FA_NR = %2")
                    .arg(p)
                    .arg(crops[p % 8])
                    .arg(p % 5 == 0 ? 2 : 1));
        }
        tx.commit();
    }
};

// Peak resident memory of the process in MB (VmHWM).
double peakMegabytes()
{
    // Reads Linux's /proc/self/status; answers 0 if the file cannot be opened or has no VmHWM
    // line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
} // namespace

static void BM_AllNitrogenPages1000Crops(benchmark::State &state)
{
    // The static fixture is built before the timed loop, so its setup is not in the measured time,
    // though its memory is in the peak.
    static Fixture f;
    QTemporaryDir dir;
    int pages = 0;
    double seconds = 0, prepare = 0, draw = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // prepare covers only the recomputation, counted from the start of the iteration.
        RequirementReports::PrepareNitrogen(f.c, 2, 2024);
        prepare = t.nsecsElapsed() / 1e9;
        const QList<int> ids = RequirementReports::CalculatedRows(f.c, RequirementReports::Kind::Stickstoff, 2, 2024);
        TPDFDruckausgabe report(0);
        report.SetOrientation(0);
        RequirementReports::DrawPages(f.c, report, RequirementReports::Kind::Stickstoff, ids, dir.path());
        // draw is the time since prepare ended, so it also holds CalculatedRows and setting up the
        // report.
        draw = t.nsecsElapsed() / 1e9 - prepare;
        report.SavePdf(dir.filePath(QStringLiteral("stickstoff.pdf")));
        pages = report.PageCount();
        // The total includes saving the PDF.
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    state.counters["Seiten"] = pages;
    state.counters["Neuberechnung_s"] = prepare;
    state.counters["Zeichnen_s"] = draw;
    state.counters["Seiten_pro_s"] = seconds > 0 ? pages / seconds : 0;
    // Read after the loop, so the peak also includes building the fixture.
    state.counters["Spitze_MB"] = peakMegabytes();
}
// A single iteration, so the counters describe exactly one run.
BENCHMARK(BM_AllNitrogenPages1000Crops)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    UseOffscreenPlatformUnlessSet();
    QGuiApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
