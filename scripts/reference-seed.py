#!/usr/bin/env python3
"""Prints the SQL that fills the fiscal reference tables of a new database.

    scripts/reference-seed.py <share folder> [--estados-paises]

Reads the files the program ships (never a hand-typed list):
  fiscal/reference/municipios.csv, cfop.csv, cest.csv
      -> MUNICIPIOS, CAD_CFOP, CAD_CEST
      (the states and countries, ufs.csv and paises.csv, are filled by the program's update,
      whose version 74 creates their tables; --estados-paises fills them here too, for the
      base files of earlier builds, which created those tables themselves)
  fiscal/reference/ncm.csv (the official NCM table in force)
      -> CAD_NCM: every eight-digit goods code, written without its dots, with the text that
         tells what it is (see ncm_description), so a new shop can register products at once.
         The IBPT rates (CAD_IBPT) are not loaded: they come from the shop's own state's
         IBPT table, whose import also adds any code the table here lacks.
  schemas/nfe/leiauteNFe_v4.00.xsd
      -> the CST tables: every code an enumeration of the NF-e schema accepts for
         orig, CST/CSOSN of ICMS, CST of IPI, PIS and COFINS, named by the schema's
         own documentation of that code.
create-db.sh runs the output after the tables of db/ exist, in one transaction.
"""
import csv
import re
import sys
import unicodedata
import xml.etree.ElementTree as ET
from pathlib import Path

XS = '{http://www.w3.org/2001/XMLSchema}'


def q(value):
    if value is None or value == '':
        return 'NULL'
    return "'" + str(value).replace("'", "''") + "'"


def read_csv(path):
    with open(path, encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f, delimiter=';'))
    return rows[0], rows[1:]


def emit(out, table, columns, rows):
    """One INSERT per row (rows are tuples of SQL literals)."""
    head = 'INSERT INTO %s (%s) VALUES ' % (table, ', '.join(columns))
    out.extend('%s(%s);' % (head, ', '.join(r)) for r in rows)


def reference_tables(share, out, estados_paises):
    ref = share / 'fiscal' / 'reference'

    if estados_paises:
        _, ufs = read_csv(ref / 'ufs.csv')
        emit(out, 'ESTADOS', ['COD_UF', 'UF', 'NOME', 'REGIAO'],
             [(str(int(c)), q(uf), q(n), q(r)) for c, uf, n, r in ufs])
        _, paises = read_csv(ref / 'paises.csv')
        emit(out, 'PAISES', ['CODIGO', 'NOME'], [(str(int(c)), q(n)) for c, n in paises])

    _, mun = read_csv(ref / 'municipios.csv')
    emit(out, 'MUNICIPIOS', ['COD_MUNIC', 'NOME_MUNIC', 'COD_UF', 'UF'],
         [(str(int(c)), q(n), str(int(cu)), q(uf)) for c, n, cu, uf in mun])

    _, cfop = read_csv(ref / 'cfop.csv')
    # The first digit tells the direction: 1, 2, 3 entries; 5, 6, 7 exits.
    emit(out, 'CAD_CFOP', ['CODIGO', 'DESCRICAO', 'OPERACAO'],
         [(str(int(c)), q(d), q('E' if c[0] in '123' else 'S')) for c, d in cfop])

    _, cest = read_csv(ref / 'cest.csv')
    emit(out, 'CAD_CEST', ['CODIGO', 'NCM', 'CESTDES', 'SEGMENTO', 'ANEXO', 'ITEM'],
         [(q(c), q(n), q(d), q(s), q(a), q(i)) for c, n, d, s, a, i in cest])

    emit(out, 'CAD_NCM', ['CODIGO', 'DESCRICAO', 'ATIVO', 'INDESCALA'],
         [(q(c), q(d), q("SIM"), q("NAO")) for c, d in ncm_codes(ref / 'ncm.csv')])


NCM_DESCRIPTION_SIZE = 500  # CAD_NCM.DESCRICAO
GENERIC = {'outros', 'outras', 'outro', 'outra'}


def ncm_part(text):
    """A level's text without the dashes that mark its depth and the colon that opens its list."""
    return re.sub(r'^[\s\-\u2013]+', '', text).strip().rstrip(':').strip()


def storable(ch):
    """A character the database's texts (WIN1252) hold, or its letter without the accent
    ("ẽ" becomes "e"), or nothing."""
    try:
        ch.encode('cp1252')
        return ch
    except UnicodeEncodeError:
        return ''.join(c for c in unicodedata.normalize('NFD', ch)
                       if not unicodedata.combining(c) and c.encode('cp1252', 'ignore'))


def ncm_description(code, texts):
    """What an eight-digit code (with its dots, "0101.29.00") is: the texts of its subheadings
    ("0101.2", "0101.29", "0101.29.0") and its own, joined by " - "; the heading ("01.01") comes
    first only when every one of those reads "Outros". Cut to the column's size. The program's
    update that adds the codes a database lacks reads the same table the same way
    (TAtualizacaoBanco, NCM)."""
    digits = code.replace('.', '')
    levels = [digits[:4] + '.' + digits[4], digits[:4] + '.' + digits[4:6], digits[:4] + '.' + digits[4:6] + '.' + digits[6]]
    parts = [ncm_part(texts[p]) for p in levels if p in texts and p != code] + [ncm_part(texts[code])]
    parts = [p for p in parts if p]
    heading = digits[:2] + '.' + digits[2:4]
    if all(p.lower() in GENERIC for p in parts) and heading in texts:
        parts.insert(0, ncm_part(texts[heading]))
    text = ''.join(storable(ch) for ch in ' - '.join(parts))
    if len(text) > NCM_DESCRIPTION_SIZE:
        text = text[:NCM_DESCRIPTION_SIZE - 1].rstrip() + '\u2026'
    return text


def ncm_codes(path):
    """(code without dots, description) of every eight-digit code of the official NCM table."""
    _, rows = read_csv(path)
    texts = {}
    for row in rows:
        if len(row) != 7:
            raise SystemExit('reference-seed: %s: a line without 7 fields: %r' % (path, row[:1]))
        texts[row[0].strip()] = row[1].strip()
    codes = [(c.replace('.', ''), ncm_description(c, texts)) for c in texts if len(c.replace('.', '')) == 8]
    if not codes:
        raise SystemExit('reference-seed: no NCM code in %s' % path)
    return codes


# --- CST tables from the NF-e schema ---------------------------------------------------------

DOC_LINE = re.compile(r'(?<![\d,])(\d{1,3})\s*(?:-|–|=)\s*([^;\n]+)')


def clean(text):
    text = re.sub(r'\(v\.?\s*2\.0\)', '', text)
    text = re.sub(r'\s+', ' ', text).strip()
    return text.rstrip(' .;')


def descriptions(doc, width):
    """code -> text of the lines "NN - text" of a schema documentation."""
    found = {}
    for code, text in DOC_LINE.findall(doc or ''):
        code = code.zfill(width)
        if code not in found and clean(text):
            found[code] = clean(text)
    return found


def schema_codes(xsd):
    """table -> {code: description} for every code the schema accepts."""
    root = ET.parse(xsd).getroot()
    parent = {c: p for p in root.iter() for c in p}

    def group(el):
        names = []
        while el is not None:
            if el.tag == XS + 'element' and el.get('name'):
                names.append(el.get('name'))
            el = parent.get(el)
        return names

    def doc_of(el):
        d = el.find(XS + 'annotation/' + XS + 'documentation')
        return d.text if d is not None else ''

    tables = {}
    pending = {}
    for el in root.iter(XS + 'element'):
        name = el.get('name')
        if name not in ('CST', 'CSOSN'):
            continue
        path = group(el)
        # The IPI groups live in the type TIpi, outside imposto/IPI.
        tax = next((p for p in path if p in ('ICMS', 'IPI', 'PIS', 'COFINS')),
                   'IPI' if path[1] in ('IPITrib', 'IPINT') else None)
        if tax is None:
            continue
        kind = path[1]  # ICMS00, IPITrib, PISAliq, ...
        table = {'ICMS': 'CAD_CSOSN_ICMS' if name == 'CSOSN' else 'CAD_CST_ICMS',
                 'IPI': 'CAD_CST_IPI', 'PIS': 'CAD_CST_PIS', 'COFINS': 'CAD_CST_COFINS'}[tax]
        codes = [e.get('value') for e in el.iter(XS + 'enumeration')]
        known = descriptions(doc_of(el), len(codes[0]))
        t = tables.setdefault(table, {})
        for c in codes:
            if c not in t or (t[c][0] is None and known.get(c)):
                t[c] = (known.get(c), kind)
        pending.setdefault(tax, {}).update(known)

    # A code a group documents without a text (PISOutr lists only 99) takes the text the
    # sibling tax documents for it (COFINSOutr lists them all); the kinds are the same.
    for table, codes in tables.items():
        for c, (text, kind) in codes.items():
            if text is None:
                for other in ('PIS', 'COFINS'):
                    if c in pending.get(other, {}):
                        text = pending[other][c]
                        break
                if text is None:
                    raise SystemExit('reference-seed: no description for %s %s in %s' % (table, c, xsd))
                codes[c] = (text, kind)

    orig = root.find(XS + "simpleType[@name='Torig']")
    codes = [e.get('value') for e in orig.iter(XS + 'enumeration')]
    text = doc_of(orig)
    text = text[text.index('0-'):] if '0-' in text else text
    known = {}
    for code, desc in re.findall(r'(?:^|;)\s*(\d)\s*-\s*([^;]+)', text):
        known[code] = clean(desc)
    tables['CAD_CST_ORIGEM'] = {c: (known[c], 'Torig') for c in codes}
    return tables


def rate_kind(kind, text):
    """ALIQUOTA_TIPO of a PIS/COFINS code, from its schema group."""
    if kind.endswith('Aliq'):
        return 'DIFERENCIADA' if 'Diferenciada' in text else 'BASICA'
    if kind.endswith('Qtde'):
        return 'UNIDADE'
    if kind.endswith('NT'):
        return 'NAO_TRIBUTADA'
    return 'OUTRAS'


def cst_tables(xsd, out):
    for table, codes in sorted(schema_codes(xsd).items()):
        rows = []
        for code in sorted(codes, key=int):
            text, kind = codes[code]
            row = [str(int(code)), q(code), q(text)]
            if table in ('CAD_CST_PIS', 'CAD_CST_COFINS'):
                row.append(q(rate_kind(kind, text)))
            rows.append(tuple(row))
        cols = ['ID', 'CODIGO', 'NOME']
        if table in ('CAD_CST_PIS', 'CAD_CST_COFINS'):
            cols.append('ALIQUOTA_TIPO')
        emit(out, table, cols, rows)


def main():
    args = sys.argv[1:]
    estados_paises = '--estados-paises' in args
    args = [a for a in args if a != '--estados-paises']
    if len(args) != 1:
        sys.exit('usage: reference-seed.py <share folder> [--estados-paises]')
    share = Path(args[0])
    out = []
    reference_tables(share, out, estados_paises)
    cst_tables(share / 'schemas' / 'nfe' / 'leiauteNFe_v4.00.xsd', out)
    out.append('COMMIT;')
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
