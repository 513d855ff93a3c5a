#!/usr/bin/env python3
"""Recomputes an NF-e's arithmetic from its XML alone, apart from the program that wrote it.

    conferir_nfe.py <document.xml> [--ufs <ufs.csv>] [--mva <item>:<margin>:<internal rate>]...

The document is an NFe or an nfeProc (layout 4.00). Every amount is checked with Python's
decimal module, each value rounded to the centavo, half to even (ABNT NBR 5891); a tax value
(rate x base) is also taken when rounded to four decimals first, as the issuer's percentage
helper does (0.01495 -> 0.0150 -> 0.02), and in no other way:

  item   vProd = qCom x vUnCom;
         the operation's value op = vProd - vDesc + vFrete + vSeg + vOutro (LC 87/96, art. 13),
         with the IPI when the buyer is a final consumer (indFinal 1, art. 13 par. 2);
         IPI:  vBC = op (without the IPI), vIPI = vBC x pIPI;
         ICMS: vBC = op, reduced by pRedBC where the group has it; vICMS = vBC x pICMS;
               between contributors of two states pICMS is the Senate's rate (4 % for origins
               1, 2, 3 and 8, Resolution SF 13/2012; 7 % from the South and South-East, ES
               excepted, to the North, North-East, Centre-West and ES; else 12 %, Resolution
               SF 22/1989), the regions read from the shipped states table;
         ST:   vBCST = (op + vIPI) x (1 + pMVAST) x (1 - pRedBCST) (art. 8, II);
               vICMSST = vBCST x pICMSST - the item's own vICMS, never below 0;
               with --mva, pMVAST is the margin adjusted to the interstate rate
               (Convenio ICMS 142/2018, cl. 11): (1 + MVA) x (1 - inter) / (1 - intra) - 1;
         PIS, COFINS: vBC = op - vICMS, value = vBC x rate;
         IBS/CBS: each value vBC x the effective rate, rate x (1 - pRedAliq) to four decimals;
                  vIBS = vIBSUF + vIBSMun;
         IS:   vIS = vBCIS x pIS;
  totals every ICMSTot amount the sum of the items'; vNF = vProd - vDesc - vICMSDeson + vST
         + vFCPST + vFrete + vSeg + vOutro + vII + vIPI + vIPIDevol + vIS; ISTot and
         IBSCBSTot the items' sums; vNFTot = vNF + vIBS + vCBS;
  money  payments less change = vNF (unless tPag 90); the invoice's vLiq = vNF; the
         duplicates add up to vNF.

Prints one line per finding and exits 1 when there is any; prints "OK" and exits 0 otherwise.
"""
import csv
import os
import sys
import xml.etree.ElementTree as ET
from decimal import ROUND_HALF_EVEN, Decimal

NS = '{http://www.portalfiscal.inf.br/nfe}'
CENT = Decimal('0.01')
ZERO = Decimal('0')


def r2(v):
    return v.quantize(CENT, rounding=ROUND_HALF_EVEN)


def r4(v):
    return v.quantize(Decimal('0.0001'), rounding=ROUND_HALF_EVEN)


def tax(found, exact):
    """A tax value: the exact product rounded to the centavo, directly or through four decimals."""
    return found if found in (r2(exact), r2(r4(exact))) else r2(exact)


def d(node, tag, default=None):
    if node is None:
        return default
    e = node.find(NS + tag)
    if e is None or e.text is None:
        return default
    return Decimal(e.text.strip())


def t(node, tag, default=''):
    if node is None:
        return default
    e = node.find(NS + tag)
    return default if e is None or e.text is None else e.text.strip()


def regions(path):
    out = {}
    with open(path, encoding='utf-8') as f:
        for row in csv.DictReader(f, delimiter=';'):
            out[row['uf'].strip().upper()] = row['regiao'].strip()
    return out


def senate_rate(origin, uf_from, uf_to, region):
    if origin in (1, 2, 3, 8):
        return Decimal(4)
    south = region.get(uf_from) in ('Sul', 'Sudeste') and uf_from != 'ES'
    north = region.get(uf_to) in ('Norte', 'Nordeste', 'Centro-Oeste') or uf_to == 'ES'
    return Decimal(7) if south and north else Decimal(12)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    path = None
    ufs = os.path.join(here, '..', '..', 'share', 'fiscal', 'reference', 'ufs.csv')
    margins = {}
    i = 1
    while i < len(argv):
        if argv[i] == '--ufs':
            ufs = argv[i + 1]
            i += 2
        elif argv[i] == '--mva':
            item, mva, intra = argv[i + 1].split(':')
            margins[item] = (Decimal(mva), Decimal(intra))
            i += 2
        else:
            path = argv[i]
            i += 1
    if not path:
        print(__doc__)
        return 2
    region = regions(ufs)
    root = ET.parse(path).getroot()
    inf = root.find('.//' + NS + 'infNFe')
    findings = []

    def check(what, found, expected):
        if found is None or expected is None or found != expected:
            findings.append('%s: %s, expected %s' % (what, found, expected))

    ide = inf.find(NS + 'ide')
    emit = inf.find(NS + 'emit')
    dest = inf.find(NS + 'dest')
    final = t(ide, 'indFinal') == '1'
    uf_emit = t(emit.find(NS + 'enderEmit'), 'UF')
    uf_dest = t(dest.find(NS + 'enderDest'), 'UF') if dest is not None else uf_emit
    interstate = t(ide, 'idDest') == '2' and t(dest, 'indIEDest') in ('1', '2')
    incoming = t(ide, 'tpNF') == '0'
    uf_from, uf_to = (uf_dest, uf_emit) if incoming else (uf_emit, uf_dest)

    s = {k: ZERO for k in ('vBC', 'vICMS', 'vBCST', 'vST', 'vProd', 'vFrete', 'vSeg', 'vDesc', 'vIPI', 'vPIS',
                           'vCOFINS', 'vOutro', 'vIS', 'vBCIBSCBS', 'vIBSUF', 'vIBSMun', 'vCBS')}
    has_is = has_ibscbs = False
    for det in inf.findall(NS + 'det'):
        n = det.get('nItem')
        prod = det.find(NS + 'prod')
        vprod = d(prod, 'vProd', ZERO)
        check('item %s vProd' % n, vprod, r2(d(prod, 'qCom') * d(prod, 'vUnCom')))
        check('item %s vProd (trib)' % n, vprod, r2(d(prod, 'qTrib') * d(prod, 'vUnTrib')))
        vdesc, vfrete, vseg, voutro = (d(prod, k, ZERO) for k in ('vDesc', 'vFrete', 'vSeg', 'vOutro'))
        op = vprod - vdesc + vfrete + vseg + voutro
        for k, v in (('vProd', vprod), ('vDesc', vdesc), ('vFrete', vfrete), ('vSeg', vseg), ('vOutro', voutro)):
            s[k] += v
        imp = det.find(NS + 'imposto')

        vipi = ZERO
        ipi = imp.find(NS + 'IPI')
        trib = ipi.find(NS + 'IPITrib') if ipi is not None else None
        if trib is not None:
            vipi = d(trib, 'vIPI', ZERO)
            if vipi > 0:
                check('item %s IPI vBC' % n, d(trib, 'vBC'), op)
                check('item %s vIPI' % n, vipi, tax(vipi, d(trib, 'vBC') * d(trib, 'pIPI') / 100))
        s['vIPI'] += vipi
        op_icms = op + (vipi if final else ZERO)

        icms_group = list(imp.find(NS + 'ICMS'))[0]
        g = icms_group
        cst = t(g, 'CST') or t(g, 'CSOSN')
        own = ZERO
        if d(g, 'vBC') is not None and d(g, 'pICMS') is not None:
            base = op_icms
            if d(g, 'pRedBC') is not None:
                base = r2(base * (100 - d(g, 'pRedBC')) / 100)
            if t(g, 'CSOSN') == '':
                check('item %s ICMS vBC' % n, d(g, 'vBC'), base)
            check('item %s vICMS' % n, d(g, 'vICMS'), tax(d(g, 'vICMS'), d(g, 'vBC') * d(g, 'pICMS') / 100))
            if interstate and t(g, 'CST') and d(g, 'vICMS') > 0:
                check('item %s interstate pICMS' % n, d(g, 'pICMS'),
                      senate_rate(int(t(g, 'orig')), uf_from, uf_to, region))
            own = d(g, 'vICMS', ZERO)
            s['vBC'] += d(g, 'vBC')
            s['vICMS'] += own
        if d(g, 'vBCST') is not None:
            mva = d(g, 'pMVAST', ZERO)
            if n in margins:
                original, intra = margins[n]
                inter = d(g, 'pICMS', ZERO)
                adjusted = original if intra <= inter else r4((100 + original) * (100 - inter) / (100 - intra)) - 100
                check('item %s adjusted pMVAST' % n, mva, adjusted)
            base = (op + vipi) * (100 + mva) / 100
            if d(g, 'pRedBCST') is not None:
                base = base * (100 - d(g, 'pRedBCST')) / 100
            check('item %s vBCST' % n, d(g, 'vBCST'), r2(base))
            if t(g, 'CST'):
                check('item %s vICMSST' % n, d(g, 'vICMSST'),
                      max(ZERO, r2(d(g, 'vBCST') * d(g, 'pICMSST') / 100 - own)))
            s['vBCST'] += d(g, 'vBCST')
            s['vST'] += d(g, 'vICMSST', ZERO)

        for name, key in (('PIS', 'vPIS'), ('COFINS', 'vCOFINS')):
            grp = list(imp.find(NS + name))[0]
            value = d(grp, key, ZERO)
            if value > 0:
                check('item %s %s vBC' % (n, name), d(grp, 'vBC'), op - own)
                check('item %s %s' % (n, key), value, tax(value, d(grp, 'vBC') * d(grp, 'p' + name) / 100))
            s[key] += value

        is_ = imp.find(NS + 'IS')
        if is_ is not None:
            has_is = True
            check('item %s vIS' % n, d(is_, 'vIS'), r2(d(is_, 'vBCIS') * d(is_, 'pIS') / 100))
            s['vIS'] += d(is_, 'vIS')
        ibscbs = imp.find(NS + 'IBSCBS')
        g = ibscbs.find(NS + 'gIBSCBS') if ibscbs is not None else None
        if g is not None:
            has_ibscbs = True
            vbc = d(g, 'vBC')
            s['vBCIBSCBS'] += vbc
            for grp_name, rate_tag, value_tag in (('gIBSUF', 'pIBSUF', 'vIBSUF'), ('gIBSMun', 'pIBSMun', 'vIBSMun'),
                                                  ('gCBS', 'pCBS', 'vCBS')):
                grp = g.find(NS + grp_name)
                rate = d(grp, rate_tag)
                red = grp.find(NS + 'gRed')
                if red is not None:
                    effective = r4(rate * (100 - d(red, 'pRedAliq')) / 100)
                    check('item %s %s pAliqEfet' % (n, grp_name), d(red, 'pAliqEfet'), effective)
                    rate = effective
                check('item %s %s' % (n, value_tag), d(grp, value_tag), r2(vbc * rate / 100))
                s[value_tag] += d(grp, value_tag)
            check('item %s vIBS' % n, d(g, 'vIBS'), d(g.find(NS + 'gIBSUF'), 'vIBSUF') + d(g.find(NS + 'gIBSMun'), 'vIBSMun'))

    total = inf.find(NS + 'total')
    tot = total.find(NS + 'ICMSTot')
    for k in ('vBC', 'vICMS', 'vBCST', 'vST', 'vProd', 'vFrete', 'vSeg', 'vDesc', 'vIPI', 'vPIS', 'vCOFINS', 'vOutro'):
        check('ICMSTot %s' % k, d(tot, k), s[k])
    vis = ZERO
    istot = total.find(NS + 'ISTot')
    if has_is or istot is not None:
        vis = d(istot, 'vIS')
        check('ISTot vIS', vis, s['vIS'])
    vnf = (d(tot, 'vProd') - d(tot, 'vDesc') - d(tot, 'vICMSDeson', ZERO) + d(tot, 'vST') + d(tot, 'vFCPST', ZERO)
           + d(tot, 'vFrete') + d(tot, 'vSeg') + d(tot, 'vOutro') + d(tot, 'vII', ZERO) + d(tot, 'vIPI')
           + d(tot, 'vIPIDevol', ZERO) + (vis or ZERO))
    check('vNF', d(tot, 'vNF'), vnf)
    vnf = d(tot, 'vNF')
    ibstot = total.find(NS + 'IBSCBSTot')
    if has_ibscbs or ibstot is not None:
        check('IBSCBSTot vBCIBSCBS', d(ibstot, 'vBCIBSCBS'), s['vBCIBSCBS'])
        gibs = ibstot.find(NS + 'gIBS')
        check('IBSCBSTot vIBSUF', d(gibs.find(NS + 'gIBSUF'), 'vIBSUF'), s['vIBSUF'])
        check('IBSCBSTot vIBSMun', d(gibs.find(NS + 'gIBSMun'), 'vIBSMun'), s['vIBSMun'])
        check('IBSCBSTot vIBS', d(gibs, 'vIBS'), s['vIBSUF'] + s['vIBSMun'])
        check('IBSCBSTot vCBS', d(ibstot.find(NS + 'gCBS'), 'vCBS'), s['vCBS'])
        check('vNFTot', d(total, 'vNFTot'), vnf + s['vIBSUF'] + s['vIBSMun'] + s['vCBS'])

    pag = inf.find(NS + 'pag')
    dets = pag.findall(NS + 'detPag') if pag is not None else []
    if dets and not all(t(p, 'tPag') == '90' for p in dets):
        paid = sum((d(p, 'vPag', ZERO) for p in dets), ZERO) - d(pag, 'vTroco', ZERO)
        check('payments less change', paid, vnf)
    cobr = inf.find(NS + 'cobr')
    if cobr is not None:
        fat = cobr.find(NS + 'fat')
        if fat is not None:
            check('fat vLiq', d(fat, 'vLiq'), vnf)
        dups = cobr.findall(NS + 'dup')
        if dups:
            check('duplicates', sum((d(x, 'vDup') for x in dups), ZERO), vnf)

    for f in findings:
        print(f)
    if not findings:
        print('OK')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
