// "Berechnen" of the phosphate requirement for every field of a farm year (1,000 fields with main,
// preceding and following crops, catch crops, four content classes); target under 0.5 s.
#include "BenchMain.h"
#include "TempDatabase.h"
#include "masterdata/FarmMasterData.h"
#include "requirement/PhosphateRequirement.h"
#include "store/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {
struct Fixture
{
    // The connection reference is declared after db, so it is bound only once db has been
    // constructed; swapping the two members would bind it to an unconstructed database.
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();
    Fixture()
    {
        c.Execute(
            QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR, Bundesland) VALUES (2, 'Hof', 104, 12)"));
        // The master data must exist before the next UPDATE and before the crop rows, because each
        // crop row is copied from the S_KulturenNP row whose FA_NR equals the field's main crop;
        // without it the INSERT … SELECT below inserts nothing.
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = Ertragsniveau + 5 WHERE BetriebsNr = 2"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12)"));
        // The 2,000 inserts of the loop share this one transaction, committed after the loop.
        TransactionScope tx(c);
        // The six codes are picked by offsets of p modulo 6 for the preceding crop (+1), the main
        // crop (+0), the first following crop (+2) and the second (+3).
        const int crops[] = {224101, 225101, 236101, 149301, 262101, 153301};
        for (int p = 1; p <= 1000; ++p) {
            // pGehalt cycles through 1 to 10; for p = 7 it is 8.0, and P2O5_Gehalt is 8 × 2.2914 =
            // 18.3312.
            const double pGehalt = 1.0 + (p % 10);
            // Traced for p = 1: P_Methode 2, Vorfrucht crops[2] = 236101, NPVFAbgefahren 1, main
            // crop crops[1] = 225101, Folgefrucht_1 crops[3] = 149301 and Folgefrucht_2 crops[4] =
            // 262101. Fields with p % 3 == 0 get no following crop, p % 3 == 2 only the first, and
            // p % 3 == 1 both.
            c.Execute(QStringLiteral(
                          "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                          "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                          "Durchwurzelungstiefe, P_Methode, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, "
                          "P_BerechnungsDatum, Vorfrucht, NPVFAbgefahren, HauptfruchtNummer, HFEinzelertrag, "
                          "Folgefrucht_1, FF1Einzelertrag, Folgefrucht_2, FF2Einzelertrag, ZFP0_NR, ZFP0_ERTRAG) "
                          "VALUES (2, 2024, %1, %1, 'DEBBLI0000000001', 5, 1, 1, 1, 104, 50, 3, 1, 90, %2, %3, %4, "
                          "'2022-03-01 00:00:00', '2024-03-01 00:00:00', %5, %6, %7, 70, %8, 60, %9, 50, 0, 0)")
                          .arg(p)
                          .arg(p % 2 + 1)
                          .arg(pGehalt)
                          .arg(pGehalt * 2.2914)
                          .arg(crops[(p + 1) % 6])
                          .arg(p % 2)
                          .arg(crops[p % 6])
                          .arg(p % 3 == 0 ? 0 : crops[(p + 2) % 6])
                          .arg(p % 3 == 1 ? crops[(p + 3) % 6] : 0));
            // The crop row takes HauptfruchtNummer, Kulturgruppe and Kultur from master data of
            // the same code as the field's HauptfruchtNummer, so field and crop agree.
            c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                                     "KulturGruppe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, "
                                     "Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum) SELECT 2, 2024, %1, 1, FA_NR, "
                                     "Kulturgruppe, Kultur, 14, 20, 20, 0, 1, 1, 40, '2024-03-01 00:00:00' FROM "
                                     "S_KulturenNP WHERE BetriebsNr = 2 AND FA_NR = %2")
                          .arg(p)
                          .arg(crops[p % 6]));
        }
        tx.commit();
    }
};
} // namespace

// The function-local static Fixture is built on the first call, before the timed loop, and is then
// reused by every iteration.
static void BM_PhosphateFarmYear1000Fields(benchmark::State &state)
{
    static Fixture f;
    int computed = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Each iteration calculates the same unchanged year; only the result of the last one is
        // reported.
        const PhosphateRequirement::YearResult r = PhosphateRequirement::CalculateYear(f.c, 2, 2024);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        computed = r.computed;
    }
    state.counters["Felder_berechnet"] = computed;
}
// With manual time only the duration passed to SetIterationTime counts, so fixture setup stays out
// of the figure.
BENCHMARK(BM_PhosphateFarmYear1000Fields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The Qt application object is created before any benchmark runs.
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
