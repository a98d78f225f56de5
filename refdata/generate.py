#!/usr/bin/env python3
"""Builds the reference tables of the program (refdata/*.csv) from the official source tables.

Usage: python3 refdata/generate.py [SOURCE_FOLDER]
SOURCE_FOLDER holds the source CSVs in the subfolders duev/, duenger-tiere-nc/, ergaenzung/ and orte/
(default: ../shared/refdata-sources next to the repository). Every value written here comes
from a source row or from a value the program's own rules fix; the column _Quelle names the
source keys that refdata/README.md explains. Nothing is estimated: a column without a source
keeps its default. The checks at the end stop the run (exit status 1) when a table would carry a
figure the requirement and balance rules would misread.
"""
import csv
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'shared', 'refdata-sources')

P2O5_TO_P = 0.4364
P_TO_P2O5 = 2.2914
K2O_TO_K = 0.83


def read(*parts):
    with open(os.path.join(SRC, *parts), encoding='utf-8') as f:
        return list(csv.DictReader(f))


def num(text):
    text = (text or '').strip()
    return float(text) if text else None


class _Null:
    """An explicit NULL in a cell (an empty cell means: the column's default)."""


NULL = _Null()


def fail(message):
    sys.exit('generate.py: check failed: ' + message)


def fmt(value):
    if value is None:
        return ''
    if value is NULL:
        return 'NULL'

    if isinstance(value, bool):
        return '1' if value else '0'
    if isinstance(value, float):
        if value == int(value) and abs(value) < 1e12:
            return str(int(value))
        return ('%.6f' % value).rstrip('0').rstrip('.')
    return str(value)


def write(table, columns, rows):
    path = os.path.join(HERE, table + '.csv')
    with open(path, 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(columns + ['_Quelle'])
        for row in rows:
            missing = [k for k in row if k not in columns and k != '_Quelle']
            assert not missing, (table, missing)
            w.writerow([fmt(row.get(c)) for c in columns] + [row['_Quelle']])
    print('%-24s %5d rows' % (table, len(rows)))


# ---------------------------------------------------------------------------------------------
# Crops (S_KulturenNP, reference farm)

CROP_COLUMNS = ['BetriebsNr', 'FRU_ART_NR', 'Auswahl', 'InvekosNummer', 'FA_NR', 'FRUCHTART', 'FRU_ARTGRNR',
                'FRU_ARTGR', 'Kulturgruppe', 'Nutzungsart', 'Kultur', 'Ertragsniveau', 'TatsErtrag', 'NP_HP_Verh',
                'Stickstoffbedarfswert', 'BezuggsErtragsdifferenz', 'ZuschlagErtrag', 'AbschlagErtrag',
                'Probenahmetiefe', 'Rohprotein', 'ZuschlagRohprotein', 'VfAbschlag', 'FA_NR_Neu', 'ALoderGL',
                'P2O5_HP', 'P2O5_NP', 'AlGlSonst', 'HP_TM_Umr', 'Datenherkunft', 'KeineDuengung', 'DatenQuelle',
                'NP_HP_VerhO', 'KALMO_Nr', 'IsEinzelErtrag', 'MICODE', 'FA_Code', 'GemueseHinweis', 'P2O5_HPO',
                'P2O5_NPO', 'IsLegum', 'N_BindungMittl_Ertrag', 'N_Bindung_ha', 'N_Bindung_dt_FM',
                'N_Bindung_dt_FM_gr10P', 'N_Bindung_ha_gr10P']

GROUPS = {100: 'Getreide', 210: 'Ölfrüchte', 220: 'Hackfrüchte', 300: 'Körnerleguminosen', 310: 'Ackerfutter',
          320: 'Grünland', 710: 'Gemüse', 730: 'Arznei- und Gewürzpflanzen', 740: 'Sonstige/Sonder-/Ganzpflanzen',
          750: 'Brache'}

# Arable crops of Anlage 4 Tabelle 2: key, name in the table, group, adjustment group of Tabelle 3,
# product rows of Anlage 7 Tabelle 1 (Kultur, main product), preceding-crop class of Tabelle 7.
ARABLE = [
    (224101, 'Winterweizen A, B', 100, 'Getreide und Körnermais', ('Weizen', 'Korn (14 % RP)'), 'Getreide'),
    (225101, 'Wintergerste', 100, 'Getreide und Körnermais', ('Wintergerste', 'Korn (12 % RP)'), 'Getreide'),
    (226101, 'Winterweizen C', 100, 'Getreide und Körnermais', ('Weizen', 'Korn (12 % RP)'), 'Getreide'),
    (227101, 'Winterweizen E', 100, 'Getreide und Körnermais', ('Weizen', 'Korn (16 % RP)'), 'Getreide'),
    # Durum is a wheat; Anlage 7 gives all wheat qualities the same P2O5 contents.
    (228101, 'Hartweizen', 100, 'Getreide und Körnermais', ('Weizen', 'Korn (14 % RP)'), 'Getreide'),
    (229101, 'Winterroggen', 100, 'Getreide und Körnermais', ('Roggen', 'Korn (11 % RP)'), 'Getreide'),
    (231101, 'Wintertriticale', 100, 'Getreide und Körnermais', ('Wintertriticale', 'Korn (12 % RP)'), 'Getreide'),
    (232101, 'Sommergerste', 100, 'Getreide und Körnermais', ('Sommerfuttergerste', 'Korn (12 % RP)'), 'Getreide'),
    (233101, 'Hafer', 100, 'Getreide und Körnermais', ('Hafer', 'Korn (11 % RP)'), 'Getreide'),
    (234101, 'Körnermais', 100, 'Getreide und Körnermais', ('Körnermais', 'Korn (10 % RP)'), 'Körnermais'),
    (236101, 'Winterraps', 210, 'Raps', ('Raps', 'Korn (23 % RP)'), 'Raps'),
    (237101, 'Sonnenblume', 210, None, ('Sonnenblume', 'Korn (20 % RP)'), None),
    (238101, 'Öllein', 210, None, ('Öllein', 'Korn'), None),
    # The leaves of sugar beet stay on the field unless a crop row says otherwise: Tabelle 7 "ohne Blattbergung".
    (240101, 'Zuckerrübe', 220, 'Zuckerrüben', ('Zuckerrübe', 'Rübe'), 'Zuckerrüben ohne Blattbergung'),
    (242101, 'Kartoffel', 220, 'Kartoffel', ('Kartoffel', 'Knolle'), 'Kartoffel'),
    (243101, 'Frühkartoffel', 220, 'Kartoffel', ('Kartoffel', 'Knolle'), 'Kartoffel'),
    (244101, 'Silomais', 310, 'Silomais', ('Silomais', 'Ganzpflanze', '28'), 'Silomais'),
]
# The malting winter barley that the autumn-fertilization rules name (230101) is winter barley in the
# ordinance: the Tabelle 2 row "Wintergerste" applies; Anlage 7 has its own row for malting barley.
MALTING_WINTER_BARLEY = (230101, 'Winterbraugerste', 'Wintergerste', ('Braugerste', 'Korn (10 % RP)'))

# Grain legumes: key, name, StoffBilV row, Anlage 7 row, row of the Hessian requirement table (LLH).
# Dry food pea is a grain pea: Anlage 7 and the Hessian table have one pea row each.
GRAIN_LEGUMES = [
    (262101, 'Ackerbohne', 'Ackerbohne', ('Ackerbohne', 'Korn (30 % RP)'), 'Ackerbohnen'),
    (263101, 'Erbse', 'Erbse', ('Erbse', 'Korn (26 % RP)'), 'Körnererbsen'),
    (264101, 'Lupine, blau', 'Lupine, blau', ('Lupine blau', 'Korn (33 % RP)'), 'Bl. Lupinen'),
    (265101, 'Sojabohne', 'Sojabohnen', ('Sojabohne', 'Korn (32 % RP)'), 'Sojabohnen'),
    (267101, 'Trockenspeiseerbse', 'Trockenspeiseerbse', ('Erbse', 'Korn (26 % RP)'), 'Körnererbsen'),
    (302101, 'Linse', 'Linse', None, None),
    (366101, 'Wicke', 'Wicke', None, None),
]

# Where no source gives a yield level, the crop gets this nominal level: it makes the crop choosable in
# the pre-selection (which lists only crops with a level) and, like the program's own row 999202, skips
# the range check of the entered yield. A nominal level never enters a calculation: such rows carry no
# yield step (no addition or deduction for the yield) and no P2O5 content.
NOMINAL_LEVEL = 1.0

# Fallow, used as preceding crops: the rotational fallows with and without legumes, once in the arable
# and once in the forage numbering. Tabelle 7 gives their deductions.
FALLOW = [
    (394101, 'Rotationsbrache mit Leguminosen', 1, 'Rotationsbrache mit Leguminosen'),
    (395101, 'Rotationsbrache ohne Leguminosen', 1, 'Rotationsbrache ohne Leguminosen'),
    (392201, 'Brache einjährig mit Leguminosen', 2, 'Rotationsbrache mit Leguminosen'),
    (393201, 'Brache einjährig ohne Leguminosen', 2, 'Rotationsbrache ohne Leguminosen'),
]

# Grassland and multi-cut field forage of Anlage 4 Tabelle 9: key, shown name, Tabelle 9 row,
# Tabelle 10 row, group, land use (AlGlSonst), Anlage 7 P2O5 row (Tabelle 3 uses, or Tabelle 1 crops),
# StoffBilV rows for the N fixation, legume crop. Where a row names two crops of a source (clover or
# lucerne), the figure that allows less fertilization applies: the lower P2O5 removal, the higher N fixation.
GRASSLAND = [
    (253201, 'Wiesen 1-Schnittnutzung', '1-Schnittnutzung', '1-Schnittnutzung', 320, 2, ('T3', '1'), None, False),
    (255201, 'Wiesen 2-Schnittnutzung', '2-Schnittnutzung', '2-Schnittnutzung', 320, 2, ('T3', '2'), None, False),
    (256201, 'Wiesen 3-Schnittnutzung', '3-Schnittnutzung', '3-Schnittnutzung', 320, 2, ('T3', '3'), None, False),
    (257201, 'Wiesen 4-Schnittnutzung', '4-Schnittnutzung', '4-Schnittnutzung', 320, 2, ('T3', '4'), None, False),
    (258201, 'Wiesen 5-Schnittnutzung', '5-Schnittnutzung', '5-Schnittnutzung', 320, 2, ('T3', '5'), None, False),
    (261201, 'Wiesen 6-Schnittnutzung', '6-Schnittnutzung', '6-Schnittnutzung', 320, 2, None, None, False),
    (250201, 'Weide intensiv', 'Weide intensiv', 'Weide intensiv', 320, 2, None, None, False),
    (248201, 'Mähweiden, 60 % Weideanteil', 'Mähweiden, 60 % Weideanteil', 'Mähweiden, 60 % Weideanteil', 320, 2, None, None, False),
    (249201, 'Mähweiden, 20 % Weideanteil', 'Mähweiden, 20 % Weideanteil', 'Mähweiden, 20 % Weideanteil', 320, 2, None, None, False),
    (259201, 'Weide extensiv', 'Weide extensiv', 'Weide extensiv', 320, 2, None, None, False),
    (251201, 'Ackergras (5 Schnitte/Jahr)', 'Ackergras (5 Schnitte/Jahr)', 'Ackergras (5 Schnitte/Jahr)', 310, 1,
     ('T1', ('Weidelgras (Ackergras)',)), None, False),
    (260201, 'Ackergras (3 – 4 Schnitte/Jahr)', 'Ackergras (3 – 4 Schnitte/Jahr)', 'Ackergras (3 – 4 Schnitte/Jahr)', 310, 1,
     ('T1', ('Weidelgras (Ackergras)',)), None, False),
    (254201, 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)',
     'Klee-/Luzernegras (3 – 4 Schnitte/Jahr) mit einem Grasanteil > 50 %', 310, 1, ('T1', ('Kleegras', 'Luzernegras')),
     ('Kleegras (30:70)', 'Luzernegras (30:70)'), True),
    (252201, 'Luzerne-/Rotklee in Reinkultur', 'Rotklee-/Luzerne in Reinkultur', None, 310, 1, ('T1', ('Rotklee', 'Luzerne')),
     ('Klee', 'Luzerne'), True),
    (401201, 'Kleegras, 30 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)',
     'Klee-/Luzernegras (3 – 4 Schnitte/Jahr) mit einem Grasanteil > 50 %', 310, 1, ('T1', ('Kleegras',)), ('Kleegras (30:70)',), True),
    (402201, 'Kleegras, 50 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)', None, 310, 1,
     ('T1', ('Kleegras',)), ('Klee : Gras (50:50)',), True),
    (403201, 'Kleegras, 70 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)', None, 310, 1,
     ('T1', ('Kleegras',)), ('Klee : Gras (70:30)',), True),
    (404201, 'Luzernegras, 30 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)',
     'Klee-/Luzernegras (3 – 4 Schnitte/Jahr) mit einem Grasanteil > 50 %', 310, 1, ('T1', ('Luzernegras',)),
     ('Luzernegras (30:70)',), True),
    (405201, 'Luzernegras, 50 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)', None, 310, 1,
     ('T1', ('Luzernegras',)), ('Luzerne : Gras (50:50)',), True),
    (406201, 'Luzernegras, 70 % Leguminosen', 'Klee-/Luzernegras (3 – 4 Schnitte/Jahr)', None, 310, 1,
     ('T1', ('Luzernegras',)), ('Luzerne : Gras (70:30)',), True),
]

# The general clover/lucerne grass row takes the legume share the user enters. Its fixation for a share
# above 10 % comes from the StoffBilV mixtures with a grass share above 50 % (30:70), as Tabelle 10
# defines the crop; no source gives a value for a share up to 10 %.
LEGUME_SHARE_ENTERED = {254201}

# The ten head and leaf cabbages of Tabelle 4 take the keys that the preceding-crop rule treats as
# cabbage vegetables; the other vegetables take the remaining vegetable keys in table order.
CABBAGE_KEYS = [149301, 150301, 153301, 159301, 162301, 184301, 186301, 217301, 218301, 219301]
CABBAGES = ['Blumenkohl', 'Brokkoli', 'Chinakohl', 'Grünkohl', 'Kohlrabi', 'Rosenkohl', 'Rotkohl',
            'Weißkohl, Frischmarkt', 'Weißkohl, Industrie', 'Wirsing']
VEGETABLE_KEYS = list(range(149301, 223302, 1000)) + [288301, 290301, 291301, 292301]
# Tabelle 5 names its groups differently from Tabelle 4; these rows belong to its 40/40 groups.
VEG_40 = {'Gurke, Einleger': 'Einlegegurken', 'Sellerie, Knollen-': 'Knollensellerie',
          'Weißkohl, Frischmarkt': 'Kopfkohl', 'Weißkohl, Industrie': 'Kopfkohl', 'Rotkohl': 'Kopfkohl',
          'Wirsing': 'Kopfkohl', 'Porree': 'Porree', 'Rettich, Bund-': 'Rettich', 'Rettich, deutsch': 'Rettich',
          'Rettich, japanisch': 'Rettich', 'Rosenkohl': 'Rosenkohl'}
# Tabelle 4 names that Anlage 7 Tabelle 2 spells differently.
VEG_A7_NAMES = {'Buschbohnen': 'Buschbohne', 'Chicoréerüben': 'Chicorée', 'Möhren, Bund-': 'Möhre, Bund-',
                'Möhren, Industrie': 'Möhre, Industrie-', 'Möhren, Wasch-': 'Möhre, Wasch-',
                'Salate, Romana Herzen': 'Salate, Romana, Herzen', 'Erdbeeren, Frühjahr': 'Erdbeeren',
                'Erdbeeren, nach Ernte': 'Erdbeeren', 'Erdbeeren, Pflanzung': 'Erdbeeren',
                # Anlage 7 has one row "ab Ertragsbeginn" for rhubarb and for asparagus: it applies to the
                # standing years of Tabelle 4 with a yield level (rows without one harvest nothing).
                'Rhabarber 2. Standjahr Austrieb': 'Rhabarber ab Ertragsbeginn',
                'Rhabarber 3. Standjahr Austrieb': 'Rhabarber ab Ertragsbeginn',
                'Rhabarber ab 4. Standjahr Austrieb': 'Rhabarber ab Ertragsbeginn',
                'Spargel 2. Standjahr': 'Spargel ab Ertragsbeginn', 'Spargel 3. Standjahr': 'Spargel ab Ertragsbeginn',
                'Spargel ab 4. Standjahr': 'Spargel ab Ertragsbeginn'}
# Codes of the area declaration with exactly one crop of the list.
CODE_TO_CROP = {112: 228101, 113: 228101, 115: 224101, 121: 229101, 131: 225101, 132: 232101, 142: 233101,
                143: 233101, 156: 231101, 171: 234101, 210: 263101, 220: 262101, 221: 366101, 222: 302101,
                311: 236101, 320: 237101, 330: 265101, 411: 244101, 421: 252201, 423: 252201, 601: 242101,
                602: 242101, 603: 240101, 606: 242101, 646: 293301}
KALMO = {224101: ('0102', 102), 244101: ('1030', 1030), 257201: ('1044', 1044)}


def crop_base(key, name, group, kulturgruppe):
    row = dict(BetriebsNr=1, Auswahl=0, InvekosNummer=0, FA_NR=key, FRUCHTART=name, Kultur=name,
               FRU_ARTGRNR=group, FRU_ARTGR=GROUPS[group], Kulturgruppe=kulturgruppe,
               Nutzungsart={1: 'Ackerland', 2: 'Grünland', 3: 'Gemüse'}[kulturgruppe], TatsErtrag=0.0,
               FA_NR_Neu=key, ALoderGL=2 if kulturgruppe == 2 else 1, AlGlSonst=1,
               HP_TM_Umr=0.2 if kulturgruppe == 2 else 1.0, KeineDuengung=0, IsEinzelErtrag=0, IsLegum=0)
    if key in KALMO:
        row['KALMO_Nr'], row['MICODE'] = KALMO[key]
    return row


def set_p2o5(row, hp, np=None, hnv=None):
    row['P2O5_HP'] = row['P2O5_HPO'] = hp
    if np is not None:
        row['P2O5_NP'] = row['P2O5_NPO'] = np
    if hnv is not None:
        row['NP_HP_Verh'] = row['NP_HP_VerhO'] = hnv


def build_crops():
    t2 = {r['Kultur']: r for r in read('duev', 'duev_anlage4_tabelle2_ackerkulturen.csv')}
    t3 = {r['Kultur']: r for r in read('duev', 'duev_anlage4_tabelle3_zu_abschlaege_acker.csv')}
    t4 = read('duev', 'duev_anlage4_tabelle4_gemuese.csv')
    t5 = {r['Kultur']: r for r in read('duev', 'duev_anlage4_tabelle5_zu_abschlaege_gemuese.csv')}
    t7 = {r['Vorfrucht_oder_Zwischenfrucht']: r for r in read('duev', 'duev_anlage4_tabelle7_vorfrucht_zwischenfrucht.csv')}
    t9 = {r['Kultur']: r for r in read('duev', 'duev_anlage4_tabelle9_gruenland_feldfutter.csv')}
    t10 = {r['Kultur']: r for r in read('duev', 'duev_anlage4_tabelle10_gruenland_zu_abschlaege.csv')}
    t12 = read('duev', 'duev_anlage4_tabelle12_leguminosen_abschlaege.csv')
    a7t1 = read('duev', 'duev_anlage7_tabelle1_ackerkulturen_hp_np.csv')
    a7t1_rows = read('duev', 'duev_anlage7_tabelle1_ackerkulturen.csv')
    hessen = {r['Kultur']: r for r in read('ergaenzung', 'n_bedarf_ackerkulturen_hessen_llh.csv')}
    a7t2 = {r['Kultur']: r for r in read('duev', 'duev_anlage7_tabelle2_gemuese.csv')}
    a7t3 = {r['Anzahl_Nutzungen']: r for r in read('duev', 'duev_anlage7_tabelle3_gruenland.csv')}
    legumes = {(r['Gruppe'], r['Kultur']): r for r in read('duev', 'stoffbilv_anlage1_tabelle6_leguminosen_n_bindung.csv')}

    def a7(kultur, product, tm=None):
        for r in a7t1:
            if r['Kultur'] == kultur and r['Haupternteprodukt'] == product and (tm is None or r['TM_Prozent_FM_HP'] == tm):
                return r
        raise KeyError((kultur, product))

    def forage_p2o5_tm(kultur):
        # Anlage 7 Tabelle 1 gives field forage per dt fresh mass; its TM column converts to the dry
        # matter in which these crops' yields are entered.
        r = next(x for x in a7t1_rows if x['Kultur'] == kultur and x['Ernteprodukt'] == 'Ganzpflanze')
        return round(num(r['kg_P2O5_je_dt_FM']) * 100.0 / num(r['TM_Prozent_FM']), 4)

    def vf_group(label):
        for k, r in t7.items():
            if any(p.strip() == label or p.strip().startswith(label + ' (') for p in k.split(',')):
                return float(r['Mindestabschlag_kg_N_ha'])
        raise KeyError(label)

    rows = []
    # Arable crops
    for key, name, group, t3name, a7row, vf in ARABLE + [MALTING_WINTER_BARLEY[:2] + (100, 'Getreide und Körnermais',
                                                                                     MALTING_WINTER_BARLEY[3], 'Getreide')]:
        src = ['DUEV-A4-T2']
        row = crop_base(key, name, group, 1)
        base = t2[MALTING_WINTER_BARLEY[2] if key == 230101 else name]
        row.update(Ertragsniveau=num(base['Ertragsniveau_dt_ha']), Stickstoffbedarfswert=num(base['Stickstoffbedarfswert_kg_N_ha']),
                   Probenahmetiefe=num(base['Probenahmetiefe_cm']))
        if t3name:
            adj = t3[t3name]
            row.update(BezuggsErtragsdifferenz=num(adj['Ertragsdifferenz_je_Einheit_dt_ha']),
                       ZuschlagErtrag=num(adj['Hoechstzuschlag_je_Einheit_kg_N_ha']),
                       AbschlagErtrag=num(adj['Mindestabschlag_je_Einheit_kg_N_ha']))
            src.append('DUEV-A4-T3')
        if a7row:
            r7 = a7(*a7row)
            set_p2o5(row, num(r7['kg_P2O5_je_dt_HP']), num(r7['kg_P2O5_je_dt_NP']), num(r7['HNV']))
            src.append('DUEV-A7-T1')
        if vf:
            row['VfAbschlag'] = vf_group(vf)
            src.append('DUEV-A4-T7')
        row['_Quelle'] = ';'.join(src)
        rows.append(row)
    # Grain legumes
    for key, name, sb, a7row, llh in GRAIN_LEGUMES:
        row = crop_base(key, name, 300, 1)
        leg = legumes[('Körner', sb)]
        fixation = dict(N_BindungMittl_Ertrag=num(leg['Mittlerer_Ertrag_dt_FM_ha']),
                        N_Bindung_ha=num(leg['Symbiotische_N_Bindung_kg_N_ha']),
                        N_Bindung_dt_FM=num(leg['Symbiotische_N_Bindung_kg_N_je_dt_FM_Ernteprodukt']))
        # A pure stand is a legume share above 10 %: the same values.
        fixation.update(N_Bindung_ha_gr10P=fixation['N_Bindung_ha'], N_Bindung_dt_FM_gr10P=fixation['N_Bindung_dt_FM'])
        row.update(IsLegum=1, VfAbschlag=vf_group('Körnerleguminosen'), **fixation)
        src = ['STOFFBILV-A1-T6', 'DUEV-A4-T7']
        if llh:
            r = hessen[llh]
            # The table prints the requirement as the range "0-60"; the grain-legume rule of the program
            # compares its upper end with Nmin. Yield additions and deductions are 0.
            row.update(Ertragsniveau=num(r['Ertragsniveau_dt_ha']), Stickstoffbedarfswert=num(r['N_Bedarfswert_max_kg_N_ha']),
                       Probenahmetiefe=num(r['Nmin_Probenahmetiefe_cm']), BezuggsErtragsdifferenz=0.0, ZuschlagErtrag=0.0,
                       AbschlagErtrag=0.0)
            src.append('LLH-N-ACKER')
        else:
            row['Ertragsniveau'] = NOMINAL_LEVEL
            src.append('NOMINAL')
        if a7row:
            r7 = a7(*a7row)
            set_p2o5(row, num(r7['kg_P2O5_je_dt_HP']), num(r7['kg_P2O5_je_dt_NP']), num(r7['HNV']))
            src.append('DUEV-A7-T1')
        row['_Quelle'] = ';'.join(src)
        rows.append(row)
    # Fallow: asks no yield and has no requirement; the nominal level only makes it choosable.
    for key, name, kg, t7label in FALLOW:
        row = crop_base(key, name, 750, kg)
        row['Ertragsniveau'] = NOMINAL_LEVEL
        row['VfAbschlag'] = vf_group(t7label)
        row['_Quelle'] = 'DUEV-A4-T7;NOMINAL'
        rows.append(row)
    # Grassland and field forage
    legume_5_10 = next(r for r in t12 if '5 bis 10' in r['Leguminosen'])
    legume_10_20 = next(r for r in t12 if 'größer 10 bis 20' in r['Leguminosen'])
    for key, name, t9name, t10name, group, alglsonst, p_row, sb, legume in GRASSLAND:
        row = crop_base(key, name, group, 2)
        r9 = t9[t9name]
        row.update(Ertragsniveau=num(r9['Ertragsniveau_netto_dt_TM_ha']), Rohprotein=num(r9['Rohproteingehalt_Prozent_RP_TM']),
                   Stickstoffbedarfswert=num(r9['Stickstoffbedarfswert_kg_N_ha']), BezuggsErtragsdifferenz=0.0,
                   Probenahmetiefe=0.0, AlGlSonst=alglsonst, FA_NR_Neu=key)
        src = ['DUEV-A4-T9']
        if t10name:
            r10 = t10[t10name]
            row.update(ZuschlagErtrag=num(r10['ZuAbschlag_je_10_dt_TM_Ertragsdifferenz_kg_N_ha']),
                       AbschlagErtrag=num(r10['ZuAbschlag_je_10_dt_TM_Ertragsdifferenz_kg_N_ha']),
                       ZuschlagRohprotein=num(r10['ZuAbschlag_je_1_Prozent_RP_Differenz_kg_N_ha']))
            src.append('DUEV-A4-T10')
        if p_row and p_row[0] == 'T3':
            set_p2o5(row, num(a7t3[p_row[1]]['kg_P2O5_je_dt_TM']))
            src.append('DUEV-A7-T3')
        elif p_row:
            set_p2o5(row, min(forage_p2o5_tm(k) for k in p_row[1]))
            src.append('DUEV-A7-T1')
        if group == 320:
            # Legume share in grassland: the deductions of Tabelle 12 for 5-10 % and for above 10 %.
            row['N_Bindung_ha'] = num(legume_5_10['Mindestabschlag_kg_N_ha'])
            row['N_Bindung_ha_gr10P'] = num(legume_10_20['Mindestabschlag_kg_N_ha'])
            src.append('DUEV-A4-T12')
        if legume:
            row['IsLegum'] = 1
            row['VfAbschlag'] = vf_group('Kleegras')
            src.append('DUEV-A4-T7')
        elif group == 320:
            row['VfAbschlag'] = vf_group('Grünland')
            src.append('DUEV-A4-T7')
        else:
            row['VfAbschlag'] = vf_group('Feldgras')
            src.append('DUEV-A4-T7')
        if sb:
            leg = max((legumes[('Ganzpflanze', x)] for x in sb), key=lambda r: num(r['Symbiotische_N_Bindung_kg_N_ha']))
            fixation = dict(N_BindungMittl_Ertrag=num(leg['Mittlerer_Ertrag_dt_FM_ha']),
                            N_Bindung_ha=num(leg['Symbiotische_N_Bindung_kg_N_ha']),
                            N_Bindung_dt_FM=num(leg['Symbiotische_N_Bindung_kg_N_je_dt_FM_Ernteprodukt']))
            # The mixtures of fixed share (30, 50, 70 %) and the pure stand always have a share above 10 %.
            row.update(N_Bindung_ha_gr10P=fixation['N_Bindung_ha'], N_Bindung_dt_FM_gr10P=fixation['N_Bindung_dt_FM'])
            if key not in LEGUME_SHARE_ENTERED:
                row.update(fixation)
            else:
                row['N_BindungMittl_Ertrag'] = fixation['N_BindungMittl_Ertrag']
            src.append('STOFFBILV-A1-T6')
        row['_Quelle'] = ';'.join(dict.fromkeys(src))
        rows.append(row)
    # Vegetables
    free_keys = [k for k in VEGETABLE_KEYS if k not in CABBAGE_KEYS]
    for r in t4:
        name = r['Kultur']
        if name in CABBAGES:
            key = CABBAGE_KEYS[CABBAGES.index(name)]
        else:
            key = free_keys.pop(0)
        row = crop_base(key, name, 710, 3)
        level = num(r['Ertragsniveau_dt_ha'])
        row.update(Ertragsniveau=level or NOMINAL_LEVEL, Stickstoffbedarfswert=num(r['Stickstoffbedarfswert_kg_N_ha']),
                   Probenahmetiefe=num(r['Probenahmetiefe_cm']),
                   VfAbschlag=num(r['Abschlag_Erntereste_Folgekultur_kg_N_ha']))
        src = ['DUEV-A4-T4']
        adj = t5[VEG_40[name]] if name in VEG_40 else t5['alle anderen in Tabelle 4 aufgeführten Kulturen']
        if level:
            row['BezuggsErtragsdifferenz'] = level * num(adj['Ertragsdifferenz_je_Einheit_Prozent']) / 100.0
        row.update(ZuschlagErtrag=num(adj['Zuschlag_je_Einheit_kg_N_ha']), AbschlagErtrag=num(adj['Abschlag_je_Einheit_kg_N_ha']))
        src.append('DUEV-A4-T5')
        week = {'*': 4, '**': 6}.get(r['Kennzeichnung_Spalte3'].strip())
        if week:
            row['GemueseHinweis'] = 'Die Ermittlung des verfügbaren Nmin ist in der %d. Kulturwoche durchzuführen' % week
        a7name = VEG_A7_NAMES.get(name, name)
        if not level:
            src.append('NOMINAL')  # a stage without harvest: no yield, no P2O5 removal
        elif a7name in a7t2:
            set_p2o5(row, num(a7t2[a7name]['kg_P2O5_je_100_dt_FM_Haupternteprodukt']) / 100.0)
            src.append('DUEV-A7-T2')
        row['_Quelle'] = ';'.join(src)
        rows.append(row)
    # Horseradish, with the values of the program's own reference row.
    row = crop_base(293301, 'Meerrettich', 710, 3)
    row.update(FRU_ARTGR='Gemüse', InvekosNummer=710, Ertragsniveau=200.0, NP_HP_Verh=0.7, Stickstoffbedarfswert=250.0,
               BezuggsErtragsdifferenz=20.0, ZuschlagErtrag=25.0, AbschlagErtrag=25.0, Probenahmetiefe=60.0,
               VfAbschlag=30.0, P2O5_HP=0.22, P2O5_NP=0.22, NP_HP_VerhO=0.7, P2O5_HPO=0.2, P2O5_NPO=0.22,
               _Quelle='PROGRAMM')
    rows.append(row)

    rows.sort(key=lambda r: (r['Kulturgruppe'], r['FA_NR']))
    for i, r in enumerate(rows, 1):
        r['FRU_ART_NR'] = i
    r = next(x for x in rows if x['FA_NR'] == 293301)
    r['FRU_ART_NR'] = 935
    return rows


# ---------------------------------------------------------------------------------------------
# Global tables given by the program's own rules

def build_catch_crops():
    names = [('Nichtleguminose, abgefroren', 0, 0), ('Nichtleguminose, nicht abgefroren, im Frühjahr eingearbeitet', 20, 0),
             ('Nichtleguminose, nicht abgefroren, im Herbst eingearbeitet', 0, 0), ('Leguminose, abgefroren', 10, 105),
             ('Leguminose, nicht abgefroren, im Frühjahr eingearbeitet', 40, 105),
             ('Leguminose, nicht abgefroren, im Herbst eingearbeitet', 10, 105), ('Futterleguminosen mit Nutzung', 10, 105),
             ('andere Zwischenfrüchte mit Nutzung', 0, 0), ('-------ohne-------', 0, 0)]
    rows = []
    for i, (name, minimum, fixation) in enumerate(names, 1):
        row = dict(Fruchtart=name, Mindestabschlag=float(minimum), N_Bindung_ha=fixation, Nr=i, _Quelle='PROGRAMM')
        if fixation:
            row.update(N_BindungMittl_Ertrag=105, N_Bindung_dt_FM=0.42)
        rows.append(row)
    return rows


def build_p_balance():
    rows = []
    values = {'A': (25, 20), 'B': (15, 10), 'C': (0, 0), 'D': (-25, -20), 'E': (0, 0)}
    for i, gk in enumerate(['A', 'B', 'C', 'D', 'E', 'A', 'B', 'E', 'D'], 1):
        al, gl = values[gk]
        rows.append(dict(GK=gk, BW_AL=round(al * P_TO_P2O5, 4), BW_GL=round(gl * P_TO_P2O5, 4), Nr=i, _Quelle='PROGRAMM'))
    return rows


ORIGINS = [
    (1, 'Gülle Rind', 1, 18, 10, 60, 50, 1), (2, 'Gülle Schwein', 1, 12, 5, 70, 60, 1),
    (3, 'Gülle Geflügel', 1, 10, 0, 60, 50, 1), (4, 'Festmist Rind', 2, 14, 10, 25, 25, 2),
    (5, 'Festmist Schwein', 2, 14, 10, 30, 30, 2), (6, 'Festmist Geflügel', 2, 17, 10, 30, 30, 2),
    (7, 'Festmist Andere', 2, 9, 5, 25, 25, 2), (8, 'Jauche Rind', 3, 14, 10, 90, 90, 3),
    (9, 'Jauche Schwein', 3, 14, 10, 90, 90, 3), (10, 'Jauche Geflügel', 3, 17, 10, 90, 90, 3),
    (11, 'Geflügelkot (trocken)', 4, 17, 10, 60, 60, 4), (12, 'Geflügelkot (flüssig)', 4, 10, 10, 60, 50, 4),
    (13, 'Gärr. fl. pflanzl.', 7, 11, 10, 60, 50, 6), (14, 'Klärschlamm flüssig', 6, 10, 10, 30, 30, 6),
    (15, 'Klärschlammkompost', 6, 10, 10, 5, 5, 5), (16, 'Frischkomposte', 6, 10, 10, 5, 5, 5),
    (17, 'Bioabfallkompost', 6, 10, 10, 5, 5, 5), (18, 'Fertigkompost', 6, 10, 10, 5, 5, 5),
    (19, 'alle anderen', 6, 10, 10, 0, 0, 6), (20, 'Grünschnittkompost', 6, 10, 10, 3, 3, 5),
    (21, 'Gärr. fl. tierisch', 5, 11, 10, 60, 50, 6), (22, 'Gärr. fest tierisch', 5, 11, 10, 30, 30, 6),
    (23, 'Gärr. fl. sonstige', 8, 11, 10, 60, 50, 6), (24, 'Gärr. fest sonstige', 8, 11, 10, 30, 30, 6),
    (25, 'Gärr. fest pflanzl.', 7, 11, 10, 30, 30, 6), (26, 'Klärschlamm fest', 6, 10, 10, 25, 25, 6),
]
# The row of DüV Anlage 3 (minimum N efficiency in the year of application) that each origin falls under.
# Origins without a row there (poultry slurry and liquid manure, liquid poultry droppings, "alle anderen")
# keep the program's figures. "Festmist Andere" holds horse, sheep and goat manure: 25 % for all of them.
ANLAGE3_ROW = {1: 'Rindergülle', 2: 'Schweinegülle', 4: 'Rinder-, Schaf- und Ziegenfestmist', 5: 'Schweinefestmist',
               6: 'Geflügel- und Kaninchenfestmist', 7: 'Pferdefestmist', 8: 'Rinderjauche', 9: 'Schweinejauche',
               11: 'Hühnertrockenkot', 13: 'Biogasanlagengärrückstand flüssig', 14: 'Klärschlamm flüssig (< 15 % TM)',
               15: 'Sonstige Komposte', 16: 'Sonstige Komposte', 17: 'Sonstige Komposte', 18: 'Sonstige Komposte',
               20: 'Grünschnittkompost', 21: 'Biogasanlagengärrückstand flüssig', 22: 'Biogasanlagengärrückstand fest',
               23: 'Biogasanlagengärrückstand flüssig', 24: 'Biogasanlagengärrückstand fest',
               25: 'Biogasanlagengärrückstand fest', 26: 'Klärschlamm fest (≥ 15 % TM)'}


def check_anlage3():
    """Fails when the creditable shares of an origin differ from DüV Anlage 3."""
    rows = {r['ausgangsstoff']: r for r in read('duenger-tiere-nc', 'duev_anlage3_mindestwirksamkeit_n.csv')}
    for nr, short, _group, _abzug, _losses, al, gl, _np in ORIGINS:
        if nr not in ANLAGE3_ROW:
            continue
        r = rows[ANLAGE3_ROW[nr]]
        both = num(r['mindestwirksamkeit_pct'])
        expected = (both, both) if both is not None else (num(r['ackerland_pct']), num(r['gruenland_pct']))
        if expected != (al, gl):
            fail('origin %d %s: creditable N %s/%s, Anlage 3 "%s" gives %s/%s' % (nr, short, al, gl, ANLAGE3_ROW[nr], *expected))


ORDINANCE_GROUPS = {1: 'Gülle', 2: 'Festmist', 3: 'Jauche', 4: 'Geflügelkot',
                    5: 'Gärrückstände Biogasanlage tierisch', 6: 'andere organische und organisch-mineralischen Düngemittel',
                    7: 'Gärrückstände Biogasanlage pflanzlich', 8: 'Gärrückstände Biogasanlage sonstige'}
NP_GROUPS = {1: 'Gülle', 2: 'Festmist', 3: 'Jauche', 4: 'Geflügelkot', 5: 'Kompost', 6: 'Sonstige'}


def origin_rows():
    rows = []
    for nr, short, group, abzug, losses2020, al, gl, npgroup in ORIGINS:
        rows.append(dict(GruppeNr=group, Gruppe=ORDINANCE_GROUPS[group], TaVerfNr=nr, TaVerf=short, Abzug=float(abzug),
                         Rest=round(1 - abzug / 100.0, 4), D_Kuerzel=short,
                         Aufbringverluste=float({1: 15, 2: 10}.get(nr, losses2020)), Aufbringverluste2020=float(losses2020),
                         IstPflanzlich=1 if nr == 13 else 0, KannBiogas=1 if nr <= 12 else 0, Biogasverluste=5.0,
                         N_AnrechenbarAL=float(al), N_AnrechenbarGL=float(gl), NPGruppeNr=npgroup,
                         NPGruppe=NP_GROUPS[npgroup], _Quelle='PROGRAMM;DUEV-A3' if nr in ANLAGE3_ROW else 'PROGRAMM'))
    return rows


# ---------------------------------------------------------------------------------------------
# Organic fertilizers (S_OrgDung, reference farm)

KINDS = {1: 'Gülle', 2: 'Stallmist', 3: 'Jauche', 4: 'Geflügelkot', 5: 'Kompost', 6: 'sonstige'}


def organic_row(name, origin, kind, species, tm, nt, nh4, p2o5, k2o, source):
    o = next(x for x in origin_rows() if x['TaVerfNr'] == origin)
    row = dict(BetriebsNr=1, OrgDngGrpNummer=kind, OrgDngGrp=KINDS[kind], TaVerfNr=origin, TierartVerfahrenGrp=species,
               GruppeNr=o['GruppeNr'], Gruppe=o['Gruppe'], OrgDng=name, TM=tm, NT=nt, NH4=nh4, Auswahl=0, TaVerf='',
               Abzug=o['Abzug'], Rest=o['Rest'], OrgDngGrpNummer_Temp=kind, OEKO_GRUPPE=1, D_Kuerzel=o['D_Kuerzel'],
               TaVerfNrNeu=origin, Herkunft_Nr=1, Aufbringverluste=o['Aufbringverluste'],
               Aufbringverluste2020=o['Aufbringverluste2020'], IstPflanzlich=o['IstPflanzlich'], KannBiogas=o['KannBiogas'],
               Biogasverluste=o['Biogasverluste'], N_AnrechenbarAL=o['N_AnrechenbarAL'], N_AnrechenbarGL=o['N_AnrechenbarGL'],
               _Quelle=source + ';PROGRAMM')
    if p2o5 is not None:
        row['P2O5'] = p2o5
        row['P'] = round(p2o5 * P2O5_TO_P, 4)
    if k2o is not None:
        row['K2O'] = k2o
        row['K'] = round(k2o * K2O_TO_K, 4)
    row['N_AnrechenbarALWert'] = round(nt * row['N_AnrechenbarAL'] / 100.0, 4)
    row['N_AnrechenbarGLWert'] = round(nt * row['N_AnrechenbarGL'] / 100.0, 4)
    return row


def build_organic():
    rows = []
    species = {'Rinder': 'Rind', 'Rind': 'Rind', 'Schweine': 'Schwein', 'Schwein': 'Schwein', 'Geflügel': 'Geflügel',
               'Pferd': 'alle anderen', 'Pferde': 'alle anderen', 'Schaf': 'alle anderen'}
    for r in read('duenger-tiere-nc', 'orgduenger_richtwerte_niedersachsen_teil.csv'):
        sp, kind_text = r['tierart'], r['dungart']
        kind, origin = {('Rinder', 'Gülle'): (1, 1), ('Rinder', 'Jauche'): (3, 8), ('Rinder', 'Mist'): (2, 4),
                        ('Rinder', 'Festmist'): (2, 4), ('Schweine', 'Gülle'): (1, 2), ('Schweine', 'Jauche'): (3, 9),
                        ('Schweine', 'Mist'): (2, 5), ('Schweine', 'Festmist'): (2, 5)}[(sp, kind_text)]
        name = '%s, %s %% TS (NI)' % (r['dungbezeichnung'].replace('/ ', '/'), fmt(num(r['ts_pct'])).replace('.', ','))
        rows.append(organic_row(name, origin, kind, species[sp], num(r['ts_pct']), num(r['n_gesamt']), num(r['nh4_n']),
                                num(r['p2o5']), None, 'NI-ORG'))
    for r in read('duenger-tiere-nc', 'orgduenger_richtwerte_bayern_cc2013.csv'):
        sp, kind_text, name = r['tierart'], r['dungart'], r['bezeichnung']
        if kind_text == 'Gülle':
            kind, origin = 1, {'Rind': 1, 'Schwein': 2, 'Geflügel': 3}[sp]
        elif kind_text == 'Jauche':
            kind, origin = 3, {'Rind': 8, 'Schwein': 9, 'Geflügel': 10}[sp]
        elif kind_text in ('Kot', 'Trockenkot') or 'kot' in name.lower():
            kind, origin = 4, 11
        else:
            kind, origin = 2, {'Rind': 4, 'Schwein': 5, 'Geflügel': 6}.get(sp, 7)
        name = name.replace(' – einphasige Fütterung', ', 1-phasig').replace(' – zweiphasige, N/P-reduzierte Fütterung',
                                                                            ', 2-phasig N/P-red.')
        rows.append(organic_row(name + ' (BY 2013)', origin, kind, species.get(sp, 'alle anderen'), num(r['ts_pct']),
                                num(r['n_gesamt']), num(r['nh4_n']), num(r['p2o5']), None, 'BY-ORG-2013'))
    for r in read('duenger-tiere-nc', 'orgduenger_gaerprodukte_kompost_guetesicherung.csv'):
        if not r['n_gesamt']:
            continue  # compost: only ranges in % of dry matter
        origin = 24 if 'fest' in r['bezeichnung'] else 23
        rows.append(organic_row(r['bezeichnung'], origin, 6, 'alle anderen', None, num(r['n_gesamt']), None,
                                num(r['p2o5']), num(r['k2o']), 'RAL-GAER'))
    # Dried poultry droppings: no authority guide value, the single "about" values of a slide are the fallback.
    for r in read('ergaenzung', 'orgduenger_huehnertrockenkot_einzelwert.csv'):
        rows.append(organic_row('%s, %s %% TS (Einzelwert)' % (r['Bezeichnung'], fmt(num(r['TS_Prozent']))), 11, 4, 'Geflügel',
                                num(r['TS_Prozent']), num(r['N_gesamt']), num(r['NH4_N']), num(r['P2O5']), num(r['K2O']),
                                'HTK-FOLIE'))
    telling = organic_row('Gülle normal Rind, konventionell, 8 % TS', 1, 1, 'Rind', 8.0, 3.8, 1.9, None, None, 'PROGRAMM')
    telling.update(P=0.66, P2O5=round(0.66 * P_TO_P2O5, 4), _Quelle='PROGRAMM')
    number = 2
    for row in rows:
        if number == 29:
            number += 1
        row['OrgDngNummer'] = number
        number += 1
    telling['OrgDngNummer'] = 29
    rows.append(telling)
    for row in rows:
        assert len(row['OrgDng']) <= 70, row['OrgDng']
        row['IstEigen'] = NULL  # shipped rows hold no value
    rows.sort(key=lambda r: r['OrgDngNummer'])
    return rows


# ---------------------------------------------------------------------------------------------
# Mineral fertilizers (S_MinDung, reference farm)

MIN_GROUPS = {1: 'N-Dünger', 2: 'P-Dünger', 3: 'K-Dünger', 4: 'Mg-Dünger', 5: 'Kalk-Dünger', 6: 'Mehrnährstoffdünger'}


def mineral_group(n, p2o5, k2o, mgo, cao, hint=''):
    main = [x for x in (n, p2o5, k2o) if x]
    if len(main) > 1:
        return 6
    if n:
        return 1
    if p2o5:
        return 2
    if k2o:
        return 3
    if mgo:
        return 4
    if cao or 'kalk' in hint.lower():
        return 5
    return 6


# Fertilizer types whose usual commercial content the product list gives (the type row otherwise carries
# only the legal minimum): DüMV number -> product row.
TYPE_CONTENT = {'1.1.1': 'Ammoniumsulfat (schwefelsaures Ammoniak)', '1.1.3': 'Ammonsulfatsalpeter (ASS)', '1.1.4': 'Harnstoff'}


def declares(text, nutrient):
    """True when a source text states a content of the nutrient ("N", "P2O5", "K2O")."""
    return re.search(r'%\s*' + nutrient + r'\b', text) is not None


def build_mineral():
    products = read('duenger-tiere-nc', 'mineralduenger_produkte_gehalte_quellen.csv')
    by_name = {r['bezeichnung']: r for r in products}
    rows = []
    for r in read('duenger-tiere-nc', 'duemv_anlage1_mineralduenger_typen_mindestgehalte.csv'):
        n, p2o5, k2o = num(r['n_min_pct']), num(r['p2o5_min_pct']), num(r['k2o_min_pct'])
        src = 'DUEMV-A1'
        typical = by_name.get(TYPE_CONTENT.get(r['nr'], ''))
        if typical:
            n, p2o5, k2o = num(typical['n_pct']) or n, num(typical['p2o5_pct']) or p2o5, num(typical['k2o_pct']) or k2o
            src = 'DUEMV-A1;MIN-PROD'
        group = mineral_group(n, p2o5, k2o, num(r['mgo_min_pct']), num(r['cao_min_pct']), r['gruppe'])
        # The multi-nutrient types state their minimums per form only as text: no content to ship.
        declared = {x for x in ('N', 'P2O5', 'K2O') if declares(r['mindestgehalte_text'], x)}
        rows.append(dict(name='%s (Typ %s DüMV)' % (r['typenbezeichnung'], r['nr']), n=n, p2o5=p2o5, k2o=k2o, group=group,
                         src=src, declared=declared))
    for r in products:
        n, p2o5, k2o = num(r['n_pct']), num(r['p2o5_pct']), num(r['k2o_pct'])
        group = mineral_group(n, p2o5, k2o, num(r['mgo_pct']), num(r['cao_pct']), r['gruppe'] + ' ' + r['bezeichnung'])
        # A product of the N or P group is declared with that nutrient even where the source gives no single
        # figure (Nitrosulf: no N stated; Hyperphos: a range of P2O5).
        declared = {'N-Dünger': {'N'}, 'P-Dünger': {'P2O5'}, 'K-Dünger': {'K2O'}}.get(r['gruppe'], set())
        rows.append(dict(name=r['bezeichnung'], n=n, p2o5=p2o5, k2o=k2o, group=group, src='MIN-PROD', declared=declared))
    out = []
    number = 1
    for r in rows:
        while number in (25, 76):
            number += 1
        values = {'N': r['n'], 'P2O5': r['p2o5'], 'K2O': r['k2o']}
        # A row that would ship a declared nutrient as 0 is left out; its number stays unused, so that
        # the numbers of the other rows (stored in records) do not move.
        if all(values[x] for x in r['declared']):
            out.append(dict(DuengeMittelNr=number, **{k: r[k] for k in ('name', 'n', 'p2o5', 'k2o', 'group', 'src')}))
        number += 1
    out.append(dict(DuengeMittelNr=25, name='Liquamon 28', n=28.0, p2o5=None, k2o=None, group=1, src='PROGRAMM'))
    out.append(dict(DuengeMittelNr=76, name='Korn-Kali 40', n=None, p2o5=None, k2o=40.0, group=3, src='PROGRAMM'))
    result = []
    for r in sorted(out, key=lambda x: x['DuengeMittelNr']):
        name = r['name'] if len(r['name']) <= 50 else r['name'][:50].rstrip()
        row = dict(BetriebsNr=1, Duengemittel=name, DuengeMittelNr=r['DuengeMittelNr'], DuengerGruppe=MIN_GROUPS[r['group']],
                   DuengerGruppeNr=r['group'], Auswahl=0, N=r['n'] or 0.0, P2O5=r['p2o5'] or 0.0,
                   P=round((r['p2o5'] or 0.0) * P2O5_TO_P, 4), K2O=r['k2o'] or 0.0, K=round((r['k2o'] or 0.0) * K2O_TO_K, 4),
                   Herkunft_Nr=1, _Quelle=r['src'])
        result.append(row)
    return result


# ---------------------------------------------------------------------------------------------
# Animals (S_Tiere, reference farm)

def animal_group(gruppe, kategorie):
    if gruppe == 'Milchviehhaltung' and kategorie == 'Milcherzeugung':
        return 1
    if gruppe in ('Milchviehhaltung', 'Rindermast', 'Mutterkuhhaltung'):
        return 2
    if gruppe in ('Sauenhaltung', 'Jungsauenhaltung', 'Schweinemast', 'Eberhaltung'):
        return 3
    if gruppe in ('Eiererzeugung', 'Hähnchenmast (ohne Vorgriff)', 'Putenmast', 'Entenmast', 'Gänsemast'):
        return 4
    if gruppe == 'Pferdehaltung':
        return 5
    return 6


# Shorter wordings for descriptions that do not fit TIERART (117 characters), applied in order until the
# text fits. The milk rows take the form of the program's own telling row
# ("Milchkühe mittelschwere, schwere Rassen; 0,9 Kalb; Grünland ohne Weidegang mit Heu; 11.000 kg ECM").
SHORTER = [
    ('Milcherzeugung; Milcherzeugung; Leistung bezogen auf ECM (4,0 % Fett, 3,4 % Eiweiß); ', 'Milchkühe '),
    ('mittelschwere und schwere Rassen', 'mittelschwere, schwere Rassen'),
    ('Grünlandbetrieb (mit Weidegang)', 'Grünland mit Weidegang'),
    ('Grünlandbetrieb (ohne Weidegang mit Heu)', 'Grünland ohne Weidegang mit Heu'),
    ('Ackerfutterbaubetrieb (mit Weidegang)', 'Ackerfutterbau mit Weidegang'),
    ('Ackerfutterbaubetrieb (ohne Weidegang mit Heu)', 'Ackerfutterbau ohne Weidegang mit Heu'),
    ('Jungrinderaufzucht; Jungrinderaufzucht; ', 'Jungrinderaufzucht; '),
    ('605 kg Zuwachs je aufgezogenes Tier', '605 kg Zuwachs/Tier'),
    ('Erstkalbealter 27 Monate', 'Erstkalbealter 27 Mon.'),
    ('Grünlandbetrieb, mit und ohne Flächen im „Naturschutz“', 'Grünland mit/ohne Naturschutzflächen'),
    (' je Platz p.a.', '/Platz p.a.'),
    ('Geschlechterverhältnis w:m', 'w:m'),
]


def compact_animal_text(parts, limit=117):
    if parts[0] == 'Milcherzeugung':
        # "Milchkühe <Rassen>; 0,9 Kalb; <Betrieb>; <Leistung>", as the telling row writes it.
        segments = parts[1].split('; ')[2:]
        calf, breed, farm = segments[0], segments[1], segments[2]
        for old, new in SHORTER[1:6]:
            breed, farm = breed.replace(old, new), farm.replace(old, new)
        farm = farm.replace('Ackerfutterbaubetrieb', 'Ackerfutterbau')
        ecm = re.sub(r'(\d+)000 kg ECM', lambda m: '%s.000 kg ECM' % m.group(1), parts[2])
        return 'Milchkühe %s; %s; %s; %s' % (breed, calf, farm, ecm)
    text = '; '.join(parts)
    for old, new in SHORTER:
        if len(text) > limit:
            text = text.replace(old, new)
    assert len(text) <= limit, text
    return text


def build_animals():
    a2 = [r for r in read('duenger-tiere-nc', 'duev_anlage2_mindestwerte_n_anrechnung.csv')]
    by_version = {}
    for r in a2:
        by_version.setdefault(r['fassung'], {})[r['tierart_verfahren']] = r

    def loss(value):
        v = num(value.split('(')[0]) if value else None
        return None if v is None else int(round(100 - v))

    def after_2020(value):
        if '(ab 1.1.2020:' in (value or ''):
            return int(round(100 - float(value.split('ab 1.1.2020:')[1].strip(' )'))))
        return None

    kinds = {1: 'Rinder', 2: 'Rinder', 3: 'Schweine', 4: 'Geflügel', 5: 'andere Tierarten (z. B. Pferde, Schafe)',
             6: 'andere Tierarten (z. B. Pferde, Schafe)'}
    units = {'je Tier und Jahr': 'Tier', 'je Tier': 'Tier', 'je Stallplatz und Jahr': 'Stallplatz',
             'je Sauenplatz und Jahr': 'Sauenplatz', 'je Mastplatz und Jahr': 'Mastplatz',
             'je Ferkelplatz und Jahr': 'Ferkelplatz', 'je Jungsauenplatz und Jahr': 'Jungsauenplatz',
             'je Eberplatz und Jahr': 'Eberplatz', '': ''}
    rows = []
    for r in read('duenger-tiere-nc', 'duev_anlage1_tab1_naehrstoffausscheidung.csv'):
        group = animal_group(r['gruppe'], r['kategorie'])
        parts = [r['kategorie']]
        if r['beschreibung'] and r['beschreibung'] != r['kategorie']:
            parts.append(r['beschreibung'])
        if r['leistung_fuetterung_haltung']:
            parts.append(r['leistung_fuetterung_haltung'])
        text = compact_animal_text(parts)
        v2020 = by_version['2020'][kinds[group]]
        v2017 = by_version['2017'][kinds[group]]
        row = dict(BetriebsNr=1, TIERGRUPPE_NR=group, FoersterCode=r['zeile'], TIERART=text, N_ANFALL=num(r['n_kg_je_jahr']),
                   P_ANFALL=round(num(r['p2o5_kg_je_jahr']) * P2O5_TO_P, 4), K_ANFALL=0.0,
                   VERLUST_STALL_GUELLE=loss(v2020['nach_stall_lager_guelle_gaerrueckstaende_pct']) or 0,
                   VERLUST_STALL_STALLMIST=loss(v2020['nach_stall_lager_festmist_jauche_weide_pct']) or 0,
                   VERLUST_STALL_FELD_GUELLE=loss(v2017['nach_stall_lager_ausbringung_guelle_gaerrueckstaende_pct']) or 0,
                   VERLUST_STALL_FELD_GUELLE_2020=after_2020(v2017['nach_stall_lager_ausbringung_guelle_gaerrueckstaende_pct'])
                   or loss(v2017['nach_stall_lager_ausbringung_guelle_gaerrueckstaende_pct']) or 0,
                   VERLUST_STALL_FELD_STALLMIST=loss(v2017['nach_stall_lager_ausbringung_festmist_jauche_pct']) or 0,
                   VERLUST_WEIDE=float(loss(v2020['nach_stall_lager_festmist_jauche_weide_pct']) or 0),
                   KATEGORIE_JAHR=units[r['bezug']], Auswahl=0, NACH_DUEV=1, DueV=1,
                   IsGrobfutterfresser=1 if group in (1, 2, 5) or r['gruppe'] in ('Lammfleischerzeugung', 'Ziegenmilcherzeugung', 'Gehegewild') else 0,
                   _Quelle='DUEV-A1-T1;DUEV-A2')
        rows.append(row)
    telling = dict(rows[0])
    telling.update(TIERGRUPPE_NR=1, FoersterCode='',
                   TIERART='Milchkühe mittelschwere, schwere Rassen; 0,9 Kalb; Grünland ohne Weidegang mit Heu; 11.000 kg ECM',
                   N_ANFALL=150.0, P_ANFALL=22.48, K_ANFALL=127.0, KATEGORIE_JAHR='Tier', IsGrobfutterfresser=1,
                   _Quelle='PROGRAMM;DUEV-A2')
    rows_before = [x for x in rows if x['TIERGRUPPE_NR'] <= 2]
    number = 1
    for row in rows:
        if number == 41:
            number += 1
        row['TA_NR'] = number
        number += 1
    telling['TA_NR'] = 41
    rows.append(telling)
    names = [r['TIERART'] for r in rows]
    assert len(names) == len(set(names)), [n for n in names if names.count(n) > 1]
    rows.sort(key=lambda r: r['TA_NR'])
    del rows_before
    return rows


# ---------------------------------------------------------------------------------------------
# Places (S_Orte, federal state 12) and crop-use codes (DBA_Daten)

def build_places():
    municipalities = read('orte', 'S_Orte_BL12_gemeinden.csv')
    parts = read('orte', 'ortsteile_BL12_lgb_adressen.csv')
    rows = []
    by_nr = {}
    for m in municipalities:
        row = dict(BLCODE=12, ORT=m['ORT'], ORTSTEIL=m['ORTSTEIL'], BKR=0, KreisNr=int(m['KreisNr']),
                   GemeindeNr=m['GemeindeNr'], OrtsNr=int(m['OrtsNr']), OrtsteilNr=int(m['OrtsteilNr']), PLZ=m['PLZ'],
                   Kreis=m['Kreis'], _Quelle='DESTATIS-GV')
        rows.append(row)
        by_nr[row['OrtsNr']] = row
    for p in parts:
        if p['art'] != 'Ortsteil':
            continue
        nr = int(p['OrtsNr'])
        m = by_nr[nr]
        running = int(p['lfd_nr_abgeleitet'])
        rows.append(dict(BLCODE=12, ORT=m['ORT'], ORTSTEIL='%s (OT), %s' % (p['ORTSTEIL'], m['ORT']), BKR=0,
                         KreisNr=m['KreisNr'], GemeindeNr=m['GemeindeNr'], OrtsNr=nr, OrtsteilNr=nr * 1000 + running,
                         PLZ=p['PLZ'], Kreis=m['Kreis'], _Quelle='LGB-ADR'))
    rows.sort(key=lambda r: r['OrtsteilNr'])
    return rows


def build_use_codes(crops):
    by_key = {c['FA_NR']: c for c in crops}
    rows = []
    for i, r in enumerate(read('duenger-tiere-nc', 'nc_brandenburg_2023_eurocrops.csv'), 1):
        code = int(r['nc'])
        text = r['nutzung_text_brandenburg'].strip()
        row = dict(FRUCHTART=text[:160], NU_Code_BB=code, NU_Pos_BB=1, Nutzung_BB=text[:165], Anzeige_BB=text[:160],
                   NU_Code_ST=NULL, NU_Pos_ST=NULL, Nutzung_ST='', Anzeige_ST='', Nr=i, _Quelle='EUROCROPS-BB-2023')
        key = CODE_TO_CROP.get(code)
        if key:
            crop = by_key[key]
            row.update(FA_NR_STAMM=key, FRU_ARTGRNR=crop['FRU_ARTGRNR'], FRU_ARTGR=crop['FRU_ARTGR'],
                       Kulturgruppe=crop['Kulturgruppe'], Kultur=crop['Kultur'][:60], Nutzungsart=crop['Nutzungsart'],
                       Ertragsniveau=int(crop.get('Ertragsniveau') or 0), _Quelle='EUROCROPS-BB-2023;ZUORDNUNG')
        else:
            row['FA_NR_STAMM'] = NULL
        rows.append(row)
    return rows


def check_crops(crops):
    for c in crops:
        name = '%s %s' % (c['FA_NR'], c['Kultur'])
        if not c.get('Ertragsniveau'):
            fail('%s has no Ertragsniveau: the pre-selection would not offer it' % name)
        if c['Kulturgruppe'] == 2 and c['FRU_ARTGRNR'] == 310 and (c.get('P2O5_HP') or 0) < 0.3:
            fail('%s: field forage with %s kg P2O5 per dt TM' % (name, c.get('P2O5_HP')))
        if c.get('IsLegum') and not (c.get('N_Bindung_ha_gr10P') and c.get('N_Bindung_dt_FM_gr10P')):
            fail('%s: legume crop without fixation values for a share above 10 %%' % name)


def check_mineral(rows):
    for r in rows:
        nutrient = {1: 'N', 2: 'P2O5', 3: 'K2O'}.get(r['DuengerGruppeNr'])
        if nutrient and not r[nutrient]:
            fail('%s (%d) is in group %s but ships %s 0' % (r['Duengemittel'], r['DuengeMittelNr'], r['DuengerGruppe'], nutrient))



# ---------------------------------------------------------------------------------------------
# webKALMO code tables: only the rows the program itself names (source key WEBKALMO); the web
# system's complete code lists are imported by the user (nivaro-cli codeliste import).

KALMO_CROP_COLUMNS = ['Nivaro', 'Fruchtcode_in_Nivaro', 'FA_NR', 'Code_in_webKALMO', 'Bennung_in_webKALMO',
                      'Winter_Sommerung_o_Gemuese', 'Datum_Anbau_als_Vorfrucht', 'Datum_Anbau_als_Hauptfrucht',
                      'Anzahl_Schnitte', 'Weideanteil_']


def build_kalmo_crops():
    rows = [
        ('Winterweizen A, B', '0102', 224101, '0102', 'Winterweizen A, B', 'Winterung', '01.09. VVJ', '01.09. VJ', None, None),
        ('Silomais', '1030', 244101, '1030', 'Silomais', 'Sommerung', '01.03. VJ', '01.03.', None, None),
        ('Blumenkohl', '', 149301, '6010', 'Blumenkohl', 'Gemüse', '01.03. VJ', '01.03.', None, None),
        ('Wiesen 4-Schnittnutzung', '1044', 257201, '1044', 'Wiese', '', '01.01. VJ', '01.01.', 4, None),
        ('Mähweiden, 60 % Weideanteil', '', 248201, '1049', 'Mähweide', '', '', '', None, 60),
        # The fallows get their codes from the Anbau read-in.
        ('Rotationsbrache mit Leguminosen', '', 394101, '', '', '', '', '', None, None),
        ('Rotationsbrache ohne Leguminosen', '', 395101, '', '', '', '', '', None, None),
        ('Brache einjährig mit Leguminosen', '', 392201, '', '', '', '', '', None, None),
        ('Brache einjährig ohne Leguminosen', '', 393201, '', '', '', '', '', None, None),
    ]
    return [dict(zip(KALMO_CROP_COLUMNS, r), _Quelle='WEBKALMO') for r in rows]


def build_kalmo_crop_list():
    rows = [('0102', 'Winterweizen A, B'), ('0104', 'Winterweizen E'), ('1030', 'Silomais'), ('1044', 'Wiese'),
            ('1049', 'Mähweide'), ('6010', 'Blumenkohl'), ('9991', 'Brache einjährig ohne Leguminosen'),
            ('9992', 'Brache einjährig mit Leguminosen')]
    return [{'Fruchtartencode': c, 'Fruchtart': n, '_Quelle': 'WEBKALMO'} for c, n in rows]


def build_kalmo_mineral():
    return [{'Duengemittel': 'Korn-Kali 40', 'DuengeMittelNr': 76, 'Min_Code': 1010, 'MinDunge': '', '_Quelle': 'WEBKALMO'}]


def build_kalmo_organic():
    # Number 30 of the program's list (the organic-farming twin) is another fertilizer here, so only 29 ships.
    return [{'OrgDngNummer': 29, 'OrgDngNivaro': 'Gülle normal Rind, konventionell, 8 % TS', 'OrgDng': 'Gülle normal/ Rind',
             'org_code': '241', 'Doppelt': 1, '_Quelle': 'WEBKALMO'}]


def build_kalmo_own_organic():
    rows = [(1, '241', 'Gülle normal/ Rind'), (2, '242', 'Gülle normal/ Schwein'), (3, '244', 'Gülle normal/ Geflügel'),
            (4, '211', 'Stallmist/ Rind'), (5, '212', 'Stallmist/ Schwein'), (6, '214', 'Stallmist/ Geflügel'),
            (7, '213', 'Stallmist/ Schaf'), (8, '221', 'Jauche/ Rind'), (9, '222', 'Jauche/ Schwein'),
            (11, '274', 'Hühnertrockenkot'), (12, '272', 'Hühnerfrischkot'), (13, '488', 'Gärrückstand pflanzl. Sub. Flüssig'),
            (14, '481', 'Klärschlamm flüssig (< 15 %TM)'), (15, '48g', 'Klärschlammkompost'), (16, '482', 'Grüngutkompost'),
            (17, '486', 'Bioabfallkompost'), (20, '482', 'Grüngutkompost'), (21, '487', 'Gärrückstand tier. flüssig'),
            (22, '48e', 'Gärrückstand tier. fest'), (23, '48h', 'Gärrückstand tier. / pflanzl. flüssig'),
            (24, '48i', 'Gärrückstand tier. / pflanzl. fest'), (25, '48f', 'Gärrückstand pflanzl. Sub. fest'),
            (26, '480', 'Klärschlamm fest (>= 15 %TM)')]
    return [{'TaVerfNr': t, 'Code_webKALMO': c, 'DA_webKALMO': n, '_Quelle': 'WEBKALMO'} for t, c, n in rows]


def check_readme_counts(counts):
    """The README's table of row counts must state what is shipped."""
    text = open(os.path.join(HERE, 'README.md'), encoding='utf-8').read()
    table = text[text.index('## Row counts'):]
    for line in table.splitlines():
        m = re.match(r'\| (S_\w+|DBA_Daten|\w*Kalmo\w*) \| ([\d ]+) \|', line)
        if m and counts[m.group(1)] != int(m.group(2).replace(' ', '')):
            fail('README counts %s rows of %s, the generator writes %d' % (m.group(2), m.group(1), counts[m.group(1)]))
    for table_name, n in counts.items():
        if '| %s |' % table_name not in table:
            fail('README count table lacks %s' % table_name)


def main():
    counts = {}

    def out(table, columns, rows):
        write(table, columns, rows)
        counts[table] = len(rows)

    check_anlage3()
    crops = build_crops()
    check_crops(crops)
    out('S_KulturenNP', CROP_COLUMNS, crops)
    out('S_Zwifru', ['Fruchtart', 'Mindestabschlag', 'N_BindungMittl_Ertrag', 'N_Bindung_ha', 'N_Bindung_dt_FM',
                     'N_Bindung_dt_FM_gr10P', 'P2O5_HP', 'P2O5_HPO', 'HP_TM_Umr', 'Nr'], build_catch_crops())
    out('S_PBilanzwerteNeu', ['GK', 'BW_AL', 'BW_GL', 'Nr'], build_p_balance())
    out('S_OD_AusbringVerluste', ['GruppeNr', 'Gruppe', 'TaVerfNr', 'TaVerf', 'Abzug', 'Rest', 'D_Kuerzel', 'Aufbringverluste',
                                  'Aufbringverluste2020', 'IstPflanzlich', 'KannBiogas', 'Biogasverluste', 'N_AnrechenbarAL',
                                  'N_AnrechenbarGL', 'NPGruppeNr', 'NPGruppe'], origin_rows())
    out('S_OrgDung', ['BetriebsNr', 'OrgDngNummer', 'OrgDngGrpNummer', 'OrgDngGrp', 'TaVerfNr', 'TierartVerfahrenGrp', 'GruppeNr',
                      'Gruppe', 'OrgDng', 'TM', 'NT', 'NH4', 'P', 'P2O5', 'K', 'K2O', 'Auswahl', 'TaVerf', 'Abzug', 'Rest',
                      'OrgDngGrpNummer_Temp', 'OEKO_GRUPPE', 'D_Kuerzel', 'TaVerfNrNeu', 'Herkunft_Nr', 'Aufbringverluste',
                      'Aufbringverluste2020', 'IstPflanzlich', 'KannBiogas', 'Biogasverluste', 'N_AnrechenbarAL',
                      'N_AnrechenbarGL', 'N_AnrechenbarALWert', 'N_AnrechenbarGLWert', 'IstEigen'], build_organic())
    mineral = build_mineral()
    check_mineral(mineral)
    out('S_MinDung', ['BetriebsNr', 'Duengemittel', 'DuengeMittelNr', 'DuengerGruppe', 'DuengerGruppeNr', 'Auswahl', 'N', 'P2O5',
                      'P', 'K2O', 'K', 'Herkunft_Nr'], mineral)
    out('S_Tiere', ['TA_NR', 'TIERGRUPPE_NR', 'FoersterCode', 'TIERART', 'N_ANFALL', 'P_ANFALL', 'K_ANFALL',
                    'VERLUST_STALL_STALLMIST', 'VERLUST_STALL_GUELLE', 'VERLUST_STALL_FELD_STALLMIST',
                    'VERLUST_STALL_FELD_GUELLE', 'VERLUST_WEIDE', 'KATEGORIE_JAHR', 'Auswahl', 'NACH_DUEV', 'BetriebsNr',
                    'IsGrobfutterfresser', 'VERLUST_STALL_FELD_GUELLE_2020', 'DueV'], build_animals())
    out('S_Orte', ['BLCODE', 'ORT', 'ORTSTEIL', 'BKR', 'KreisNr', 'GemeindeNr', 'OrtsNr', 'OrtsteilNr', 'PLZ', 'Kreis'],
        build_places())
    out('DBA_Daten', ['FRUCHTART', 'NU_Code_BB', 'NU_Code_ST', 'NU_Pos_BB', 'NU_Pos_ST', 'Nutzung_BB', 'Nutzung_ST',
                      'Anzeige_BB', 'Anzeige_ST', 'FA_NR_STAMM', 'FRU_ARTGRNR', 'FRU_ARTGR', 'Kulturgruppe', 'Kultur',
                      'Nutzungsart', 'Ertragsniveau', 'Nr'], build_use_codes(crops))
    out('AlleKalmoKulturen', KALMO_CROP_COLUMNS, build_kalmo_crops())
    out('KalmoFA', ['Fruchtartencode', 'Fruchtart'], build_kalmo_crop_list())
    out('KalmoMD', ['Duengemittel', 'DuengeMittelNr', 'Min_Code', 'MinDunge'], build_kalmo_mineral())
    out('KalmoOD', ['OrgDngNummer', 'OrgDngNivaro', 'OrgDng', 'org_code', 'Doppelt'], build_kalmo_organic())
    out('S_OD_VerlusteEigen', ['TaVerfNr', 'Code_webKALMO', 'DA_webKALMO'], build_kalmo_own_organic())
    check_readme_counts(counts)


if __name__ == '__main__':
    main()
