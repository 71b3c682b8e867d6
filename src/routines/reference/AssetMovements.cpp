/*
 * Turns each workbook row into one movement of a registered asset. The row's padded tag finds the
 * asset, whose code, company, complement and sector are copied into the new PT_MOVBEM row beside
 * the row's own value. A row without a tag or without an asset ends early with its own outcome,
 * before the value is read or anything is written.
 */
#include "db/Journal.h"
#include "db/Reads.h"
#include "routines/reference/Reference.h"
#include "util/UnitFuncoes.h"

namespace conversor::reference {

namespace {

StepWork recordAssetMovement() {
  return [](RunScope& run) {
    // The zeros are part of the text compared with CHAPA_PAT: a B of "123" is looked up as
    // "000123".
    const QString tag = ZerosAEsquerda(6, run.cell(u"B"));
    run.showKey(tag);
    // The asset is looked up before the empty test, so an empty B looks up
    // the tag "000000"; the row is skipped whatever that finds.
    const auto asset = db::firstTexts(
        run.db,
        QStringLiteral("select CODIGO_PAT, EMPRESA_PAT, CODIGO_CPL_PAT, CODIGO_SET_PAT from PT_CADPAT "
                       "where CHAPA_PAT = ?"),
        {tag}, {u"CODIGO_PAT", u"EMPRESA_PAT", u"CODIGO_CPL_PAT", u"CODIGO_SET_PAT"});
    if (run.cell(u"B").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("plaqueta vazia"));
    if (!asset) return run.outcome(Outcome::NotFound, QStringLiteral("nenhum bem com esta plaqueta"));
    // Read only once the asset is known, so an E that is no number does not matter on a row that
    // is skipped or finds nothing.
    const Currency value = run.currencyCell(u"E");
    // The positions follow the column list of the lookup: 0 code, 1 company, 2 complement, 3
    // sector. Reordering that list means changing the parameters and the outcome text below.
    const QStringList& a = *asset;
    // No existing movement is looked for: a tag listed twice moves twice.
    static const db::Write kMovement = db::Write::insert(
        QStringLiteral("PT_MOVBEM"), {{QStringLiteral("CODIGO_MOV"), QStringLiteral("GEN_ID(gen_pt_movbem_id, 1)")},
                                      {QStringLiteral("EMPRESA_MOV"), QStringLiteral(":COMPANY")},
                                      {QStringLiteral("CODIGO_PAT_MOV"), QStringLiteral(":ASSET")},
                                      {QStringLiteral("DATA_MOV"), QStringLiteral("'06.11.2018'")},
                                      {QStringLiteral("TIPO_MOV"), QStringLiteral("'R'")},
                                      {QStringLiteral("CODIGO_CPL_MOV"), QStringLiteral(":COMPLEMENT")},
                                      {QStringLiteral("CODIGO_SET_MOV"), QStringLiteral(":SECTOR")},
                                      {QStringLiteral("VALOR_MOV"), QStringLiteral(":AMOUNT")}});
    db::write(run.db, kMovement,
              {{QStringLiteral("COMPANY"), a[1]},
               {QStringLiteral("ASSET"), a[0]},
               {QStringLiteral("COMPLEMENT"), a[2]},
               {QStringLiteral("SECTOR"), a[3]},
               {QStringLiteral("AMOUNT"), value}});
    run.outcome(Outcome::Created, QStringLiteral("movimento R do bem %1, valor %2").arg(a[0], value.toText()));
  };
}

}  // namespace

Routine assetMovements() {
  return {.name = "AQTEV",
          .description = "Records a movement R of 06.11.2018 with value E for each asset whose tag (B, padded to 6) "
                         "is registered",
          .firstRow = 3,
          .lastRow = 186,
          .lastColumn = u"E",
          .row = recordAssetMovement()};
}

}  // namespace conversor::reference
