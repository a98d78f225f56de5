// "Berechnen" for a whole farm year (1,000 fields, 2,000 crops, organic records of the year before)
// in the farm-year form of the groups 20, 35 and 25, against one plain UPDATE of the same rows.
#include "Dialogs.h"
#include "FarmMasterData.h"
#include "NitrogenRequirement.h"
#include "TempDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {
struct Fixture
{
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();
    Fixture()
    {
        c.Execute(
            QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR, Bundesland) VALUES (2, 'Hof', 104, 12)"));
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = Ertragsniveau + 5 WHERE BetriebsNr = 2"));
        TransactionScope tx(c);
        const int crops[] = {224101, 225101, 236101, 149301, 256201, 262101, 153301, 252201};
        for (int year : {2023, 2024}) {
            c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, %1, 12)")
                          .arg(year));
            for (int p = 1; p <= 1000; ++p) {
                const bool grass = crops[p % 8] == 256201 || crops[p % 8] == 252201;
                c.Execute(QStringLiteral(
                              "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                              "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                              "Durchwurzelungstiefe, GL_Bodenart) VALUES (2, %1, %2, %2, 'DEBBLI0000000001', 5, %3, 1, "
                              "%4, 104, 50, %5, %6, 90, %7)")
                              .arg(year)
                              .arg(p)
                              .arg(p % 5 == 0 ? 2 : 1)
                              .arg(grass ? 2 : 1)
                              .arg(p % 6 + 1)
                              .arg(p % 40)
                              .arg(grass ? p % 5 + 1 : 0));
                for (int nr = 1; nr <= (year == 2024 ? 2 : 1); ++nr)
                    c.Execute(
                        QStringLiteral(
                            "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                            "KulturGruppe, Probenahmetiefe, Kultur, Zwischenfrucht, Vorfrucht, Nmin_0_30, "
                            "Nmin_30_60, Nmin_60_90, Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum) SELECT 2, "
                            "%1, %2, %3, FA_NR, Kulturgruppe, Probenahmetiefe, Kultur, 14, 224101, 20, 15, 5, "
                            "%4, %5, 40, '%1-03-01 00:00:00' FROM S_KulturenNP WHERE BetriebsNr = 2 AND FA_NR = %6")
                            .arg(year)
                            .arg(p)
                            .arg(nr)
                            .arg(p % 3 == 0 ? 4 : 1)
                            .arg(p % 4 == 0 ? 3 : 1)
                            .arg(crops[(p + nr) % 8]));
            }
        }
        // Two organic applications per field in the year before.
        c.Execute(QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngGrpNummer, TaVerfNr, "
            "Menge, NT, NH4N) SELECT BetriebsNr, Jahr, Parzelle, ID, '2023-04-01 00:00:00', 2, 1, 1, 20, 4, 2 "
            "FROM Anbau WHERE Jahr = 2023"));
        c.Execute(QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngGrpNummer, TaVerfNr, "
            "Menge, NT, NH4N) SELECT BetriebsNr, Jahr, Parzelle, ID, '2023-06-01 00:00:00', 2, 5, 0, 10, 8, 0 "
            "FROM Anbau WHERE Jahr = 2023"));
        tx.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double berechnenSeconds(Fixture &f)
{
    QElapsedTimer t;
    t.start();
    const NitrogenRequirement::YearResult r = NitrogenRequirement::CalculateYear(f.c, 2, 2024);
    benchmark::DoNotOptimize(r.computed);
    return t.nsecsElapsed() / 1e9;
}

double plainUpdateSeconds(Fixture &f)
{
    QElapsedTimer t;
    t.start();
    f.c.Execute(QStringLiteral(
        "UPDATE Anbau SET Duengebedarf = IFNULL(Duengebedarf, 0) + 0 WHERE BetriebsNr = 2 AND Jahr = 2024"));
    return t.nsecsElapsed() / 1e9;
}
} // namespace

static void BM_BerechnenFarmYear2000Crops(benchmark::State &state)
{
    Fixture &f = fixture();
    double calc = 0, plain = 0;
    for (auto _ : state) {
        calc = berechnenSeconds(f);
        state.SetIterationTime(calc);
        plain = plainUpdateSeconds(f);
    }
    state.counters["Berechnen_s"] = calc;
    state.counters["PlainUpdate_s"] = plain;
    state.counters["Ratio"] = plain > 0 ? calc / plain : 0;
}
BENCHMARK(BM_BerechnenFarmYear2000Crops)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
