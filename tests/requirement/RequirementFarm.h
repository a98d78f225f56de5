// The farm the requirement tests calculate on.
#pragma once

#include "masterdata/FarmMasterData.h"
#include "store/TADOModConnection.h"

#include <QString>

// Farm 2 "Hof" in the soil-climate region 104 of Brandenburg (12), with its copies of the reference
// master data and the fertilization year `year`.
inline void AddRequirementFarm(TADOModConnection &c, int year)
{
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR, Bundesland) VALUES (2, 'Hof', 104, 12)"));
    FarmMasterData::SyncFarmMasterData(c, 2);
    c.Execute(
        QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, %1, 12)").arg(year));
}

// Its test crops, both chosen: "Testweizen" (990101, 60 dt/ha, 0.8 kg P2O5/dt) and "Testraps" (990301,
// 40 dt/ha, 1.8 kg P2O5/dt).
inline void AddTestCrops(TADOModConnection &c)
{
    c.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, TatsErtrag, "
                             "Ertragsniveau, P2O5_HP, Auswahl) VALUES (2, 990101, 'Testweizen', 1, 60, 60, 0.8, 1), "
                             "(2, 990301, 'Testraps', 1, 40, 40, 1.8, 1)"));
}

// "Testweizen" after "Testraps" as the main crop of the field in 2024: Nmin 40 kg/ha, 60 dt/ha.
inline void AddTestWheatCrop(TADOModConnection &c, int parzelle)
{
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                             "KulturGruppe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, "
                             "Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum, TatsErtrag, Vorfrucht) VALUES "
                             "(2, 2024, %1, 1, 990101, 1, 'Testweizen', 14, 20, 20, 0, 1, 1, 40, "
                             "'2024-03-01 00:00:00', 60, 990301)")
                  .arg(parzelle));
}
