// The lists of the requirement pages for a farm year of 1,000 fields with 2,000 crops, each as CSV file
// (target under 1 s) and as workbook (target under 3 s).
#include "BenchMain.h"
#include "TempDatabase.h"
#include "requirement/RequirementExports.h"
#include "store/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using RequirementExports::List;

namespace {
// Builds farm 2 with its address, year 2024 and 1,000 fields with two identical crop rows each,
// 2,000 crops in all.
struct Fixture
{
    TempDatabase db;
    // The reference is declared after db, so it is bound only once the database exists.
    TADOModConnection &c = db.connection();
    Fixture()
    {
        c.Execute(QStringLiteral(
            "INSERT INTO Betriebe (ID, Betriebsname, SitzStrasse, SitzPLZ, SitzOrt, SitzOrtsTeil) VALUES "
            "(2, 'Hof Süd', 'Weg 1', '12345', 'Au', 'Öd')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2024)"));
        TransactionScope tx(c);
        // Traced for p = 10: Groesse 1 + (10 % 17) × 0.25 = 3.5, BewirtschaftungsAuflagen 1,
        // KulturGruppe 2 (every fifth field), P_Gehalt 0, HD_DNG 60 and HD_DNG_RG NULL; odd p
        // instead gets HD_DNG NULL and HD_DNG_RG 40.
        for (int p = 1; p <= 1000; ++p) {
            c.Execute(
                QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Groesse, "
                               "BewirtschaftungsAuflagen, KulturGruppe, NutzungsForm, P_Jahre, P_Methode, P_Gehalt, "
                               "P2O5_Gehalt, P_AnalyseDatum, P_GehaltsKlasse, HFEinzelertrag, P_DuengeBedarf, "
                               "P2O5_DuengeBedarf, P_DuengeBedarfFachlich, HD_FA, HD_VF, HD_LOD, HD_DNG, HD_DNG_RG) "
                               "VALUES (2, 2024, %1, %1, 'Schlag; %1', %2, %3, %4, 1, 3, 1, %5, 11.5, "
                               "'2021-03-01 00:00:00', 'C', 80, 30, 68.7, 25, 2, 8, 0, %6, %7)")
                    .arg(p)
                    .arg(1 + p % 17 * 0.25)
                    .arg(p % 2 + 1)
                    .arg(p % 5 == 0 ? 2 : 1)
                    .arg(p % 10 * 0.5)
                    .arg(p % 2 ? QStringLiteral("NULL") : QStringLiteral("60"))
                    .arg(p % 2 ? QStringLiteral("40") : QStringLiteral("NULL")));
            // The two crop rows, FruchtNr 1 and 2, differ only in that number.
            for (int fruit : {1, 2})
                c.Execute(QStringLiteral(
                              "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur, KulturGruppe, "
                              "TatsErtrag, Nmin_0_30, Nmin_30_60, Nmin_60_90, Nmin, Duengebedarf, BerechnungsDatum) "
                              "VALUES (2, 2024, %1, %2, 'Winterweizen', 1, 80, 20, 15, 10, 45, 187.5, "
                              "'2024-03-01 00:00:00')")
                              .arg(p)
                              .arg(fruit));
        }
        // All 3,000 inserts become visible in one commit.
        tx.commit();
    }
};

// Both benchmarks share this static fixture, built on first use before any timed loop.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Indexed by state.range(0); DenseRange(0, 3) walks exactly these four entries.
const List kLists[] = {List::Stickstoff, List::Phosphor, List::Herbst, List::HerbstNitratgebiet};
} // namespace

static void BM_RequirementListCsv(benchmark::State &state)
{
    Fixture &f = fixture();
    const List list = kLists[state.range(0)];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Each iteration overwrites the same liste.csv, always with the date 2025-01-31.
        RequirementExports::WriteCsv(f.c, list, 2, 2024, f.db.dir() + QStringLiteral("/liste.csv"), QDate(2025, 1, 31));
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    // The label names the list's template in the report.
    state.SetLabel(RequirementExports::TemplateName(list).toStdString());
}
BENCHMARK(BM_RequirementListCsv)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RequirementListWorkbook(benchmark::State &state)
{
    Fixture &f = fixture();
    const List list = kLists[state.range(0)];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The workbook call gets the temporary folder as a second path argument besides the target
        // file.
        RequirementExports::WriteWorkbook(f.c, list, 2, 2024, f.db.dir() + QStringLiteral("/liste.xlsx"), f.db.dir(),
                                          false, QDate(2025, 1, 31));
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.SetLabel(RequirementExports::TemplateName(list).toStdString());
}
BENCHMARK(BM_RequirementListWorkbook)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
