#!/usr/bin/python3
"""The growth benchmark's data: the statements that fill a database made by
`conversor init-db` to a town of N properties, and the fixed workbooks whose
keys exist at every size from SMALL up.

    make_growth_data.py seed N SMALL > seed.sql    (run it with isql-fb)
    make_growth_data.py workbooks OUTDIR SMALL

Every table grows with N (the taxpayers, debts, instalments, court cases,
clients, businesses and assets in proportion to the properties), except the
national activity classification and the correction index, which are the
same size in every town. The workbooks name only keys that the seed makes
at every size from SMALL up (and a few that it never makes, so the routines
meet a key not found as they do in a real survey): a routine's rows do the
same work on the small and the large database, and only the database's size
differs.

The property codes that most routines pad to 9 digits are the N properties'
own. The members that pad to another width (6, 8, 11, 13 or the grouped
0000.0000.000) find EXTRA properties of their own written that way, the
same number at every size.

run-growth-bench names the databases it keeps by a digest of this file and
of the catalogue: a change to either seeds them again.

Run with Debian's Python (/usr/bin/python3), which has xlwt.
"""
import os
import sys

AREA_CHARACTERISTICS = 13  # characteristic rows per area
PER_STREET = 50            # properties per street
SECTIONS_PER_STREET = 8    # 2015 and 2016, ITBI and PGV, sections 1 and 2
CNAE_CODES = 1300          # the classification has about as many subclasses
INDEX_MONTHS = 240         # 2000 to 2019


def keys(small):
    """The fixed sizes of the workbooks, from the smallest database."""
    return {
        'properties': max(20, min(3900, small * 4 // 5)),
        'extra': max(20, min(400, small // 10)),
        'streets': max(2, min(100, small // PER_STREET)),
        'cases': max(20, min(3900, small // 2 * 4 // 5)),
        'groups': max(10, min(300, small // 10)),
        'clients': max(10, min(248, small // 4)),
        'businesses': max(10, min(1498, small // 10 * 4 // 5)),
        'assets': max(10, min(184, small // 10 * 4 // 5)),
    }


# Seeding -------------------------------------------------------------------

def code_sql(fmt, i):
    """The property code of format `fmt` for number `i`, as PSQL."""
    if fmt == 'g':
        padded = "lpad(%s, 11, '0')" % i
        return ("substring(%s from 1 for 4) || '.' || substring(%s from 5 for 4) || '.' || "
                "substring(%s from 9 for 3)" % (padded, padded, padded))
    return "lpad(%s, %d, '0')" % (i, fmt)


def spread(total, keyed):
    """PSQL giving the number of the record written at position :pos of
    `total`: numbers 1..keyed (those the workbooks name) every total/keyed
    positions, the others in between. A lookup that reads a table from its
    start until it finds its key then reads as far into the large table as
    into the small one only where an index leads it there, as in a town's
    database whose surveyed properties are spread across the registry."""
    step = max(1, total // max(keyed, 1))
    if step == 1:
        return ':pos'
    return 'iif(mod(:pos, %d) = 0 and :pos / %d <= %d, :pos / %d, %d + :pos - minvalue(:pos / %d, %d))' % (
        step, step, keyed, step, keyed, step, keyed)


def property_block(fmt, first, last, marked=0, total=0, keyed=0):
    """Properties first..last of one code format, each with its lot area, a
    lot row for the base letter (format 9 only), 0, 1 or 2 built areas (by
    the number modulo 3) and their characteristic rows; the lot areas of
    the first `marked` carry characteristic 7010, which a reload replaces."""
    lot_row = ("insert into IP_CAD_AREA (COD_EMP_ARE, TP_ARE, COD_IPT_ARE, BASE) values (1, 'T', :c, 'X');"
               if fmt == 9 else '')
    street = "(:i - 1) / %d + 1" % PER_STREET
    return """execute block as
declare pos integer = %(first)d; declare i integer; declare c varchar(20); declare a integer; declare k integer; declare n integer;
declare r integer;
begin
  a = gen_id(GEN_AREAS, 0); r = gen_id(GEN_IP_REL_AREAS, 0);
  while (pos <= %(last)d) do begin
    i = %(spread)s;
    c = %(code)s;
    insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, MATRIC_IPT, TOTAREAS_EDIF_IPT, COD_STR_IPT, COD_LOG_IPT,
        COD_BAI_IPT, QUADRA_IPT)
      values (1, :c, %(registration)s, iif(mod(:i, 3) = 0, 0, 80 + mod(:i, 50)), '0001', %(street)s,
              mod(:i, 5) + 1, mod((:i - 1) / 5, 10));
    %(lot_row)s
    a = a + 1;
    insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, TP_ZNA_ARE, DESCRI_ARE,
        MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE, ARETER_ARE)
      values (1, :a, 'T', :c, '00001', '02 - Terreno', 'LOTE', 0, 0, 0, 300 + mod(:i, 200));
    k = 21;
    while (k < 21 + %(chars)d) do begin
      r = r + 1;
      insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_IPT_REL, COD_CRT_REL,
          COD_DCR_REL, QTD_REL)
        values (1, :r, :a, 'T', :c, iif(:k = 33 and :i <= %(marked)d, '7010', lpad(:k, 4, '0')), '0001', 1);
      k = k + 1;
    end
    n = 0;
    while (n < mod(:i, 3)) do begin
      a = a + 1;
      insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, TP_ZNA_ARE, DESCRI_ARE,
          MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE)
        values (1, :a, 'E', :c, lpad(2 - :n, 5, '0'), '01 - Edificado', 'AREA', 40 + mod(:i, 60) + :n * 10,
                40 + mod(:i, 60) + :n * 10, 0);
      k = 3;
      while (k < 3 + %(chars)d) do begin
        r = r + 1;
        insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_IPT_REL, COD_CRT_REL,
            COD_DCR_REL, QTD_REL)
          values (1, :r, :a, 'E', :c, lpad(:k, 4, '0'), '0001', 1);
        k = k + 1;
      end
      n = n + 1;
    end
    pos = pos + 1;
  end
  a = gen_id(GEN_AREAS, :a - gen_id(GEN_AREAS, 0));
  r = gen_id(GEN_IP_REL_AREAS, :r - gen_id(GEN_IP_REL_AREAS, 0));
end^
commit^
""" % {'first': first, 'last': last, 'code': code_sql(fmt, ':i'), 'street': street, 'lot_row': lot_row,
       'registration': "'M' || lpad(:i, 7, '0')" if fmt == 9 else 'null', 'chars': AREA_CHARACTERISTICS,
       'marked': marked if fmt == 9 else 0, 'spread': spread(total, keyed)}


def loop(first, last, body, declare='', total=0, keyed=0):
    return """execute block as
declare pos integer = %d; declare i integer; %s
begin
  while (pos <= %d) do begin
    i = %s;
%s
    pos = pos + 1;
  end
end^
commit^
""" % (first, declare, last, spread(total, keyed), body)


def chunks(n, size=20000):
    first = 1
    while first <= n:
        yield first, min(n, first + size - 1)
        first += size


def seed(n, small):
    k = keys(small)
    out = ['set term ^;\n']
    for first, last in chunks(n):
        out.append(property_block(9, first, last, k['properties'], n, small))
    for fmt in (6, 8, 11, 13, 'g'):
        out.append(property_block(fmt, 1, k['extra']))

    # Sections: eight per street.
    out.append(loop(1, max(1, n // PER_STREET), """
    insert into IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, CODD_SCO, TPDEFINICAO_SCO,
        VALOR_SCO, FATVALORIZACAOEDIF_SCO)
      select 1, y.a, :i, lpad(mod(:i, 10), 3, '0'), lpad(mod(:i, 100), 3, '0'), d.s, t.t, 100, 1
      from (select 2015 as a from rdb$database union all select 2016 from rdb$database) y
      cross join (select 'ITBI' as t from rdb$database union all select 'PGV' from rdb$database) t
      cross join (select '1' as s from rdb$database union all select '2' from rdb$database) d;"""))

    # Taxpayers (as many as properties), each with one debt on the property
    # of its number and three instalments; the debts of the first `groups`
    # are guide 99, half of them open on the cut-off date.
    for first, last in chunks(n):
        out.append(loop(first, last, """
    insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT)
      values (1, lpad(:i, 8, '0'), 'CONTRIBUINTE ' || :i, iif(mod(:i, 3) = 0, '52998224725', '12345678900'));
    d = lpad(:i, 10, '0');
    insert into FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV) values (1, :d, 1, lpad(:i, 9, '0'));
    p = 1;
    while (p <= 3) do begin
      insert into FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, NGUIA_PAR, SITUACAO_PAR, PARCE_PAR,
          EXECUTADA_PAR, DATAVENCI, DATACANCELA_PAR, DATAINSCRI_PAR)
        values (1, :d, :p, 'N', iif(:i <= %d, 99, 1), iif(mod(:i, 2) = 0, 3, 4), 'N', 'S', '2012-06-01',
                '2012-08-01', '2012-07-01');
      insert into FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, COD_REC_FRC, CODORIGEM_FRC,
          CODULTORI_FRC, LVALOR_FRC, LISENTO_FRC, SITUACAO_FRC)
        values (1, :d, :p, 'N', 1, :i, :i, 100, 0, 3);
      insert into FI_ITENS (COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS, SITUACAO_ITS) values (1, :d, :p, 'N', 3);
      insert into FI_ITENSRECEITAS (COD_EMP_IRE, COD_DIV_IRE, PARCELA_PAR_IRE, TP_PAR_IRE, SITUACAO_IRE)
        values (1, :d, :p, 'N', 3);
      p = p + 1;
    end""" % k['groups'], 'declare d varchar(20); declare p integer;', n, small))
    out.append("insert into GR_RECEITA (COD_EMP_REC, COD_REC, DESCRICAO_REC) values (1, 1, 'IPTU')^\n")

    # Court cases: one for every second taxpayer, with a certificate of the
    # taxpayer's debt; one in four has no case number yet (found by name).
    out.append("""insert into FI_DVAT_SITUACAO (COD_EMP_FDS, COD_FDS, DESCR_FDS, ACAO_FDS) values (1, '01', 'EM ANDAMENTO', 'ANDAMENTO')^
insert into FI_DVAT_SITUACAO (COD_EMP_FDS, COD_FDS, DESCR_FDS, ACAO_FDS) values (1, '02', 'SUSPENSO', 'SUSPENSO')^
insert into FI_DVAT_SITUACAO (COD_EMP_FDS, COD_FDS, DESCR_FDS, ACAO_FDS) values (1, '03', 'EXTINTO', 'EXTINTO')^
""")
    for first, last in chunks(n // 2):
        out.append(loop(first, last, total=n // 2, keyed=small // 2, body="""
    insert into FI_DVAT_PROCESSO (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT, NPROCESSOCNJ_FDT, NRO_PRO_FORUM_FDT,
        ANO_PRO_FORUM_FDT, COD_SITU_FDT, COD_CNT_FDT)
      values (1, :i, '2015', iif(mod(:i, 4) = 0, null, lpad(:i, 7, '0') || '-12.2015.8.26.0100'), null, null,
              '01', lpad(:i, 8, '0'));
    insert into FI_DVAT_CERTIDAO (COD_EMP_FDC, COD_FDC, ANO_FDC, SEQ_FDC) values (1, :i, 2015, 1);
    insert into FI_DVAT_REL_CERT_PROC (COD_EMP_DCP, COD_CERT_DCP, ANO_CERT_DCP, SEQ_CERT_DCP, COD_PRO_DCP, ANO_PRO_DCP)
      values (1, :i, 2015, 1, :i, '2015');
    insert into FI_DVAT_PARCELAS_CERT (COD_EMP_FPC, COD_CERT_FPC, ANO_CERT_FPC, SEQ_CERT_FPC, COD_DIV_FPC, PARCELA_FPC,
        TP_PAR_FPC)
      select 1, :i, 2015, 1, lpad(:i, 10, '0'), p.PARCELA_PAR, 'N' from FI_PARCELA p
      where p.COD_EMP_PAR = 1 and p.COD_DIV_PAR = lpad(:i, 10, '0');"""))

    # Clients and their contacts (one for every second property), businesses
    # and assets (one for every tenth), their movements.
    out.append(loop(1, max(1, n // 2), total=n // 2, keyed=small // 2, body="""
    insert into CLIENTES (CODCLI, CADASTRO, NOME) values (:i, 10000000000 + :i, 'CLIENTE ' || :i);
    insert into CADCONTATOS (NLANCA, CODCLI, NOME, TIPOCONTATO, EMAIL) values (:i, :i, 'CLIENTE ' || :i,
      '01 - Cadastro', 'cliente' || :i || '@example.org');"""))
    out.append(loop(1, max(1, n // 10), total=n // 10, keyed=small // 10, body="""
    insert into LI_MOBIL (COD_EMP_MBL, COD_MBL, COD_IPT_MBL) values (1, lpad(:i, 9, '0'), lpad(:i + 1, 9, '0'));
    insert into PT_CADPAT (CODIGO_PAT, EMPRESA_PAT, CHAPA_PAT, CODIGO_CPL_PAT, CODIGO_SET_PAT)
      values (:i, '1', lpad(:i, 6, '0'), 'CPL' || mod(:i, 7), 'SET' || mod(:i, 5));
    insert into PT_MOVBEM (CODIGO_MOV, EMPRESA_MOV, CODIGO_PAT_MOV, DATA_MOV, TIPO_MOV, VALOR_MOV)
      values (:i, '1', :i, '2017-01-01', 'E', 1000);"""))
    out.append("set generator GEN_PT_MOVBEM_ID to %d^\n" % max(1, n // 10))

    # The same size in every town.
    out.append(loop(1, CNAE_CODES, """
    insert into LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA)
      values (1, lpad(:i, 7, '0'), 'ATIVIDADE ' || :i, 'N');
    insert into LI_CNAE_ATIVDESDO (COD_EMP_CAT, COD_CNA_CAT, COD_ATV_CAT, COD_ATD_CAT)
      values (1, lpad(:i, 7, '0'), lpad(mod(:i, 40), 6, '0'), lpad(mod(:i, 9), 7, '0'));"""))
    out.append(loop(0, INDEX_MONTHS - 1, """
    insert into GR_INDICEDESDO (COD_EMP_IDO, COD_IND_IDO, DATA_IDO, VRINDICE_IDO)
      values (1, 1, dateadd(:i month to date '2000-01-01'), 1 + :i / 100.0);"""))
    out.append('set term ;^\ncommit;\n')
    return ''.join(out)


# Workbooks -----------------------------------------------------------------

def workbooks(outdir, small):
    import xlwt
    k = keys(small)
    os.makedirs(outdir, exist_ok=True)

    def save(name, rows, first_row=1):
        """rows: lists of cell values from column A; None leaves a cell empty."""
        book = xlwt.Workbook(encoding='utf-8')
        sheet = book.add_sheet('Plan1')
        for r in range(first_row):
            sheet.write(r, 0, 'CABECALHO')
        for r, row in enumerate(rows, start=first_row):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
        book.save(os.path.join(outdir, name + '.xls'))

    def unknown(r):
        # One row in twenty names a key no size of the seed makes.
        return r % 20 == 19

    def area(i):
        return 45 + (i * 7) % 90 + (i % 4) * 0.25

    def survey(count, code, columns, pick=lambda r: r + 1, **fixed):
        """Rows keyed by `code(i)` in column A, the measured area in each of
        `columns`, `fixed` cells (letter: function of i) besides; row r
        names property pick(r)."""
        rows = []
        for r in range(count):
            i = pick(r)
            row = [code(900000 + i if unknown(r) else i)]
            cells = dict(fixed)
            for column in columns:
                cells[column] = area
            for letter, value in sorted(cells.items()):
                index = ord(letter) - ord('A')
                row.extend([None] * (index + 1 - len(row)))
                row[index] = value(i)
            rows.append(row)
        return rows

    p, x = k['properties'], k['extra']
    # Properties with one or two built areas (updated or counted), and one
    # without in sixty rows (created): a survey of a town whose areas are
    # mostly registered already, where each new area is a large part of the
    # run's work.
    registered = [i for i in range(1, p + 1) if i % 3]

    def mostly_registered(r):
        return 3 * (r // 60 + 1) if r % 60 == 30 else registered[r % len(registered)]
    plain = str  # padded by the routine
    save('RecadastramentoTabirana', survey(p, plain, 'B'))
    save('RecadastramentoMolvena', survey(x, plain, 'B'))
    save('RecadastramentoPirasco', survey(min(p, 998), plain, 'D', B=lambda i: 300 + i % 200,
                                          E=lambda i: 5.5, F=lambda i: 2))
    save('RecadastramentoQuentaba', survey(x, plain, 'D'))
    save('RecadastramentoVessiro', survey(min(p, 3898), plain, 'H', pick=mostly_registered))
    save('RecadastramentoLadorna', survey(min(p, 3898), lambda i: 'M%07d' % i, 'E'))
    save('RecadastramentoFenestro', survey(x, plain, 'I'))
    save('RecadastramentoBrindaval', survey(x, plain, 'K', J=lambda i: area(i) + 1))
    save('RecadastramentoOltrema', survey(p, plain, 'B'))
    save('RecadastramentoCespiara', survey(p, plain, 'B'))
    save('RecadastramentoBosquela', survey(p, plain, 'B'))
    save('RecadastramentoNortacu', survey(min(x, 782), plain, 'C'))
    save('RecadastramentoVrendova', survey(min(p, 1641), plain, 'J'))
    save('RecadastramentoIpelanga', survey(p, plain, '', E=lambda i: 1 + i % 5))
    save('basecurivaca', survey(min(p, 1498), lambda i: '%09d' % i, '', B=lambda i: 'ABC'[i % 3] + 'ASE'))
    save('RecadastramentoZimbauva', survey(min(p, 698), lambda i: '%09d' % i, ''))

    # Streets: each row one street, narrowed by neighbourhoods and blocks
    # on two rows in three.
    rows = []
    for s in range(1, k['streets'] + 1):
        rows.append([str(s), None, None, str(2 + s % 3), '1,2,3' if s % 3 == 1 else None,
                     '1,2,3' if s % 3 == 2 else None])
    save('Tremossa', rows)

    # Court cases: by case number, by name and year where the process has
    # none, and one in twenty not found; one in three extinguished.
    rows = []
    for r in range(k['cases']):
        i = r + 1
        if unknown(r):
            case, name = '%07d-99.2015.8.26.0100' % (900000 + i), 'NINGUEM %d' % i
        elif i % 4 == 0:
            case, name = '%07d-77.2015.8.26.0100' % i, 'CONTRIBUINTE %d' % i
        else:
            case, name = '%07d-12.2015.8.26.0100' % i, 'CONTRIBUINTE %d' % i
        rows.append([case, None, None, name, None, None, 'NOTA UM %d' % i, '03' if i % 3 == 0 else '02',
                     'NOTA DOIS', None, '2015'])
    save('Corvelo', rows)

    taxpayers = [[('%011d' % (i * 7919))[-11:], 'CONTRIBUINTE %d' % (900000 + i if unknown(i - 1) else i)]
                 for i in range(1, min(p, 1521) + 1)]
    save('IncluiCPFCNPJCorvelo', taxpayers)
    save('IncluiCPFCNPJCorvelo1', [[('%014d' % (i * 7919)), None, 'CONTRIBUINTE %d' % i] for i in range(1, 99)])

    save('cnae', [[None] * 5 + ['%04d-%d/%02d' % (i // 1000, i // 100 % 10, i % 100), 'ATIVIDADE NOVA %d' % i]
                  for i in range(1, CNAE_CODES + 1)])
    save('cnaexservicos', [['%07d' % i, 'ATIVIDADE %d' % i, '%02d.%02d' % (i % 40, i % 9)]
                           for i in range(1, CNAE_CODES + 1)])
    save('selvana', [[str(900000 + i if unknown(i - 1) else i), None, None, None, str(i + 2)]
                     for i in range(1, k['businesses'] + 1)])
    months = ['JAN', 'FEV', 'MAR', 'ABR', 'MAI', 'JUN', 'JUL', 'AGO', 'SET', 'OUT', 'NOV', 'DEZ']
    save('IndicedeCorrecao', [[str(1950 + m // 12) if m % 12 == 0 else None, months[m % 12], 1 + m / 1000.0]
                              for m in range(480)])
    save('Email', [[None, str(10000000000 + (900000 if unknown(i - 1) else i)), 'SERVIDOR %d' % i,
                    's%d@example.org' % i, 't%d@example.org' % i] for i in range(1, k['clients'] + 1)])

    # Sections: street s has sector s mod 10 and block s mod 100, sections 1
    # and 2 (SecaoCurivaca pads the block to 3 itself).
    rows = []
    for s in range(1, k['streets'] + 1):
        for section in ('1', '2'):
            rows.append(['%03d' % (s % 10), str(s % 100), section, str(s), 150 + s])
    save('SecaoCurivaca', rows)
    save('Secoes', [['%03d' % (s % 10), '%03d' % (s % 100), '1', str(s), None, 1.25]
                    for s in range(1, min(k['streets'], 198) + 1)])
    save('AQTEV', [[None, str(900000 + i if unknown(i - 1) else i), None, None, 10 + i]
                   for i in range(1, k['assets'] + 1)], first_row=2)


if __name__ == '__main__':
    if sys.argv[1] == 'seed':
        sys.stdout.write(seed(int(sys.argv[2]), int(sys.argv[3])))
    elif sys.argv[1] == 'workbooks':
        workbooks(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
