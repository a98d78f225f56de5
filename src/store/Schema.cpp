/*
 * Describes the program's SQLite tables in a compact text form and turns those descriptions into
 * SQL. The anonymous helpers parse each "Name:Type" list into ColumnDef records, which the Schema
 * functions look up by name and render as CREATE TABLE, trigger, index and view statements run
 * through a TADOModConnection. Counter numbering is kept in a separate table named by
 * kCounterTable: CreateTable seeds a row there and installs two insert triggers, RepairCounter
 * installs them later for tables that lack them, and DropTable deletes the row. CreateFullSchema
 * builds the core database in order: tables, the reference farm, the Merk row, fixed list rows and
 * the views.
 */
#include "store/Schema.h"

#include "store/DatabaseError.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

#include <QRegularExpression>

// Matches names without regard to case and answers the first match, so "betriebsnr" finds
// "BetriebsNr". The pointer points into columns and stays usable only while this TableDef and its
// column vector are unchanged; null when no column has the name.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Answers the first column of type Counter, or null when there is none; each table built in this
// file has at most one, so CounterTriggerSql, CreateTable and RepairCounter treat it as the
// table's only automatic number.
const ColumnDef *TableDef::counterColumn() const
{
    for (const ColumnDef &c : columns)
        if (c.type == ColType::Counter)
            return &c;
    return nullptr;
}

namespace {

// Column lists in a compact form: "Name:Type" separated by blanks. Types: C counter, I integer,
// S smallint, F float, V<n> varchar(n), T long text, D datetime, B bit. A trailing "!" gives the
// column the default NULL. "Name{1-5}" stands for Name1 ... Name5.
std::vector<ColumnDef> columns(const char *spec)
{
    std::vector<ColumnDef> out;
    // Splits a name like "P_VJ_{1-5}" into the text before the braces, the first and last number,
    // and the text after them; being static, the pattern is compiled once for all calls.
    static const QRegularExpression range(QStringLiteral("^(.*)\\{(\\d+)-(\\d+)\\}(.*)$"));
    // Any run of whitespace separates tokens and empty pieces are dropped, so a blank at the end
    // of a joined literal or at the end of a spec adds no column.
    const QStringList tokens =
        QString::fromUtf8(spec).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        // The last colon splits name from type, so the type is whatever follows it, e.g. "V80" in
        // "Betriebsname:V80".
        const qsizetype colon = token.lastIndexOf(QLatin1Char(':'));
        Q_ASSERT(colon > 0);
        const QString name = token.left(colon);
        QString type = token.mid(colon + 1);
        ColumnDef def;
        // The "!" is removed before the type letter is read, so "NH4:F!" becomes a Float column
        // with nullDefault set, which CreateTableSql writes as DEFAULT NULL instead of DEFAULT 0.
        if (type.endsWith(QLatin1Char('!'))) {
            def.nullDefault = true;
            type.chop(1);
        }
        // Only the first character decides the type; the rest of the type text counts only for V,
        // where it is the length.
        switch (type.at(0).toLatin1()) {
        case 'C':
            def.type = ColType::Counter;
            break;
        case 'I':
            def.type = ColType::Integer;
            break;
        case 'S':
            def.type = ColType::SmallInt;
            break;
        case 'F':
            def.type = ColType::Float;
            break;
        case 'V':
            def.type = ColType::VarChar;
            // "V80" gives length 80, which CreateTableSql uses both in VARCHAR(80) and in the
            // length check.
            def.length = type.mid(1).toInt();
            break;
        case 'T':
            def.type = ColType::Text;
            break;
        case 'D':
            def.type = ColType::DateTime;
            // Date columns are marked noDefault, and CreateTableSql writes neither NOT NULL nor a
            // default for them, so they start out NULL in new rows.
            def.noDefault = true;
            break;
        case 'B':
            def.type = ColType::Bit;
            break;
        default:
            Q_ASSERT(false);
        }
        // The range is expanded after the type is parsed, so every generated column gets the same
        // type and flags: "VJ{1-5}:S" yields VJ1 to VJ5, all SmallInt, and "TatsErtrag_{18-30}:F"
        // yields thirteen Float columns TatsErtrag_18 to TatsErtrag_30.
        const auto m = range.match(name);
        if (m.hasMatch()) {
            // Both bounds are included; a first number above the last produces no column at all.
            for (int i = m.captured(2).toInt(); i <= m.captured(3).toInt(); ++i) {
                ColumnDef d = def;
                d.name = m.captured(1) + QString::number(i) + m.captured(4);
                out.push_back(d);
            }
        } else {
            def.name = name;
            out.push_back(def);
        }
    }
    return out;
}

QStringList keys(const char *list)
{
    // "BetriebsNr,Jahr" gives two names; an empty text gives an empty list, which leaves a table
    // without a primary key. Names are not trimmed, so a blank after a comma would become part of
    // the name.
    return QString::fromUtf8(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Builds one table definition from its name, column spec, comma list of key columns and foreign
// keys; by default the table has no key and no foreign keys.
TableDef table(const char *name, const char *spec, const char *primaryKey = "",
               std::vector<ForeignKeyDef> foreignKeys = {})
{
    TableDef t;
    t.name = QString::fromUtf8(name);
    t.columns = columns(spec);
    t.primaryKey = keys(primaryKey);
    t.foreignKeys = std::move(foreignKeys);
    // Key columns other than the counter are marked noDefault so CreateTableSql gives them NOT
    // NULL; the name test is case-sensitive, so a key must be spelled exactly as its column. A
    // counter in the key gets no NOT NULL, so an insert may leave it NULL and the "_Zaehler_neu"
    // trigger from CounterTriggerSql fills it.
    for (ColumnDef &c : t.columns)
        if (c.type != ColType::Counter && t.primaryKey.contains(c.name))
            c.noDefault = true;
    return t;
}

// Both column lists are comma lists read by keys and pair up by position, e.g. Dung's
// BetriebsNr,Jahr,Parzelle,ProbenID against Anbau's BetriebsNr,Jahr,Parzelle,ID.
ForeignKeyDef fk(const char *cols, const char *parent, const char *parentCols)
{
    return ForeignKeyDef{keys(cols), QString::fromUtf8(parent), keys(parentCols)};
}

// The working tables in creation order: each table with a foreign key comes after the table it
// refers to, along the chain Betriebe, DuengeJahr, Schlag, Anbau, Dung.
std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;
    t.push_back(table("Betriebe",
                      "ID:C Betriebsname:V80 Bundesland:S SitzStrasse:V50 SitzPLZ:V8 SitzOrtNr:I "
                      "SitzOrtsTeilNr:I SitzOrt:V40 SitzOrtsTeil:V80 BKR:S SitzTelefon:V20 SitzEmail:V50 "
                      "EU_NUMMER:V16 Hoehe:S Niederschlag:S Kreis:V30 DuengejahrOffset:S KreisNr:S Gesperrt2020:S",
                      "ID"));
    t.push_back(table("DuengeJahr",
                      "BetriebsNr:I Duengejahr:S Ackerland:F Gruenland:F Brache:F Betriebsgroesse:F ID:C "
                      "ErstellungsDatum:D VJ{1-5}:S Saldo_N:F Saldo_P:F Saldo_K:F B_FF:F B_RF:F B_GF:F "
                      "Bundesland:S IsOeko:B BeginDuengejahr:D EndeDuengejahr:D IsFlaeche:B IsSchlag:B IsHoftor:B "
                      "OEKO_GRUPPE:S GV:F GFFlaecheAckerfutter:F GFFlaecheGruenland:F Tierauswahl:S "
                      "ErstellungsDatumSSTR:D N_VJ_1:F N_VJ_2:F P_VJ_{1-5}:F K_VJ_{1-5}:F N_DEPO:F N_AJ:F P_AJ:F "
                      "K_AJ:F BILANZ_BASIS:S Par_{1-25}:F ErstellungsdatumAufzeichnungBedarf:D Flaeche170kg:F",
                      "BetriebsNr,Duengejahr", {fk("BetriebsNr", "Betriebe", "ID")}));
    // Merk gets neither a primary key nor a counter column; its row is written by InsertMerkRow.
    t.push_back(table("Merk", "BetriebsNr:I Jahr:S VersionNummer:S ZuschlagErlaubt:S ZuschlagGrund_{1-4}:V22 "
                              "ZuschlagHinweis_{1-4}:V70 ZuschlagsWert_{1-4}:S MaxKulturGruppe:S FN:I FC:I "
                              "VersionUnterNummer:S Geoeffnet:D Geschlossen:D"));
    t.push_back(table("Schlag",
                      "BetriebsNr:I Jahr:S Parzelle:I Feldblock:V30 ID:C SchlagNr:I SchlagName:V100 Groesse:F "
                      "BewirtschaftungsAuflagen:S Zwischenfrucht:S ZwischenfruchtText:V100 KulturGruppe:S "
                      "FRU_ARTGRNR:I AlGlSonst:S ALoderGL:S Stickstoffnachlieferung:F StickstoffnachlieferungOD:F "
                      "HumusGroesserVier:B GL_Bodenart:S GL_BG:V55 P_Gehalt:F P2O5_Gehalt:F P_AnalyseDatum:D "
                      "P_Methode:S P_GehaltsKlasse:V1 P2O5_Bedarfswert:F P2O5_OGes:F P2O5_MGes:F P_Hauptfrucht:F "
                      "P2O5_FF_1:F P2O5_FF_2:F PNachlieferungHF:F PNachlieferungFF1:F PNachlieferungFF2:F "
                      "P_DR_Datum:D N_DR_Datum:D P2O5_ZuAbBoden:F P2O5_DuengeBedarf:F P2O5_DuengeBedarfFachlich:F "
                      "P2O5_EGes:F P_ZuAbBoden:F P_DuengeBedarf:F P_DuengeBedarfFachlich:F P_EGes:F "
                      "P_BerechnungsDatum:D Folgefrucht_1:I Folgefrucht_2:I FF1_Name:V160 FF2_Name:V160 "
                      "FF1IsEinzelErtrag:B FF1Einzelertrag:F FF2IsEinzelErtrag:B FF2Einzelertrag:F "
                      "FF1Ertragsniveau:F FF2Ertragsniveau:F NPFF_1Abgefahren:B P_AbVorFruchtNP:F "
                      "P2O5_AbVorFruchtNP:F P2O5_AbFolgeFruchtNP:F P2O5_AbHauptFruchtNP:F P2O5_AbFruchtNP:F "
                      "GemueseModus:B P_Jahre:S P_Kulturen:S OEKO:B PhGroesserSieben:B OhneZuAbGK:B "
                      "Phosphatgebiet:S BG:S BGText:V50 SteingehaltKrume:S Durchwurzelungstiefe:S BKR:S AZ:S FA:S "
                      "MDAE3:F Nmin_0_30:F Nmin_30_60:F Nmin_60_90:F Quelle_0_30:S Quelle_60_90:S Nmin:F "
                      "BerechnungsDatum:D KeineDuengung:B HP_TM_Umr:F VorfruchtErtrag:F VFTatsErtrag:F "
                      "VFErtragsniveau:F Bundesland:S PEntzugHF:F PEntzugFF1:F PEntzugFF2:F PDuengebedarfHF:F "
                      "PDuengebedarfFF1:F PDuengebedarfFF2:F PEntzugZFP0:F PEntzugZFP1:F PEntzugZFP2:F "
                      "GemueseHinweis:V100 ZFP0_NR:I ZFP0_NAME:V160 ZFP0_ERTRAG:F ZFP0_P2O5:F ZFP1_NR:I "
                      "ZFP1_NAME:V160 ZFP1_ERTRAG:F ZFP1_P2O5:F ZFP2_NR:I ZFP2_NAME:V160 ZFP2_ERTRAG:F "
                      "ZFP2_P2O5:F P2O5_HPO:F P2O5_NPO:F P2O5_HP:F P2O5_NP:F NP_HP_Verh:F NPAbgefahren:B "
                      "NPVFAbgefahren:B Teilflaechen:V255 FA_NR:I Kultur:V70 Kultur_ID:I NutzungsForm:S HD_FA:S "
                      "HD_VF:S HD_LOD:B HD_DNG:F HD_DNG_RG:F BerechnungsDatumHD:D TatsErtrag:F Vorfrucht:I "
                      "VFEinzelertrag:F HauptfruchtNummer:I HFEinzelertrag:F HF_Name:V160 VF_Name:V160 "
                      "StickstoffnachlieferungWRWGH:F AbzugNausMistKompost:F Ertragsniveau:F IsEinzelErtrag:B "
                      "Einzelertrag:F Stickstoffbedarfswert:F Probenahmetiefe:S ZuschlagErtrag:F AbschlagErtrag:F "
                      "ZuschlagRohprotein:F BezuggsErtragsdifferenz:F Rohprotein:F N_Bindung_ha:S "
                      "N_Bindung_dt_FM:F N_Bindung_dt_FM_gr10P:F N_Bindung_ha_gr10P:S Ertragsdifferenz:F "
                      "TatsRohprotein:F Leguminosenanteil:F KannHerbstDuengung:B MaxFruchtNr:S "
                      "SonstigDuengebeschraenkung:B",
                      "BetriebsNr,Jahr,Parzelle", {fk("BetriebsNr,Jahr", "DuengeJahr", "BetriebsNr,Duengejahr")}));
    t.push_back(table("Anbau",
                      "BetriebsNr:I Jahr:S Parzelle:I Feldblock:V30 ID:C OldID:I HauptfruchtNummer:I Vorfrucht:I "
                      "VorfruchtText:V160 Zwischenfrucht:S ZwischenfruchtText:V60 KulturGruppe:S Kultur:V180 "
                      "FRU_ARTGRNR:I AlGlSonst:S ALoderGL:S Ertragsniveau:F Stickstoffbedarfswert:F "
                      "BezuggsErtragsdifferenz:F ZuschlagErtrag:F AbschlagErtrag:F Rohprotein:F "
                      "ZuschlagRohprotein:F Probenahmetiefe:F NP_HP_Verh:F P2O5_HP:F P2O5_NP:F P2O5_HPO:F "
                      "P2O5_NPO:F VfAbschlag:F ZfAbschlag:F Ertragsdifferenz:F ZuAbschlagErtrag:F "
                      "Stickstoffnachlieferung:F StickstoffnachlieferungOD:F StickstoffnachlieferungLegum:F "
                      "RohproteinDifferenz:F ZuAbschlagRohprotein:F ZuschlagFolie:F Duengebedarf:F "
                      "VorfruchtGanzePflanzeAbgefahren:B Is1MonatVorher:B TatsErtrag:F TatsRohprotein:F "
                      "Leguminosenanteil:F IsFolie:B NPAbgefahren:B NPVFAbgefahren:B HP_TM_Umr:F "
                      "VorfruchtErtrag:F FruchtNr:S IsEinzelErtrag:B Einzelertrag:F VFIsEinzelErtrag:B "
                      "VFEinzelertrag:F VFTatsErtrag:F VFErtragsniveau:F ProbenID:I IsLegum:S "
                      "HumusGroesserVier:B GemueseHinweis:V100 OEKO:B Nmin_0_30:F Nmin_30_60:F Nmin_60_90:F "
                      "Quelle_0_30:S Quelle_60_90:S Nmin:F BerechnungsDatum:D N_Bindung_ha:S N_Bindung_dt_FM:F "
                      "N_Bindung_dt_FM_gr10P:F N_Bindung_ha_gr10P:S KeineDuengung:B GL_Bodenart:S GL_BG:V55 FA:S "
                      "MDAE3:F BG:S BKR:S AZ:S SteingehaltKrume:S Durchwurzelungstiefe:S NutzungsForm:S "
                      "KannHerbstDuengung:B StickstoffnachlieferungHD:F StickstoffnachlieferungWRWGH:F "
                      "AbzugNausMistKompost:F N_DR_Datum:D RotesGebiet:S ErnteHauptfrucht:D",
                      "BetriebsNr,Jahr,Parzelle,ID",
                      {fk("BetriebsNr,Jahr,Parzelle", "Schlag", "BetriebsNr,Jahr,Parzelle")}));
    // A Dung row belongs to a crop through ProbenID, which holds the ID of an Anbau row of the
    // same farm, year and field.
    t.push_back(table("Dung",
                      "BetriebsNr:I Jahr:S Parzelle:I ID:C ProbenID:I OldProbenID:I Datum:D OrgDngNummer:I "
                      "OrgDng:V70 OrgDngGrpNummer:S NT:F NH4N:F Menge:F N_Menge:F P_Menge:F P2O5_Menge:F "
                      "N_Angerechnet:F P2O5_Angerechnet:F P_Angerechnet:F P:F P2O5:F IsEigenanfall:S Bundesland:S "
                      "ProbenID_Alt:I ArtNr:I Kategorie:S DngNummer:I Dng:V100 DngGrpNummer:S GruppeNr:S "
                      "WeideTiere:F WeideTage:S IsLegumPauschal:S N_Bindung_ha:S N_Bindung_dt_FM:F "
                      "N_Bindung_dt_FM_gr10P:F N_Bindung_ha_gr10P:S Leguminosenanteil:F IsGL:S "
                      "KannHerbstDuengung:B N_AnrechenbarAL:F N_AnrechenbarGL:F IstHerbstDuengung:B TaVerfNr:S "
                      "Nges:F Nverf:F Pges:F Herkunft_Nr:S TM:F VERLUST_WEIDE:F",
                      "BetriebsNr,Jahr,Parzelle,ID",
                      {fk("BetriebsNr,Jahr,Parzelle,ProbenID", "Anbau", "BetriebsNr,Jahr,Parzelle,ID")}));
    // S_AndereStoffe has no counter column; its key is the farm together with StoffNr.
    t.push_back(table("S_AndereStoffe",
                      "BetriebsNr:I Stoff:V50 StoffNr:I StoffGruppe:V30 StoffGruppeNr:S N:F P2O5:F P:F K2O:F K:F "
                      "TM:F NH4:F Herkunft_Nr:S",
                      "BetriebsNr,StoffNr", {fk("BetriebsNr", "Betriebe", "ID")}));
    t.push_back(table("S_KulturenNP",
                      "BetriebsNr:I FRU_ART_NR:I ID:C Auswahl:B InvekosNummer:I FA_NR:I FRUCHTART:V160 "
                      "FRU_ARTGRNR:I FRU_ARTGR:V35 Kulturgruppe:S Nutzungsart:V11 ID_Alt:I Kultur:V70 "
                      "Ertragsniveau:S TatsErtrag:F NP_HP_Verh:F Stickstoffbedarfswert:S "
                      "BezuggsErtragsdifferenz:S ZuschlagErtrag:S AbschlagErtrag:S Probenahmetiefe:S Rohprotein:F "
                      "ZuschlagRohprotein:S VfAbschlag:F FA_NR_Neu:I ALoderGL:S P2O5_HP:F P2O5_NP:F AlGlSonst:S "
                      "HP_TM_Umr:F Datenherkunft:V255 KeineDuengung:S DatenQuelle:V255 NP_HP_VerhO:F "
                      "KALMO_Nr:V255 IsEinzelErtrag:B MICODE:S FA_Code:S GemueseHinweis:V100 P2O5_HPO:F "
                      "P2O5_NPO:F BILANZ_FA_NR:I TatsErtrag_{18-30}:F TatsErtrag_VJ:F IsLegum:S "
                      "N_BindungMittl_Ertrag:S N_Bindung_ha:S N_Bindung_dt_FM:F N_Bindung_dt_FM_gr10P:F "
                      "N_Bindung_ha_gr10P:S TatsErtragRG_{18-30}:F TatsErtragRG:F TS:S",
                      "BetriebsNr,ID", {fk("BetriebsNr", "Betriebe", "ID")}));
    t.push_back(table("S_MinDung",
                      "BetriebsNr:I Duengemittel:V50 DuengeMittelNr:I DuengerGruppe:V19 DuengerGruppeNr:S "
                      "Auswahl:B N:F P2O5:F P:F K2O:F K:F ID:C Herkunft_Nr:S IstEigen:I",
                      "BetriebsNr,ID", {fk("BetriebsNr", "Betriebe", "ID")}));
    t.push_back(table("S_OrgDung",
                      "BetriebsNr:I OrgDngNummer:I OrgDngGrpNummer:S OrgDngGrp:V60 TaVerfNr:S "
                      "TierartVerfahrenGrp:V50 GruppeNr:S Gruppe:V60 OrgDng:V70 TM:F NT:F NH4:F! P:F P2O5:F K:F "
                      "K2O:F Auswahl:B TaVerf:V50 Abzug:F Rest:F OrgDngGrpNummer_Temp:I OEKO_GRUPPE:S ID:C "
                      "D_Kuerzel:V50 TaVerfNrNeu:S Herkunft_Nr:S Aufbringverluste:F Aufbringverluste2020:F "
                      "IstPflanzlich:B KannBiogas:B Biogasverluste:F IstEigen:I N_AnrechenbarAL:F "
                      "N_AnrechenbarGL:F N_AnrechenbarALWert:F N_AnrechenbarGLWert:F P2O5_Gehalt:F",
                      "BetriebsNr,ID", {fk("BetriebsNr", "Betriebe", "ID")}));
    t.push_back(table("S_Tiere",
                      "TA_NR:S ID:C TIERGRUPPE_NR:S FoersterCode:V4 TIERART:V117 N_ANFALL:F P_ANFALL:F K_ANFALL:F "
                      "VERLUST_STALL_STALLMIST:S VERLUST_STALL_GUELLE:S VERLUST_STALL_FELD_STALLMIST:S "
                      "VERLUST_STALL_FELD_GUELLE:S VERLUST_WEIDE:F KATEGORIE_JAHR:V14 GROBFUTTER_N:F "
                      "GROBFUTTER_P:F GROBFUTTER_K:F Auswahl:B TIERGRUPPE:V4 NACH_DUEV:S NACH_TB_AF:S NACH_FV:S "
                      "GV:F BetriebsNr:I IsGrobfutterfresser:B VERLUST_STALL_FELD_GUELLE_2020:S TB_Foerderung:S "
                      "Fuetterung:S DueV:S Tierauswahl:S",
                      "BetriebsNr,ID", {fk("BetriebsNr", "Betriebe", "ID")}));
    // List and reference tables (dropped and created again on creation and upgrade).
    t.push_back(table("Befehle",
                      "B_GruppeNr:I B_Nr:I B_GruppenText:V100 B_Text:V100 B_1:T B_2:T B_Erklaerung:V255 ID:C "
                      "AL_Nrn:V20 GL_Nrn:V20 Gem_Nrn:V20 NeuB_GruppeNr:I NeuB_Nr:I Nr:I"));
    // GLBoden has neither key nor counter; its six rows come from InsertFixedRows.
    t.push_back(table("GLBoden", "GL_BG_NR:S GL_BG:V55"));
    t.push_back(table("S_Bewaufl", "ID:C Bewirtschaftungsauflagen:V40 KurzBez:V2 TabellenKennung:V2"));
    t.push_back(table("S_BewauflP", "ID:C Bewirtschaftungsauflagen:V40 KurzBez:V2 TabellenKennung:V2"));
    t.push_back(table("S_Zwifru", "ID:C Fruchtart:V60 Mindestabschlag:F N_BindungMittl_Ertrag:S N_Bindung_ha:S "
                                  "N_Bindung_dt_FM:F N_Bindung_dt_FM_gr10P:F P2O5_HP:F P2O5_HPO:F HP_TM_Umr:F Nr:I"));
    t.push_back(table("S_PBilanzwerteNeu", "GK:V1 BW_AL:F BW_GL:F ID:C Nr:I"));
    t.push_back(table("S_Orte",
                      "BLCODE:S ORT:V40 ORTSTEIL:V80 BKR:S KreisNr:S GemeindeNr:V3 OrtsNr:I OrtsteilNr:I PLZ:V5 "
                      "ID:C Kreis:V30"));
    t.push_back(table("S_OD_AusbringVerluste",
                      "GruppeNr:S Gruppe:V60 TaVerfNr:S TaVerf:V50 Abzug:F Rest:F D_Kuerzel:V50 "
                      "Aufbringverluste:F Aufbringverluste2020:F IstPflanzlich:B KannBiogas:B Biogasverluste:F "
                      "N_AnrechenbarAL:F N_AnrechenbarGL:F NPGruppeNr:S NPGruppe:V60"));
    t.push_back(table("DBA_Daten",
                      "FRUCHTART:V160 ID:C NU_Code_BB:S NU_Code_ST:S NU_Pos_BB:S NU_Pos_ST:S Nutzung_BB:V165 "
                      "Nutzung_ST:V165 Anzeige_BB:V160 Anzeige_ST:V160 FA_NR_STAMM:I FRU_ART_NR:I FA_NR:I "
                      "FRU_ARTGRNR:I FRU_ARTGR:V35 Kulturgruppe:S Kultur:V60 Nutzungsart:V11 Ertragsniveau:S "
                      "IsNeu:S FA_NR_STAMM_NEU:I Nr:I"));
    return t;
}

// The webKALMO code tables and working tables; created by the export set-up, not with the core schema.
std::vector<TableDef> buildExchangeTables()
{
    // Each of the four exchange layouts is used for two tables, a data table and its Temp twin, so
    // both have identical columns.
    const char *anbau =
        "IDX:I Kultur:V180 VorfruchtText:V160 Betriebsnr:V255 Feldstuecknr:I SchlagNr:I Erntejahr:S SchlagName:V100 "
        "Flaeche:F Feldblock:V30 Ackerzahl:S Bodenart:I Entstehung:I durchwurzelbareBodentiefe:S HoeheUeberNN:I "
        "Steinigkeit:S Wasserschutzgebiet:V255 BodenKlimaRaum:S Humuseinstufung:I DatumAnbauVorfrucht:D VF_NR:I "
        "Vorfrucht:V255 BracheVF:V255 Vorfruchtertrag:I VorfruchtNebenprodukt:I DatumAnbauFrucht:D HF_NR:I "
        "Fruchtart:V255 "
        "ErwartungsertragFM:F ErwartungsertragTM:F Rohproteingehalt:F AnzahlSchnitte:I Weideanteil:I "
        "AnteilLeguminosen:F ZuschlagFolie:F FolieOderVlies:V255 Verwendung:I Beregnung:I StabilisierteNDuenger:V255 "
        "ArtBestellung:V255 BBCH:I Pflanzendichte:I Vegetationsbeginn:D ErheblicheBlattverluste:V255 "
        "Sprossfrischmasse:F Nitratgebiet:V255 IstDieKulturEineZweitfrucht:V255 EinsatzStabiDuenger:V255 "
        "FruchtNebenprodukt:I ZwischenfruchtAbgefroren:V255 HumusGroesserVier:B GL_Bodenart:S AlGlSonst:S FruchtNr:S "
        "ID:C KulturNivaro:V180";
    const char *nmin =
        "IDX:I Betriebsnr:V255 Parzelle:I SchlagNr:I Erntejahr:S DatumAnbauFrucht:D FA_NR:I KalmoNrFrucht:V255 "
        "Kultur_Nivaro:V180 KulturGruppe:S LaborNummer:V255 DatumNMinUntersuchung:D NMin:F Nmin_0_30:F Nmin_30_60:F "
        "Nmin_60_90:F Quelle_0_30:S Steinfrei:V255 Richtwert:V255 ID:C ProbeNr:I";
    const char *org =
        "IDX:I Betriebsnr:V255 Parzelle:I SchlagNr:I Erntejahr:S DatumAnbauFrucht:V255 FA_NR:I KalmoNrFrucht:V255 "
        "DatumOrgDuengung:D DngNummer:I KalmoDngNummer:V255 DuengerartTier:V255 BezeichnungDuengerart:V100 "
        "Fruchtart:V255 Menge:F TS:F N:F NH4N:F P:F K:F MG:F S:F PARKOR:V255 ZwischenfruchtAbgefr:V255 "
        "MindestWirksamkeit:F MengeGesamt:F Zufuhr:V255 TaVerfNr:S ID:C";
    const char *min =
        "IDX:I Betriebsnr:V255 Parzelle:I SchlagNr:I Erntejahr:S DatumAnbauFrucht:V255 FA_NR:I KalmoNrFrucht:V255 "
        "DatumMinDuengung:D DngNummer:I DngNummerKalmo:I BezeichnungDuengerart:V100 Menge:F N:F P:F K:F MG:F "
        "S:F CaO:F PARKOR:V255 ID:C";
    std::vector<TableDef> t;
    // Anzahl_Schnitte and Weideanteil_ here and Min_Code in KalmoMD are the exchange columns
    // created with DEFAULT NULL; every other non-date exchange column gets 0 or the empty text.
    t.push_back(table("AlleKalmoKulturen",
                      "Nivaro:V68 Fruchtcode_in_Nivaro:V4 FA_NR:I Code_in_webKALMO:V4 Bennung_in_webKALMO:V64 "
                      "Winter_Sommerung_o_Gemuese:V16 Datum_Anbau_als_Vorfrucht:V10 Datum_Anbau_als_Hauptfrucht:V9 "
                      "Anzahl_Schnitte:S! Weideanteil_:S!"));
    t.push_back(table("KalmoFA", "Fruchtartencode:V4 Fruchtart:V64"));
    t.push_back(table("KalmoMD", "Duengemittel:V42 DuengeMittelNr:S Min_Code:S! MinDunge:V38"));
    t.push_back(table("KalmoOD", "OrgDngNummer:S OrgDngNivaro:V58 OrgDng:V41 org_code:V3 Doppelt:S"));
    t.push_back(table("S_OD_VerlusteEigen", "TaVerfNr:S Code_webKALMO:V3 DA_webKALMO:V37"));
    // Where the rows of an imported code list came from (no row: the shipped list).
    t.push_back(table("KalmoCodeHerkunft", "Liste:V32 Datei:V255 Eingelesen:D"));
    t.push_back(table("KalmoAnbau", anbau));
    t.push_back(table("KalmoAnbauTemp", anbau));
    t.push_back(table("KalmoNMin", nmin));
    t.push_back(table("KalmoNMinTemp", nmin));
    t.push_back(table("KalmoOrgDung", org));
    t.push_back(table("KalmoOrgDungTemp", org));
    t.push_back(table("KalmoMinDung", min));
    t.push_back(table("KalmoMinDungTemp", min));
    return t;
}

// Maps a column to its SQL type word; only VarChar carries its length, e.g. VARCHAR(80).
QString typeName(const ColumnDef &c)
{
    switch (c.type) {
    case ColType::Counter:
        return QStringLiteral("COUNTER");
    case ColType::Integer:
        return QStringLiteral("INTEGER");
    case ColType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ColType::Float:
        return QStringLiteral("FLOAT");
    case ColType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(c.length);
    case ColType::Text:
        return QStringLiteral("TEXT");
    case ColType::DateTime:
        return QStringLiteral("DATETIME");
    case ColType::Bit:
        return QStringLiteral("BIT");
    }
    // Reached only for a value outside the enumeration; the column would then be written without a
    // type.
    return QString();
}

// Wraps a name in double quotes; used for the constraint and trigger names, which contain blanks
// or umlauts, e.g. "Betriebsname höchstens 80 Zeichen".
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

} // namespace

namespace Schema {

// Built on the first call and never changed afterwards, so pointers handed out by FindTable and
// TableDef::column stay valid for the rest of the run; C++ makes the first initialisation of the
// static happen once even with concurrent callers.
const std::vector<TableDef> &Tables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// Built once like Tables; FindTable, CreateTable and RepairCounter reach these tables too, while
// CreateFullSchema does not create them.
const std::vector<TableDef> &ExchangeTables()
{
    static const std::vector<TableDef> tables = buildExchangeTables();
    return tables;
}

// Searches the core tables before the exchange tables and returns the first match ignoring case;
// null for unknown names, which CreateTable turns into false and RepairCounter into doing nothing.
const TableDef *FindTable(const QString &name)
{
    for (const auto *list : {&Tables(), &ExchangeTables()})
        for (const TableDef &t : *list)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

// Writes one column per line, then the key and the foreign keys. For "Betriebsname:V80" the column
// reads: Betriebsname VARCHAR(80) COLLATE NOCASE DEFAULT '' CONSTRAINT "Betriebsname höchstens 80
// Zeichen" CHECK (length(Betriebsname) <= 80).
QString CreateTableSql(const TableDef &table)
{
    QStringList parts;
    for (const ColumnDef &c : table.columns) {
        QString def = c.name + QLatin1Char(' ') + typeName(c);
        // Text columns compare without regard to case, so equality tests, sorting and indexes on
        // them ignore case.
        const bool isText = c.type == ColType::VarChar || c.type == ColType::Text;
        if (isText)
            def += QStringLiteral(" COLLATE NOCASE");
        // The branches give each column at most one of NOT NULL, DEFAULT NULL or a zero default:
        // key columns get NOT NULL, "!" columns DEFAULT NULL, counters and dates neither, and
        // every other column 0 or the empty text.
        if (c.noDefault && c.type != ColType::DateTime)
            def += QStringLiteral(" NOT NULL");
        else if (c.nullDefault)
            def += QStringLiteral(" DEFAULT NULL");
        else if (!c.noDefault && c.type != ColType::Counter)
            def += isText ? QStringLiteral(" DEFAULT ''") : QStringLiteral(" DEFAULT 0");
        // The named CHECK constraints put a German message into SQLite's failure text, e.g.
        // "Bundesland außerhalb von -32768 bis 32767" for an out-of-range SMALLINT; SQLite itself
        // limits neither the length of VARCHAR nor the range of SMALLINT.
        if (c.type == ColType::VarChar)
            def += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                       .arg(quoted(QStringLiteral("%1 höchstens %2 Zeichen").arg(c.name).arg(c.length)), c.name)
                       .arg(c.length);
        else if (c.type == ColType::SmallInt)
            def += QStringLiteral(" CONSTRAINT %1 CHECK (%2 BETWEEN -32768 AND 32767)")
                       .arg(quoted(QStringLiteral("%1 außerhalb von -32768 bis 32767").arg(c.name)), c.name);
        parts << def;
    }
    // A table with an empty key list gets no PRIMARY KEY clause, as with Merk and most list
    // tables.
    if (!table.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(table.primaryKey.join(QStringLiteral(", ")));
    // Deleting a parent row or changing its key reaches its child rows: a Schlag row takes its
    // Anbau rows along and, through them, their Dung rows. SQLite acts on these clauses only while
    // the connection has foreign keys switched on.
    for (const ForeignKeyDef &f : table.foreignKeys)
        parts << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3) ON UPDATE CASCADE ON DELETE CASCADE")
                     .arg(f.columns.join(QStringLiteral(", ")), f.parentTable,
                          f.parentColumns.join(QStringLiteral(", ")));
    // Columns, key and foreign keys are joined by a comma and line break, under the table name as
    // spelled in the definition.
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.name, parts.join(QStringLiteral(",\n  ")));
}

// Returns no statements for a table without a counter column. Otherwise "_Zaehler_neu" numbers a
// row inserted with a NULL counter by raising Wert by one and writing it into that row, and
// "_Zaehler_fest" raises Wert to an explicitly given number when that is higher. Example: with
// Wert 41 an insert without ID gets 42; an insert with ID 100 lifts Wert to 100, so the next
// insert without ID gets 101, while an insert with ID 50 leaves Wert at 100.
QStringList CounterTriggerSql(const TableDef &table)
{
    const ColumnDef *counter = table.counterColumn();
    if (!counter)
        return {};
    const QString t = table.name;
    const QString c = counter->name;
    // The value compared with the Tabelle column inside both triggers.
    const QString key = SqlQuote(t);
    // Only inserts move the counter; changing a counter value with UPDATE leaves Wert as it is.
    // The new row is found again by rowid because its counter is still NULL when the trigger runs.
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
                       "UPDATE %4 SET Wert = Wert + 1 WHERE Tabelle = %5; "
                       "UPDATE %2 SET %3 = (SELECT Wert FROM %4 WHERE Tabelle = %5) WHERE rowid = NEW.rowid; END")
            .arg(quoted(t + QStringLiteral("_Zaehler_neu")), t, c, QString::fromLatin1(kCounterTable), key),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NOT NULL BEGIN "
                       "UPDATE %4 SET Wert = NEW.%3 WHERE Tabelle = %5 AND Wert < NEW.%3; END")
            .arg(quoted(t + QStringLiteral("_Zaehler_fest")), t, c, QString::fromLatin1(kCounterTable), key),
    };
}

// One row per table, matched without regard to case, holding the last number given out; IF NOT
// EXISTS lets repeated calls leave an existing table as it is, and the statement's result is not
// checked.
void EnsureCounterTable(TADOModConnection &connection)
{
    connection.ExecSQLQuiet(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Tabelle VARCHAR(64) COLLATE NOCASE "
                                           "PRIMARY KEY, Wert INTEGER NOT NULL DEFAULT 0)")
                                .arg(QString::fromLatin1(kCounterTable)));
}

// Answers false for a name neither list knows and when any statement inside the scope throws
// EDatabaseError, in which case tx.commit() is not reached.
bool CreateTable(TADOModConnection &connection, const QString &name)
{
    const TableDef *def = FindTable(name);
    if (!def)
        return false;
    EnsureCounterTable(connection);
    try {
        TransactionScope tx(connection);
        connection.Execute(CreateTableSql(*def));
        if (def->counterColumn()) {
            // INSERT OR REPLACE sets Wert to 0 even over an existing row, so a table made again
            // after DropTable, or over a row left from before, starts numbering at 1.
            connection.Execute(QStringLiteral("INSERT OR REPLACE INTO %1 (Tabelle, Wert) VALUES (:t, 0)")
                                   .arg(QString::fromLatin1(kCounterTable)),
                               {{QStringLiteral(":t"), def->name}});
            for (const QString &sql : CounterTriggerSql(*def))
                connection.Execute(sql);
        }
        tx.commit();
        // Indexes are made after the commit; their failures are not reported and do not change the
        // answer true.
        CreateIndexes(connection, def->name);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Creates only the indexes listed for this table, compared ignoring case; a table without entries
// gets none. IF NOT EXISTS lets CreateTable and later calls run it again without error, and each
// index is named from the listed spelling, e.g. "Dung_Vorjahre".
void CreateIndexes(TADOModConnection &connection, const QString &table)
{
    struct IndexDef
    {
        const char *table;
        const char *name;
        const char *columns;
        const char *where = nullptr; // a partial index holds only the rows meeting this condition
    };
    static const IndexDef indexes[] = {
        {"S_KulturenNP", "Suche", "BetriebsNr, FA_NR"},
        {"S_OrgDung", "Suche", "BetriebsNr, OrgDngNummer"},
        {"S_MinDung", "Suche", "BetriebsNr, DuengeMittelNr"},
        {"S_Tiere", "Suche", "BetriebsNr, TA_NR"},
        {"Dung", "Suche", "BetriebsNr, Jahr, Parzelle, ProbenID"},
        // The residual nitrogen of a field sums its records of earlier calendar years.
        {"Dung", "Vorjahre", "BetriebsNr, Parzelle, Datum"},
        // The statement and the record lists take a farm's records of one calendar year.
        {"Dung", "Zeitraum", "BetriebsNr, Datum"},
        // Rule commands and windows reach a crop by its identity alone.
        {"Anbau", "ID", "ID"},
        // The crops of a field in their order: the last or first crop of a field is read, not sorted.
        {"Anbau", "Folge", "BetriebsNr, Jahr, Parzelle, FruchtNr, ID"},
        // The phosphate rule commands work on one field by its identity.
        {"Schlag", "ID", "ID"},
        // Every start looks for fields without their crop's identity; the search must not read them all.
        {"Schlag", "Kultur", "Kultur_ID"},
        // Every calculation empties the requirement of the crops on fields marked "ohne Düngung" (few).
        {"Schlag", "OhneDuengung", "BetriebsNr, Jahr, Parzelle", "IFNULL(KeineDuengung, 0) <> 0"},
        // Every start sets values of listed crop keys in every farm's copy.
        {"S_KulturenNP", "Nummer", "FA_NR"},
        {"S_Orte", "Suche", "OrtsteilNr"},
        // Every calculation looks up the catch crop of each crop.
        {"S_Zwifru", "ID", "ID"}};
    // Example: for Schlag the partial entry gives CREATE INDEX IF NOT EXISTS "Schlag_OhneDuengung"
    // ON Schlag (BetriebsNr, Jahr, Parzelle) WHERE IFNULL(KeineDuengung, 0) <> 0, so only the
    // marked fields are held in that index.
    for (const IndexDef &i : indexes)
        if (table.compare(QLatin1String(i.table), Qt::CaseInsensitive) == 0)
            connection.ExecSQLQuiet(
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_%2\" ON %1 (%3)")
                    .arg(QString::fromLatin1(i.table), QString::fromLatin1(i.name), QString::fromLatin1(i.columns)) +
                (i.where ? QStringLiteral(" WHERE ") + QString::fromUtf8(i.where) : QString()));
}

// Gives an existing table the counter numbering it lacks. Returns at once for unknown tables,
// tables without a counter column and tables whose "_Zaehler_neu" trigger is present, so repeated
// calls do no further work. Otherwise, in one transaction, it numbers rows whose counter is NULL,
// sets Wert to the highest number and installs both triggers; an EDatabaseError ends the attempt
// and is not passed on.
void RepairCounter(TADOModConnection &connection, const QString &name)
{
    const TableDef *def = FindTable(name);
    if (!def || !def->counterColumn())
        return;
    const QString c = def->counterColumn()->name;
    EnsureCounterTable(connection);
    const bool hasTrigger = connection.RecordExists(
        QStringLiteral("sqlite_master"), QString(), QStringLiteral("type = 'trigger' AND name = :n"),
        {{QStringLiteral(":n"), def->name + QStringLiteral("_Zaehler_neu")}});
    if (hasTrigger)
        return;
    try {
        TransactionScope tx(connection);
        // IFNULL makes an empty table, or one whose counters are all NULL, start from 0, so its
        // first numbered row gets 1.
        const qint64 highest =
            connection.ScalarValue(QStringLiteral("SELECT IFNULL(max(%1), 0) FROM %2").arg(c, def->name)).toLongLong();
        // Rows without identity get the numbers after the highest, in their stored order.
        connection.Execute(QStringLiteral("UPDATE %2 SET %1 = :h + (SELECT count(*) FROM %2 X WHERE X.%1 IS NULL "
                                          "AND X.rowid <= %2.rowid) WHERE %1 IS NULL")
                               .arg(c, def->name),
                           {{QStringLiteral(":h"), highest}});
        // The highest number after filling becomes Wert, so the next insert without counter gets
        // the number after it; with top 12 it gets 13.
        const qint64 top =
            connection.ScalarValue(QStringLiteral("SELECT IFNULL(max(%1), 0) FROM %2").arg(c, def->name)).toLongLong();
        // INSERT OR REPLACE covers both a table that already has a row in the counter table and
        // one that has none yet.
        connection.Execute(QStringLiteral("INSERT OR REPLACE INTO %1 (Tabelle, Wert) VALUES (:t, :w)")
                               .arg(QString::fromLatin1(kCounterTable)),
                           {{QStringLiteral(":t"), def->name}, {QStringLiteral(":w"), top}});
        for (const QString &sql : CounterTriggerSql(*def))
            connection.Execute(sql);
        tx.commit();
    } catch (const EDatabaseError &) {
    }
}

// DROP TABLE is run without IF EXISTS; when ExecSQLQuiet reports failure the answer is false and
// the counter row is kept.
bool DropTable(TADOModConnection &connection, const QString &name)
{
    if (!connection.ExecSQLQuiet(QStringLiteral("DROP TABLE ") + name))
        return false;
    // The table's counter row goes with it, so the counter table holds no row for a dropped table;
    // a later CreateTable writes a fresh row with Wert 0.
    connection.ExecSQLQuiet(QStringLiteral("DELETE FROM %1 WHERE Tabelle = :t").arg(QString::fromLatin1(kCounterTable)),
                            {{QStringLiteral(":t"), name}});
    return true;
}

// The eight views in the order DropViews and CreateViews handle them; each name here has a body in
// CreateViewSql.
QStringList ViewNames()
{
    return {QStringLiteral("AnbauMitRG"),
            QStringLiteral("DungMitFlaeche"),
            QStringLiteral("DungMitRG"),
            QStringLiteral("V_Nutzung_BB"),
            QStringLiteral("V_Nutzung_ST"),
            QStringLiteral("V_S_NKulturen_B1"),
            QStringLiteral("S_OD_AusbringVerlusteNP"),
            QStringLiteral("DungHF")};
}

// Names are compared exactly, case included, and an unknown name answers an empty text. The Anbau
// and Dung views add the field's size as Flaeche and its BewirtschaftungsAuflagen by an inner join
// with Schlag on farm, year and field, so rows without a matching Schlag row are left out.
QString CreateViewSql(const QString &view)
{
    const QString dungJoin = QStringLiteral(
        "SELECT Dung.*, Schlag.Groesse AS Flaeche, Schlag.BewirtschaftungsAuflagen AS BewirtschaftungsAuflagen "
        "FROM Dung INNER JOIN Schlag ON Schlag.BetriebsNr = Dung.BetriebsNr AND Schlag.Jahr = Dung.Jahr "
        "AND Schlag.Parzelle = Dung.Parzelle");
    // The two V_Nutzung views differ only in the suffix BB or ST, which picks the NU_Code_ and
    // NU_Pos_ columns of DBA_Daten; the join with S_KulturenNP gives one row per farm copy of a
    // crop, and rows without code or FA_NR_STAMM are left out.
    auto nutzung = [](const QString &suffix) {
        return QStringLiteral(
                   "SELECT D.NU_Code_%1 AS NU_Code, D.NU_Pos_%1 AS NU_Pos, D.FRUCHTART AS FRUCHTART, K.Kultur AS "
                   "Kultur, "
                   "D.FA_NR_STAMM AS FA_NR, D.Kulturgruppe AS Kulturgruppe, K.Auswahl AS Auswahl, "
                   "K.BetriebsNr AS BetriebsNr, K.Ertragsniveau AS Ertragsniveau, K.FRU_ARTGRNR AS FRU_ARTGRNR "
                   "FROM DBA_Daten D INNER JOIN S_KulturenNP K ON K.FA_NR = D.FA_NR_STAMM "
                   "WHERE D.NU_Code_%1 IS NOT NULL AND D.FA_NR_STAMM IS NOT NULL")
            .arg(suffix);
    };
    QString body;
    if (view == QLatin1String("AnbauMitRG"))
        body = QStringLiteral(
            "SELECT Anbau.*, Schlag.Groesse AS Flaeche, Schlag.BewirtschaftungsAuflagen AS BewirtschaftungsAuflagen "
            "FROM Anbau INNER JOIN Schlag ON Schlag.BetriebsNr = Anbau.BetriebsNr AND Schlag.Jahr = Anbau.Jahr "
            "AND Schlag.Parzelle = Anbau.Parzelle");
    else if (view == QLatin1String("DungMitFlaeche") || view == QLatin1String("DungMitRG"))
        body = dungJoin;
    else if (view == QLatin1String("V_Nutzung_BB"))
        body = nutzung(QStringLiteral("BB"));
    else if (view == QLatin1String("V_Nutzung_ST"))
        body = nutzung(QStringLiteral("ST"));
    else if (view == QLatin1String("V_S_NKulturen_B1"))
        body = QStringLiteral("SELECT * FROM S_KulturenNP WHERE BetriebsNr = 1");
    else if (view == QLatin1String("S_OD_AusbringVerlusteNP"))
        body = QStringLiteral(
            "SELECT NPGruppeNr AS GruppeNr, NPGruppe AS Gruppe, TaVerfNr, TaVerf, Abzug, Rest, D_Kuerzel, "
            "Aufbringverluste, Aufbringverluste2020, IstPflanzlich, KannBiogas, Biogasverluste, N_AnrechenbarAL, "
            "N_AnrechenbarGL FROM S_OD_AusbringVerluste");
    else if (view == QLatin1String("DungHF"))
        body = QStringLiteral(
            "SELECT Dung.*, Anbau.HauptfruchtNummer AS HauptfruchtNummer FROM Dung LEFT JOIN Anbau "
            "ON Anbau.BetriebsNr = Dung.BetriebsNr AND Anbau.Jahr = Dung.Jahr AND Anbau.Parzelle = Dung.Parzelle "
            "AND Anbau.ID = Dung.ProbenID");
    else
        return QString();
    return QStringLiteral("CREATE VIEW %1 AS %2").arg(view, body);
}

// DROP VIEW is run without IF EXISTS and failures are ignored, so missing views are passed over
// and the rest are still dropped.
void DropViews(TADOModConnection &connection)
{
    for (const QString &v : ViewNames())
        connection.ExecSQLQuiet(QStringLiteral("DROP VIEW ") + v);
}

// Each view is made by its own statement; a failure is not reported and the next view is still
// tried. CreateFullSchema runs this after all tables the views read exist.
void CreateViews(TADOModConnection &connection)
{
    for (const QString &v : ViewNames())
        connection.ExecSQLQuiet(CreateViewSql(v));
}

// Writes fixed rows for GLBoden, S_Bewaufl and S_BewauflP and does nothing for other names; the
// results of the inserts are not checked.
void InsertFixedRows(TADOModConnection &connection, const QString &table)
{
    if (table.compare(QLatin1String("GLBoden"), Qt::CaseInsensitive) == 0) {
        const char *const texts[] = {"sehr schwach bis stark humose Grünlandböden  < 8% OS",
                                     "stark bis sehr stark humose Grünlandböden  8 - <15 % OS",
                                     "anmoorige Grünlandböden  15 - <30 % OS",
                                     "Hochmoor",
                                     "Niedermoor",
                                     "Ackergras (ohne Leguminosen)"};
        // GL_BG_NR runs from 1 to 6 in the order of the texts.
        for (int i = 0; i < 6; ++i)
            connection.ExecSQLQuiet(
                QStringLiteral("INSERT INTO GLBoden (GL_BG_NR, GL_BG) VALUES (:n, :t)"),
                {{QStringLiteral(":n"), i + 1}, {QStringLiteral(":t"), QString::fromUtf8(texts[i])}});
        return;
    }
    const bool nitrate = table.compare(QLatin1String("S_Bewaufl"), Qt::CaseInsensitive) == 0;
    const bool phosphate = table.compare(QLatin1String("S_BewauflP"), Qt::CaseInsensitive) == 0;
    if (!nitrate && !phosphate)
        return;
    // The two tables differ only in the text of row 2.
    const QString second =
        nitrate ? QStringLiteral("Nitratgebiet nach §13a DüV") : QStringLiteral("Phosphatgebiet nach §13a DüV");
    // The table name goes in as the caller spelled it; KurzBez and TabellenKennung both receive
    // :kurz, so each row carries the same short code, "NO" or "RG", in both columns.
    const QString sql = QStringLiteral("INSERT INTO %1 (ID, Bewirtschaftungsauflagen, KurzBez, TabellenKennung) "
                                       "VALUES (:id, :text, :kurz, :kurz)")
                            .arg(table);
    // With the explicit IDs 1 and 2, the "_Zaehler_fest" trigger, where CreateTable made the
    // table, raises the counter to 2, so a later row without ID gets 3.
    connection.ExecSQLQuiet(sql, {{QStringLiteral(":id"), 1},
                                  {QStringLiteral(":text"), QStringLiteral("Nein")},
                                  {QStringLiteral(":kurz"), QStringLiteral("NO")}});
    connection.ExecSQLQuiet(sql, {{QStringLiteral(":id"), 2},
                                  {QStringLiteral(":text"), second},
                                  {QStringLiteral(":kurz"), QStringLiteral("RG")}});
}

// The farm with ID 1 that V_S_NKulturen_B1 selects; the explicit ID lets the "_Zaehler_fest"
// trigger raise the Betriebe counter to 1, so the first farm added without ID gets 2.
void InsertReferenceFarm(TADOModConnection &connection)
{
    connection.ExecSQLQuiet(
        QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, Bundesland) VALUES (1, 'Nullbetrieb', 15)"));
}

// One row with farm number 0 and fixed numbers; Merk has no key, so each call adds a further row.
void InsertMerkRow(TADOModConnection &connection)
{
    connection.ExecSQLQuiet(QStringLiteral("INSERT INTO Merk (BetriebsNr, Jahr, VersionNummer, MaxKulturGruppe, "
                                           "VersionUnterNummer) VALUES (0, 2021, 6, 3, 6)"));
}

// Creates only the core tables, not the exchange tables. Each table comes with its counter row,
// triggers and indexes; then follow the reference farm and the Merk row, which need their tables,
// the fixed list rows, and last the views, which read the tables. CreateTable's false answers are
// not checked here, so the remaining steps still run after a table fails.
void CreateFullSchema(TADOModConnection &connection)
{
    TransactionScope tx(connection);
    for (const TableDef &t : Tables())
        CreateTable(connection, t.name);
    InsertReferenceFarm(connection);
    InsertMerkRow(connection);
    for (const char *fixed : {"GLBoden", "S_Bewaufl", "S_BewauflP"})
        InsertFixedRows(connection, QString::fromLatin1(fixed));
    CreateViews(connection);
    tx.commit();
}

} // namespace Schema
