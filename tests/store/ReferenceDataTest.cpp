/*
 * Checks the reference tables that ship as files and are read by LoadReferenceTable. Each must
 * parse into columns the schema knows, with values that fit their types and sources named in the
 * readme. Keys must be unique and follow their numbering scheme. Chosen rows must match the exact
 * figures the rules rely on, and phosphorus and potassium must agree with their oxide forms. Place
 * numbers must nest, AlleUpdate must load with fresh identities, and ParseCsv must handle quoting.
 * The helpers read cells by column name and treat an empty or "NULL" cell as 0.
 */
#include "store/ReferenceData.h"

#include "TempDatabase.h"
#include "store/Schema.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Joins the named cells of row r with '|', so an empty cell shows as nothing between two bars.
QString rowText(const ReferenceTable &t, int r, const QStringList &cols)
{
    QStringList out;
    for (const QString &c : cols)
        out << t.cell(r, c);
    return out.join(QLatin1Char('|'));
}

// Searches the rows in order for the first whose column equals value; returns -1 when none does.
int findRow(const ReferenceTable &t, const QString &column, const QString &value)
{
    for (int r = 0; r < t.rows.size(); ++r)
        if (t.cell(r, column) == value)
            return r;
    return -1;
}

double number(const ReferenceTable &t, int r, const QString &column)
{
    const QString v = t.cell(r, column);
    return v.isEmpty() || v == QLatin1String("NULL") ? 0.0 : v.toDouble();
}
} // namespace

TEST(ReferenceData, everyFileParsesWithDatabaseColumnsAndDocumentedSources)
{
    const QString readme = ReferenceDataReadme();
    ASSERT_FALSE(readme.isEmpty());
    for (const QString &name : ReferenceTableNames()) {
        const ReferenceTable t = LoadReferenceTable(name);
        const TableDef *def = Schema::FindTable(name);
        ASSERT_NE(def, nullptr) << name.toStdString();
        EXPECT_GT(t.rows.size(), 0) << name.toStdString();
        for (const QString &c : t.columns) {
            // _Quelle holds source keys and has no database column.
            if (c == QLatin1String("_Quelle"))
                continue;
            const ColumnDef *col = def->column(c);
            ASSERT_NE(col, nullptr) << name.toStdString() << "." << c.toStdString();
            EXPECT_NE(col->type, ColType::Counter) << "identities are not shipped: " << c.toStdString();
            for (int r = 0; r < t.rows.size(); ++r) {
                const QString v = t.cell(r, c);
                if (v.isEmpty() || v == QLatin1String("NULL"))
                    continue;
                // Text must fit the column's declared length.
                if (col->type == ColType::VarChar) {
                    EXPECT_LE(v.size(), col->length)
                        << name.toStdString() << "." << c.toStdString() << ": " << v.toStdString();
                }
                // Integer, small integer, float and bit columns must hold texts that parse as
                // numbers.
                if (col->type == ColType::Integer || col->type == ColType::SmallInt || col->type == ColType::Float ||
                    col->type == ColType::Bit) {
                    bool ok = false;
                    v.toDouble(&ok);
                    EXPECT_TRUE(ok) << name.toStdString() << "." << c.toStdString() << ": " << v.toStdString();
                }
            }
        }
        // Every table needs a _Quelle column, and each of its keys, split at ';', must appear in
        // backticks in the readme.
        const int q = t.column(QStringLiteral("_Quelle"));
        ASSERT_GE(q, 0) << name.toStdString();
        for (const QStringList &row : t.rows)
            for (const QString &key : row[q].split(QLatin1Char(';')))
                EXPECT_TRUE(readme.contains(QLatin1Char('`') + key + QLatin1Char('`')))
                    << name.toStdString() << ": source key " << key.toStdString() << " is not documented";
    }
}

TEST(ReferenceData, keysAreUniqueAndFollowTheScheme)
{
    const struct
    {
        const char *table;
        const char *key;
    } keys[] = {{"S_KulturenNP", "FA_NR"},  {"S_OrgDung", "OrgDngNummer"},         {"S_MinDung", "DuengeMittelNr"},
                {"S_Tiere", "TA_NR"},       {"S_OD_AusbringVerluste", "TaVerfNr"}, {"S_Orte", "OrtsteilNr"},
                {"DBA_Daten", "NU_Code_BB"}};
    // Each key column must be filled and unique within its file.
    for (const auto &k : keys) {
        const ReferenceTable t = LoadReferenceTable(QString::fromLatin1(k.table));
        QSet<QString> seen;
        for (int r = 0; r < t.rows.size(); ++r) {
            const QString v = t.cell(r, QString::fromLatin1(k.key));
            EXPECT_FALSE(v.isEmpty()) << k.table;
            EXPECT_FALSE(seen.contains(v)) << k.table << " duplicate " << v.toStdString();
            seen.insert(v);
        }
    }
    const ReferenceTable crops = LoadReferenceTable(QStringLiteral("S_KulturenNP"));
    // Six digits, the first not 0.
    static const QRegularExpression sixDigits(QStringLiteral("^[1-9]\\d{5}$"));
    for (int r = 0; r < crops.rows.size(); ++r) {
        const QString key = crops.cell(r, QStringLiteral("FA_NR"));
        ASSERT_TRUE(sixDigits.match(key).hasMatch()) << key.toStdString();
        const int group = crops.cell(r, QStringLiteral("Kulturgruppe")).toInt();
        // The last three digits follow the crop group: 224101 is in group 1, a group 2 key ends in
        // 201 and any other group in 301. The group also fixes Nutzungsart and HP_TM_Umr, which is
        // 0.2 for group 2 and 1.0 otherwise.
        const int tail = key.right(3).toInt();
        EXPECT_EQ(tail, group == 1 ? 101 : group == 2 ? 201 : 301) << key.toStdString();
        EXPECT_EQ(crops.cell(r, QStringLiteral("Nutzungsart")), group == 1   ? QStringLiteral("Ackerland")
                                                                : group == 2 ? QStringLiteral("Grünland")
                                                                             : QStringLiteral("Gemüse"));
        EXPECT_DOUBLE_EQ(number(crops, r, QStringLiteral("HP_TM_Umr")), group == 2 ? 0.2 : 1.0) << key.toStdString();
        // Shipped crops belong to BetriebsNr 1 and carry Auswahl 0.
        EXPECT_EQ(crops.cell(r, QStringLiteral("BetriebsNr")), QStringLiteral("1"));
        EXPECT_EQ(crops.cell(r, QStringLiteral("Auswahl")), QStringLiteral("0"));
    }
    // Keys with a meaning in the program's rules.
    const struct
    {
        const char *key;
        const char *kultur;
    } meanings[] = {{"224101", "Winterweizen A, B"},
                    {"225101", "Wintergerste"},
                    {"230101", "Winterbraugerste"},
                    {"236101", "Winterraps"},
                    {"244101", "Silomais"},
                    {"149301", "Blumenkohl"},
                    {"257201", "Wiesen 4-Schnittnutzung"},
                    {"248201", "Mähweiden, 60 % Weideanteil"},
                    {"252201", "Luzerne-/Rotklee in Reinkultur"},
                    {"293301", "Meerrettich"},
                    {"394101", "Rotationsbrache mit Leguminosen"},
                    {"395101", "Rotationsbrache ohne Leguminosen"}};
    for (const auto &m : meanings) {
        const int r = findRow(crops, QStringLiteral("FA_NR"), QString::fromLatin1(m.key));
        ASSERT_GE(r, 0) << m.key;
        EXPECT_EQ(crops.cell(r, QStringLiteral("Kultur")), QString::fromUtf8(m.kultur));
    }
    // The listed legumes must be in FRU_ARTGRNR 300 and have IsLegum set.
    for (const char *legume : {"262101", "263101", "264101", "265101", "302101", "366101"}) {
        const int r = findRow(crops, QStringLiteral("FA_NR"), QString::fromLatin1(legume));
        ASSERT_GE(r, 0) << legume;
        EXPECT_EQ(crops.cell(r, QStringLiteral("FRU_ARTGRNR")), QStringLiteral("300"));
        EXPECT_EQ(crops.cell(r, QStringLiteral("IsLegum")), QStringLiteral("1"));
    }
    const char *cabbages[] = {"149301", "150301", "153301", "159301", "162301",
                              "184301", "186301", "217301", "218301", "219301"};
    for (const char *key : cabbages) {
        const int r = findRow(crops, QStringLiteral("FA_NR"), QString::fromLatin1(key));
        ASSERT_GE(r, 0) << key;
        const QString name = crops.cell(r, QStringLiteral("Kultur"));
        // Each listed key must name a cabbage: its name contains "kohl" in either case, or it is
        // Brokkoli or Wirsing.
        EXPECT_TRUE(name.contains(QStringLiteral("kohl")) || name.contains(QStringLiteral("Kohl")) ||
                    name == QLatin1String("Brokkoli") || name == QLatin1String("Wirsing"))
            << key << " " << name.toStdString();
    }
}

TEST(ReferenceData, tellingRowsAreExact)
{
    const ReferenceTable crops = LoadReferenceTable(QStringLiteral("S_KulturenNP"));
    const QStringList cols = {"Kultur",         "Ertragsniveau",  "Stickstoffbedarfswert", "BezuggsErtragsdifferenz",
                              "ZuschlagErtrag", "AbschlagErtrag", "Probenahmetiefe",       "KALMO_Nr"};
    const struct
    {
        const char *key;
        const char *expected;
    } rows[] = {{"224101", "Winterweizen A, B|80|230|10|10|15|90|0102"},
                {"244101", "Silomais|450|200|50|10|15|90|1030"},
                {"149301", "Blumenkohl|350|300|70|20|20|60|"},
                {"257201", "Wiesen 4-Schnittnutzung|90|245|0|27|27|0|1044"}};
    // Cells are compared in the order of cols; the empty last field of Blumenkohl means its
    // KALMO_Nr must stay empty.
    for (const auto &t : rows)
        EXPECT_EQ(rowText(crops, findRow(crops, QStringLiteral("FA_NR"), QString::fromLatin1(t.key)), cols),
                  QString::fromUtf8(t.expected));
    const int wiese = findRow(crops, QStringLiteral("FA_NR"), QStringLiteral("257201"));
    EXPECT_EQ(rowText(crops, wiese, {"Rohprotein", "HP_TM_Umr", "N_Bindung_ha"}), QStringLiteral("17|0.2|20"));
    const int meerrettich = findRow(crops, QStringLiteral("FA_NR"), QStringLiteral("293301"));
    EXPECT_EQ(
        rowText(crops, meerrettich, {"FRU_ART_NR", "InvekosNummer", "Stickstoffbedarfswert", "VfAbschlag", "P2O5_HPO"}),
        QStringLiteral("935|710|250|30|0.2"));

    const ReferenceTable organic = LoadReferenceTable(QStringLiteral("S_OrgDung"));
    const int g = findRow(organic, QStringLiteral("OrgDngNummer"), QStringLiteral("29"));
    // Organic row 29 must match exactly; its creditable value 2.28 equals NT 3.8 times 60 %, the
    // rule checked for every row below.
    EXPECT_EQ(
        rowText(organic, g,
                {"OrgDng", "TM", "NT", "NH4", "P", "TaVerfNr", "Abzug", "N_AnrechenbarAL", "N_AnrechenbarALWert"}),
        QStringLiteral("Gülle normal Rind, konventionell, 8 % TS|8|3.8|1.9|0.66|1|18|60|2.28"));
    // Numbers run from 2 to 107, and N_AnrechenbarALWert must equal NT × N_AnrechenbarAL / 100
    // within 0.001.
    for (int r = 0; r < organic.rows.size(); ++r) {
        const int nr = organic.cell(r, QStringLiteral("OrgDngNummer")).toInt();
        EXPECT_GE(nr, 2);
        EXPECT_LE(nr, 107);
        EXPECT_NEAR(number(organic, r, QStringLiteral("N_AnrechenbarALWert")),
                    number(organic, r, QStringLiteral("NT")) * number(organic, r, QStringLiteral("N_AnrechenbarAL")) /
                        100,
                    1e-3);
    }

    const ReferenceTable mineral = LoadReferenceTable(QStringLiteral("S_MinDung"));
    // K 33.2 agrees with K2O 40 at the 1.205 factor used in phosphorusAndPotassiumAgree: 40 /
    // 1.205 ≈ 33.195.
    EXPECT_EQ(rowText(mineral, findRow(mineral, QStringLiteral("DuengeMittelNr"), QStringLiteral("76")),
                      {"Duengemittel", "K2O", "K"}),
              QStringLiteral("Korn-Kali 40|40|33.2"));
    EXPECT_EQ(rowText(mineral, findRow(mineral, QStringLiteral("DuengeMittelNr"), QStringLiteral("25")),
                      {"Duengemittel", "N"}),
              QStringLiteral("Liquamon 28|28"));

    const ReferenceTable animals = LoadReferenceTable(QStringLiteral("S_Tiere"));
    EXPECT_EQ(
        rowText(animals, findRow(animals, QStringLiteral("TA_NR"), QStringLiteral("41")),
                {"TIERART", "N_ANFALL", "P_ANFALL", "K_ANFALL", "KATEGORIE_JAHR", "DueV"}),
        QStringLiteral("Milchkühe mittelschwere, schwere Rassen; 0,9 Kalb; Grünland ohne Weidegang mit Heu; 11.000 kg "
                       "ECM|150|22.48|127|Tier|1"));
    // Fixed row counts make any added or lost row in these files fail the test.
    EXPECT_EQ(animals.rows.size(), 122);

    const ReferenceTable losses = LoadReferenceTable(QStringLiteral("S_OD_AusbringVerluste"));
    ASSERT_EQ(losses.rows.size(), 26);
    // Rows here are addressed by position, so the order of the file matters.
    EXPECT_EQ(rowText(losses, 0,
                      {"TaVerfNr", "D_Kuerzel", "GruppeNr", "Abzug", "Aufbringverluste", "Aufbringverluste2020",
                       "N_AnrechenbarAL", "N_AnrechenbarGL", "NPGruppeNr", "KannBiogas"}),
              QStringLiteral("1|Gülle Rind|1|18|15|10|60|50|1|1"));
    EXPECT_EQ(rowText(losses, 12, {"TaVerfNr", "Gruppe", "IstPflanzlich", "KannBiogas", "NPGruppe"}),
              QStringLiteral("13|Gärrückstände Biogasanlage pflanzlich|1|0|Sonstige"));

    const ReferenceTable catchCrops = LoadReferenceTable(QStringLiteral("S_Zwifru"));
    ASSERT_EQ(catchCrops.rows.size(), 9);
    EXPECT_EQ(rowText(catchCrops, 4,
                      {"Fruchtart", "Mindestabschlag", "N_Bindung_ha", "N_BindungMittl_Ertrag", "N_Bindung_dt_FM"}),
              QStringLiteral("Leguminose, nicht abgefroren, im Frühjahr eingearbeitet|40|105|105|0.42"));
    // The last catch-crop row is the "ohne" placeholder.
    EXPECT_EQ(catchCrops.cell(8, QStringLiteral("Fruchtart")), QStringLiteral("-------ohne-------"));

    const ReferenceTable balance = LoadReferenceTable(QStringLiteral("S_PBilanzwerteNeu"));
    QStringList classes;
    for (int r = 0; r < balance.rows.size(); ++r)
        classes << balance.cell(r, QStringLiteral("GK"));
    // One class letter per row, in file order.
    EXPECT_EQ(classes.join(QString()), QStringLiteral("ABCDEABED"));
    EXPECT_EQ(rowText(balance, 3, {"BW_AL", "BW_GL"}), QStringLiteral("-57.285|-45.828"));
}

TEST(ReferenceData, figuresTheRequirementAndBalanceRulesRelyOn)
{
    const ReferenceTable crops = LoadReferenceTable(QStringLiteral("S_KulturenNP"));
    for (int r = 0; r < crops.rows.size(); ++r) {
        const std::string crop =
            (crops.cell(r, QStringLiteral("FA_NR")) + QLatin1Char(' ') + crops.cell(r, QStringLiteral("Kultur")))
                .toStdString();
        // Every crop needs a yield level above 0.
        EXPECT_GT(number(crops, r, QStringLiteral("Ertragsniveau")), 0)
            << crop << ": the pre-selection would not offer it";
        // Field forage yields are dry matter: P2O5 per dt fresh mass would understate the removal fivefold.
        if (crops.cell(r, QStringLiteral("Kulturgruppe")) == QLatin1String("2") &&
            crops.cell(r, QStringLiteral("FRU_ARTGRNR")) == QLatin1String("310")) {
            EXPECT_GE(number(crops, r, QStringLiteral("P2O5_HP")), 0.3) << crop;
        }
        // Shares of 30 to 70 % and pure stands select the values for a share above 10 %.
        if (crops.cell(r, QStringLiteral("IsLegum")) == QLatin1String("1")) {
            EXPECT_GT(number(crops, r, QStringLiteral("N_Bindung_ha_gr10P")), 0) << crop;
            EXPECT_GT(number(crops, r, QStringLiteral("N_Bindung_dt_FM_gr10P")), 0) << crop;
        }
    }
    const QStringList cols = {"Kultur",     "Ertragsniveau", "Stickstoffbedarfswert", "BezuggsErtragsdifferenz",
                              "VfAbschlag", "P2O5_HP",       "N_Bindung_ha_gr10P"};
    const struct
    {
        const char *key;
        const char *expected;
    } rows[] = {{"251201", "Ackergras (5 Schnitte/Jahr)|150|400|0|10|0.8|"},
                {"401201", "Kleegras, 30 % Leguminosen|120|350|0|20|0.7|90"},
                {"252201", "Luzerne-/Rotklee in Reinkultur|110|360|0|20|0.65|293"},
                {"228101", "Hartweizen|55|200|10|0|0.8|"},
                {"240101", "Zuckerrübe|650|170|100|10|0.1|"},
                {"262101", "Ackerbohne|35|60|0|10|1.2|175"},
                {"302101", "Linse|1|||10||65"},
                {"393201", "Brache einjährig ohne Leguminosen|1|||10||"},
                {"392201", "Brache einjährig mit Leguminosen|1|||20||"},
                {"183301", "Rhabarber ab 4. Standjahr Austrieb|350|140|70||0.048|"},
                {"185301", "Rhabarber 2. Standjahr nach Ernte|1|150||||"}};
    // Empty fields in the expected texts are cells that must stay empty; for example, Linse has
    // level 1 and no Stickstoffbedarfswert.
    for (const auto &t : rows)
        EXPECT_EQ(rowText(crops, findRow(crops, QStringLiteral("FA_NR"), QString::fromLatin1(t.key)), cols),
                  QString::fromUtf8(t.expected));

    // Creditable N by DüV Anlage 3: horse and sheep manure 25 %, liquid digestate 60 / 50 %.
    const ReferenceTable losses = LoadReferenceTable(QStringLiteral("S_OD_AusbringVerluste"));
    for (const char *origin : {"7|Festmist Andere|25|25", "23|Gärr. fl. sonstige|60|50"}) {
        const QString expected = QString::fromUtf8(origin);
        // The key is the first '|' part of the expected text, and the row it finds must match in
        // all four columns.
        EXPECT_EQ(rowText(losses, findRow(losses, QStringLiteral("TaVerfNr"), expected.section(QLatin1Char('|'), 0, 0)),
                          {"TaVerfNr", "D_Kuerzel", "N_AnrechenbarAL", "N_AnrechenbarGL"}),
                  expected);
    }
    const ReferenceTable organic = LoadReferenceTable(QStringLiteral("S_OrgDung"));
    const int horse = findRow(organic, QStringLiteral("OrgDng"), QStringLiteral("Pferdemist (30 % TS) (BY 2013)"));
    // 0.875 is 25 % of the row's NT, so NT must be 3.5 under the rule that N_AnrechenbarALWert =
    // NT × N_AnrechenbarAL / 100.
    EXPECT_EQ(rowText(organic, horse, {"TaVerfNr", "N_AnrechenbarAL", "N_AnrechenbarALWert"}),
              QStringLiteral("7|25|0.875"));

    // Mineral fertilizers: no declared nutrient shipped as 0, the usual content of urea, every row a guide value.
    const ReferenceTable mineral = LoadReferenceTable(QStringLiteral("S_MinDung"));
    for (int r = 0; r < mineral.rows.size(); ++r) {
        const QString name = mineral.cell(r, QStringLiteral("Duengemittel"));
        const int group = mineral.cell(r, QStringLiteral("DuengerGruppeNr")).toInt();
        // Groups 1, 2 and 3 must declare N, P2O5 and K2O above 0, in that order.
        if (group >= 1 && group <= 3) {
            EXPECT_GT(number(mineral, r,
                             QString::fromLatin1(group == 1   ? "N"
                                                 : group == 2 ? "P2O5"
                                                              : "K2O")),
                      0)
                << name.toStdString();
        }
        // No product named Nitrosulf… or Hyperphos… may appear in the file.
        EXPECT_FALSE(name.startsWith(QLatin1String("Nitrosulf")) || name.startsWith(QLatin1String("Hyperphos")))
            << name.toStdString();
        EXPECT_EQ(mineral.cell(r, QStringLiteral("Herkunft_Nr")), QStringLiteral("1")) << name.toStdString();
    }
    EXPECT_EQ(
        mineral.cell(findRow(mineral, QStringLiteral("Duengemittel"), QStringLiteral("Harnstoff (Typ 1.1.4 DüMV)")),
                     QStringLiteral("N")),
        QStringLiteral("46"));
}

TEST(ReferenceData, phosphorusAndPotassiumAgree)
{
    const struct
    {
        const char *table;
        const char *p, *p2o5, *k, *k2o;
    } pairs[] = {{"S_OrgDung", "P", "P2O5", "K", "K2O"}, {"S_MinDung", "P", "P2O5", "K", "K2O"}};
    for (const auto &t : pairs) {
        const ReferenceTable table = LoadReferenceTable(QString::fromLatin1(t.table));
        for (int r = 0; r < table.rows.size(); ++r) {
            const double p = number(table, r, QString::fromLatin1(t.p)),
                         p2o5 = number(table, r, QString::fromLatin1(t.p2o5));
            if (p > 0 && p2o5 > 0) {
                // P2O5 must be 2.2914 times P within 1 % of P2O5; for example, P 10 needs P2O5
                // between about 22.68 and 23.14.
                EXPECT_NEAR(p2o5, p * 2.2914, 0.01 * p2o5) << t.table << " row " << r;
            }
            const double k = number(table, r, QString::fromLatin1(t.k)),
                         k2o = number(table, r, QString::fromLatin1(t.k2o));
            if (k > 0 && k2o > 0) {
                // The same check applies to K2O at 1.205 times K.
                EXPECT_NEAR(k2o, k * 1.205, 0.01 * k2o) << t.table << " row " << r;
            }
            // A row gives both forms of a nutrient or neither; a value in only one form fails.
            EXPECT_EQ(p > 0, p2o5 > 0) << t.table << " row " << r;
            EXPECT_EQ(k > 0, k2o > 0) << t.table << " row " << r;
        }
    }
}

TEST(ReferenceData, placesOfFederalStateTwelve)
{
    const ReferenceTable places = LoadReferenceTable(QStringLiteral("S_Orte"));
    int municipalities = 0;
    for (int r = 0; r < places.rows.size(); ++r) {
        // Every place belongs to BLCODE 12.
        EXPECT_EQ(places.cell(r, QStringLiteral("BLCODE")), QStringLiteral("12"));
        const int kreis = places.cell(r, QStringLiteral("KreisNr")).toInt();
        const int ortsNr = places.cell(r, QStringLiteral("OrtsNr")).toInt();
        const qint64 teilNr = places.cell(r, QStringLiteral("OrtsteilNr")).toLongLong();
        // Numbers nest: OrtsNr = KreisNr × 1000 + GemeindeNr, and OrtsteilNr divided by 1000 gives
        // OrtsNr, so 1234001 is part 1 of OrtsNr 1234.
        EXPECT_EQ(ortsNr, kreis * 1000 + places.cell(r, QStringLiteral("GemeindeNr")).toInt());
        EXPECT_EQ(teilNr / 1000, ortsNr);
        EXPECT_EQ(places.cell(r, QStringLiteral("GemeindeNr")).size(), 3);
        EXPECT_EQ(places.cell(r, QStringLiteral("PLZ")).size(), 5);
        // A part number ending in 000 marks the municipality itself and is counted; every other
        // part's ORTSTEIL must end in " (OT), " and the municipality's name.
        if (teilNr % 1000 == 0)
            ++municipalities;
        else
            EXPECT_TRUE(places.cell(r, QStringLiteral("ORTSTEIL"))
                            .endsWith(QStringLiteral(" (OT), ") + places.cell(r, QStringLiteral("ORT"))));
    }
    EXPECT_EQ(municipalities, 417);
}

TEST(ReferenceData, useCodesMapOnlyToShippedCrops)
{
    const ReferenceTable codes = LoadReferenceTable(QStringLiteral("DBA_Daten"));
    const ReferenceTable crops = LoadReferenceTable(QStringLiteral("S_KulturenNP"));
    int mapped = 0;
    for (int r = 0; r < codes.rows.size(); ++r) {
        const QString key = codes.cell(r, QStringLiteral("FA_NR_STAMM"));
        // "NULL" marks a code with no crop, and only mapped codes are checked.
        if (key == QLatin1String("NULL"))
            continue;
        ++mapped;
        const int c = findRow(crops, QStringLiteral("FA_NR"), key);
        ASSERT_GE(c, 0) << key.toStdString();
        // The mapped crop must exist and be in the same crop group as the code.
        EXPECT_EQ(codes.cell(r, QStringLiteral("Kulturgruppe")), crops.cell(c, QStringLiteral("Kulturgruppe")));
    }
    EXPECT_EQ(
        codes.cell(findRow(codes, QStringLiteral("NU_Code_BB"), QStringLiteral("115")), QStringLiteral("FA_NR_STAMM")),
        QStringLiteral("224101"));
    EXPECT_GT(mapped, 20);
}

TEST(ReferenceData, loadingGivesFreshIdentitiesAndSkipsBadRows)
{
    TempDatabase db;
    auto &c = db.connection();
    ReferenceTable places = LoadReferenceTable(QStringLiteral("S_Orte"));
    // A copy of the first place with a 41-character ORT is appended; AlleUpdate must skip that
    // copy and store the rest.
    places.rows.append(places.rows.first());
    places.rows.last()[places.column(QStringLiteral("ORT"))] = QString(41, QLatin1Char('x')); // too long
    int skipped = 0;
    const int stored = AlleUpdate(c, places, QStringLiteral("S_Orte"), QStringLiteral("BLCODE = 12"), &skipped);
    EXPECT_EQ(stored, places.rows.size() - 1);
    EXPECT_EQ(skipped, 1);
    // Identities are assigned fresh, starting at 1 and without gaps.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select min(ID) || '-' || max(ID) from S_Orte")).toString(),
              QStringLiteral("1-%1").arg(stored));
    EXPECT_EQ(AlleUpdate(c, places, QStringLiteral("S_Orte"), QStringLiteral("BLCODE = 15")), 0);

    const ReferenceTable organic = LoadReferenceTable(QStringLiteral("S_OrgDung"));
    AlleUpdate(c, organic, QStringLiteral("S_OrgDung"));
    // The two digestates and the dried poultry droppings: no source gives their ammonium N.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from S_OrgDung where NH4 is null")).toInt(), 3);
    // IstEigen is left NULL on every loaded row.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from S_OrgDung where IstEigen is null")).toInt(),
              organic.rows.size());
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("select K2O from S_OrgDung where OrgDngNummer = 29")).toDouble(),
                     0.0);
}

TEST(ReferenceData, csvParserHandlesQuotesAndLineBreaks)
{
    // The input has a header; then a row with a quoted comma, doubled quotes and an empty last
    // field; then a row whose first field holds a line break, ending with CRLF. The result is
    // three rows.
    const auto rows = ParseCsv(QStringLiteral("a,b,c\n\"x, y\",\"sagt \"\"ja\"\"\",\n\"zwei\nZeilen\",2,3\r\n"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], QStringList({QStringLiteral("x, y"), QStringLiteral("sagt \"ja\""), QString()}));
    EXPECT_EQ(rows[2][0], QStringLiteral("zwei\nZeilen"));
}
