// The requirement window on a farm-year with 1,000 fields and 2,000 crops (offscreen): opening, and
// moving through 100 fields on the pages "Schlag-Grunddaten" and "Anbau".
#include "BenchMain.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "requirement/ui/TBedarfForm.h"
#include "store/RegionalSettings.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
// Each of these fields gets two Anbau rows below, which gives the 2,000 crops.
constexpr int kFields = 1000;

// Built on the first call and shared by every benchmark in the process. Each benchmark calls it
// before its timed loop, so the fill is never measured.
TempDatabase &farmYear()
{
    static TempDatabase db(TempDatabase::NewDatabase);
    // Guards the fill apart from the static database, so the rows are inserted once even though
    // this function runs for every benchmark.
    static bool filled = false;
    if (!filled) {
        TADOModConnection &c = db.connection();
        // All inserts run in one transaction, committed below, instead of about 3,000 separate
        // writes.
        TransactionScope tx(c);
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR) VALUES (2, 'Großbetrieb', 104)"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12)"));
        c.Execute(QStringLiteral(
            "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, Auswahl) "
            "VALUES (2, 224101, 'Winterweizen A, B', 1, 80, 78, 1), (2, 244101, 'Silomais', 1, 450, 430, 1)"));
        // Field p gets Parzelle and SchlagNr p and a Feldblock with p padded to ten digits (p = 7
        // gives 'DEBBLI0000000007'). Every third field (p % 3 == 0) gets BewirtschaftungsAuflagen
        // 2 and the rest get 1.
        for (int p = 1; p <= kFields; ++p) {
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, "
                    "BewirtschaftungsAuflagen, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, Durchwurzelungstiefe, "
                    "Phosphatgebiet, Kultur) VALUES (2, 2024, %1, %1, 'Schlag %1', 'DEBBLI%2', 5.5, %3, 1, 104, 45, 3, "
                    "1, 90, 1, 'Silomais')")
                    .arg(p)
                    .arg(p, 10, 10, QLatin1Char('0'))
                    .arg(p % 3 == 0 ? 2 : 1));
            // FruchtNr 1 is the 224101 crop and FruchtNr 2 the 244101 crop, the two rows inserted
            // into S_KulturenNP above.
            for (int n = 1; n <= 2; ++n)
                c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                                         "Kultur, TatsErtrag, "
                                         "KulturGruppe) VALUES (2, 2024, %1, %2, %3, '%4', 80, 1)")
                              .arg(p)
                              .arg(n)
                              .arg(n == 1 ? 224101 : 244101)
                              .arg(n == 1 ? QStringLiteral("Winterweizen A, B") : QStringLiteral("Silomais")));
        }
        tx.commit();
        // This is set only after the commit.
        filled = true;
    }
    return db;
}
} // namespace

static void BM_OpenWindow(benchmark::State &state)
{
    TADOModConnection &c = farmYear().connection();
    // Each iteration builds, shows and destroys a whole window. processEvents lets the queued show
    // and paint work run inside the timed part.
    for (auto _ : state) {
        TBedarfForm form(c, 2, 2024);
        form.show();
        QApplication::processEvents();
    }
}
// Five runs, with only mean, median and deviation reported.
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One iteration is one move to the next field (100 fields per window).
static void moveThroughFields(benchmark::State &state, TBedarfForm::Page page)
{
    TADOModConnection &c = farmYear().connection();
    TBedarfForm form(c, 2, 2024);
    form.show();
    form.showPage(page);
    QApplication::processEvents();
    int moved = 0;
    for (auto _ : state) {
        // At moves 0, 100, 200 and so on the cursor goes back to the first field, and each block
        // covers fields 2 to 101. With Iterations(100) this happens once per run.
        if (moved % 100 == 0)
            form.dsSchlag().First();
        form.dsSchlag().Next();
        QApplication::processEvents();
        ++moved;
    }
    // Reports the number of moves made, 100 per run.
    state.counters["fields"] = moved;
}

static void BM_MoveOnGrunddaten(benchmark::State &state)
{
    moveThroughFields(state, TBedarfForm::Page::Grunddaten);
}
// Fixing the iterations at 100 makes each run exactly one pass of 100 fields.
BENCHMARK(BM_MoveOnGrunddaten)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

static void BM_MoveOnAnbau(benchmark::State &state)
{
    moveThroughFields(state, TBedarfForm::Page::Anbau);
}
BENCHMARK(BM_MoveOnAnbau)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Set without checking QT_QPA_PLATFORM, and before the QApplication is built, because that is
    // where the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallGermanFormats();
    // Lives for the whole benchmark run.
    ScriptedDialogsGuard dialogs;
    return RunBenchmarks(argc, argv);
}
