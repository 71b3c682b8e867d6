#include "db/Reads.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

namespace {

// The court-case workbook brings the debt-collection processes up to date:
// each row finds its process by the court case number, else by the
// taxpayer's name and the year, sets the case and forum numbers and the
// situation, appends the two note texts, returns the instalments of an
// extinguished case to the open state and records the changed fields in the
// process history. Cases that find no process are listed.

// Every process of the system is of company 1, so the key that leads with
// the company matches the whole table. The engine's statistics of a filled
// table are often stale (its indexes made empty and never recomputed), and
// with them it combines that key with the selective index on the case
// number or the name, and so reads the whole table for every row. The
// company is therefore compared as "COD_EMP_FDT + 0", which no index
// serves: the selective index alone finds the process, whatever the
// statistics say.

// The description and action of the row's new situation.
const QString kNewDescription = QStringLiteral(
    "select DESCR_FDS as situacaoatual from FI_DVAT_SITUACAO where COD_EMP_FDS = 1 and COD_FDS = ?");
const QString kNewAction =
    QStringLiteral("select ACAO_FDS as acao from FI_DVAT_SITUACAO where COD_EMP_FDS = 1 and COD_FDS = ?");
const QString kCountByCase =
    QStringLiteral("select count(*) as existe from FI_DVAT_PROCESSO where COD_EMP_FDT + 0 = 1 and NPROCESSOCNJ_FDT = ?");
const QString kForumByCase = QStringLiteral(
    "select NRO_PRO_FORUM_FDT as proforumolda, ANO_PRO_FORUM_FDT as anoforumolda from FI_DVAT_PROCESSO "
    "where COD_EMP_FDT + 0 = 1 and NPROCESSOCNJ_FDT = ?");

// Known by the case number.
const QString kProcessByCase = QStringLiteral(
    "select DESCR_FDS as situacaoantiga1, COD_PRO_FDT as codpro1, ANO_PRO_FDT as anoprocesso1 "
    "from FI_DVAT_PROCESSO inner join FI_DVAT_SITUACAO on COD_EMP_FDS = COD_EMP_FDT + 0 and COD_FDS = COD_SITU_FDT "
    "where COD_EMP_FDT + 0 = 1 and NPROCESSOCNJ_FDT = ?");

// The old notes, a carriage return, the first note, a carriage return and
// the second; a process without notes starts with the first. Decided in the
// statement, so the old notes never travel to us and back.
db::Write::Values withNotes(db::Write::Values assignments) {
  assignments.insert(assignments.begin(),
                     {QStringLiteral("OBS_PROC_FDT"),
                      QStringLiteral("iif(OBS_PROC_FDT is not null, OBS_PROC_FDT || ascii_char(13) || :NOTE1 || "
                                     "ascii_char(13) || :NOTE2, :NOTE1B || ascii_char(13) || :NOTE2B)")});
  return assignments;
}

db::NamedParams notes(const QString& first, const QString& second) {
  return {{QStringLiteral("NOTE1"), first},
          {QStringLiteral("NOTE2"), second},
          {QStringLiteral("NOTE1B"), first},
          {QStringLiteral("NOTE2B"), second}};
}

const db::Write kUpdateByCase = db::Write::update(
    QStringLiteral("FI_DVAT_PROCESSO"),
    withNotes({{QStringLiteral("ANO_PRO_FORUM_FDT"), QStringLiteral(":FORUM_YEAR")},
               {QStringLiteral("NRO_PRO_FORUM_FDT"), QStringLiteral(":FORUM")},
               {QStringLiteral("COD_SITU_FDT"), QStringLiteral(":SITUATION")}}),
    QStringLiteral("COD_EMP_FDT + 0 = 1 and NPROCESSOCNJ_FDT = :CASE_NUMBER"));

// Found by the taxpayer's name and the year: the taxpayers by the index on
// the name, their processes by the one on the taxpayer. With the company
// served on either side the engine walks every process in key order instead.
const QString kSearchByName = QStringLiteral(
    "select count(*) as qtdeproi, COD_PRO_FDT as codpro, ANO_PRO_FDT from FI_DVAT_PROCESSO "
    "inner join GR_CONTRIBUINTES on COD_EMP_CNT + 0 = COD_EMP_FDT + 0 and COD_CNT = COD_CNT_FDT "
    "where COD_EMP_FDT + 0 = 1 and NOME_CNT = ? and ANO_PRO_FDT = ? group by COD_PRO_FDT, ANO_PRO_FDT");
const QString kProcessByCode = QStringLiteral(
    "select DESCR_FDS as situacaoantiga, NRO_PRO_FORUM_FDT as proforumold, ANO_PRO_FORUM_FDT as anoforumold, "
    "NPROCESSOCNJ_FDT as cnjold "
    "from FI_DVAT_PROCESSO inner join FI_DVAT_SITUACAO on COD_EMP_FDS = COD_EMP_FDT and COD_FDS = COD_SITU_FDT "
    "where COD_EMP_FDT = 1 and COD_PRO_FDT = ? and ANO_PRO_FDT = ?");
const db::Write kUpdateByCode = db::Write::update(
    QStringLiteral("FI_DVAT_PROCESSO"),
    withNotes({{QStringLiteral("NPROCESSOCNJ_FDT"), QStringLiteral(":CASE_NUMBER")},
               {QStringLiteral("COD_SITU_FDT"), QStringLiteral(":SITUATION")},
               {QStringLiteral("NRO_PRO_FORUM_FDT"), QStringLiteral(":FORUM")},
               {QStringLiteral("ANO_PRO_FORUM_FDT"), QStringLiteral(":FORUM_YEAR")}}),
    QStringLiteral("COD_EMP_FDT = 1 and COD_PRO_FDT = :CODE and ANO_PRO_FDT = :PROCESS_YEAR"));

// The instalments on the certificates of the processes that `condition`
// selects; `processCompany` is how the process's company is compared: by
// its key when the condition names the rest of the key, else unserved, so
// that the process is found by the condition's own index.
QString instalmentsOf(QStringView processCompany, QStringView condition) {
  return QStringLiteral(
             "select distinct PC.COD_DIV_FPC as divida, PC.PARCELA_FPC as parcela, PC.TP_PAR_FPC as tipo "
             "from FI_DVAT_PARCELAS_CERT PC "
             "inner join FI_DVAT_CERTIDAO C on C.COD_EMP_FDC = PC.COD_EMP_FPC and C.COD_FDC = PC.COD_CERT_FPC and "
             "C.ANO_FDC = PC.ANO_CERT_FPC and C.SEQ_FDC = PC.SEQ_CERT_FPC "
             "inner join FI_DVAT_REL_CERT_PROC RC on RC.COD_EMP_DCP = C.COD_EMP_FDC and RC.COD_CERT_DCP = C.COD_FDC "
             "and RC.ANO_CERT_DCP = C.ANO_FDC and RC.SEQ_CERT_DCP = C.SEQ_FDC "
             "inner join FI_DVAT_PROCESSO P on %1 = RC.COD_EMP_DCP and P.ANO_PRO_FDT = RC.ANO_PRO_DCP and "
             "P.COD_PRO_FDT = RC.COD_PRO_DCP "
             "where PC.COD_EMP_FPC = 1 and %2 "
             "order by PC.COD_DIV_FPC, PC.PARCELA_FPC, PC.TP_PAR_FPC")
      .arg(processCompany, condition);
}
const QString kInstalmentsByCase = instalmentsOf(u"P.COD_EMP_FDT + 0", u"P.NPROCESSOCNJ_FDT = ?");
const QString kInstalmentsByCode = instalmentsOf(u"P.COD_EMP_FDT", u"P.COD_PRO_FDT = ? and P.ANO_PRO_FDT = ?");

// Each takes the debt, the instalment and its type. An instalment in
// situation 5 keeps it and only loses its executed mark.
db::Write reopen(const char* table, db::Write::Values assignments, const char* condition) {
  return db::Write::update(QString::fromLatin1(table), std::move(assignments), QString::fromLatin1(condition));
}
const db::Write kReopen[] = {
    reopen("FI_PARCELA",
           {{QStringLiteral("SITUACAO_PAR"), QStringLiteral("2")},
            {QStringLiteral("EXECUTADA_PAR"), QStringLiteral("'N'")},
            {QStringLiteral("LOGIN_ALT_PAR"), QStringLiteral("'GVOLTAEXEC'")}},
           "COD_EMP_PAR = 1 and COD_DIV_PAR = :DEBT and PARCELA_PAR = :INSTALMENT and TP_PAR = :INSTALMENT_KIND and "
           "SITUACAO_PAR = 3"),
    reopen("FI_PARCELA",
           {{QStringLiteral("EXECUTADA_PAR"), QStringLiteral("'N'")},
            {QStringLiteral("LOGIN_ALT_PAR"), QStringLiteral("'GVOLTAEXEC'")}},
           "COD_EMP_PAR = 1 and COD_DIV_PAR = :DEBT and PARCELA_PAR = :INSTALMENT and TP_PAR = :INSTALMENT_KIND and "
           "SITUACAO_PAR = 5"),
    reopen("FI_RECEITAS",
           {{QStringLiteral("SITUACAO_FRC"), QStringLiteral("2")},
            {QStringLiteral("LOGIN_ALT_FRC"), QStringLiteral("'GVOLTAEXEC'")}},
           "COD_EMP_FRC = 1 and COD_DIV_FRC = :DEBT and PARCELA_PAR_FRC = :INSTALMENT and TP_PAR_FRC = :INSTALMENT_KIND and "
           "SITUACAO_FRC = 3"),
    reopen("FI_ITENS",
           {{QStringLiteral("SITUACAO_ITS"), QStringLiteral("2")},
            {QStringLiteral("LOGIN_ALT_ITS"), QStringLiteral("'GVOLTAEXEC'")}},
           "COD_EMP_ITS = 1 and COD_DIV_ITS = :DEBT and PARCELA_ITS = :INSTALMENT and TP_ITS = :INSTALMENT_KIND and "
           "SITUACAO_ITS = 3"),
    reopen("FI_ITENSRECEITAS",
           {{QStringLiteral("SITUACAO_IRE"), QStringLiteral("2")},
            {QStringLiteral("LOGIN_ALT_IRE"), QStringLiteral("'GVOLTAEXEC'")}},
           "COD_EMP_IRE = 1 and COD_DIV_IRE = :DEBT and PARCELA_PAR_IRE = :INSTALMENT and TP_PAR_IRE = :INSTALMENT_KIND and "
           "SITUACAO_IRE = 3"),
};

// One row of the process history: the process code and year, the field's
// name, its old and its new value. Every row of a conversion carries the
// same time and note.
const db::Write kHistory = db::Write::insert(
    QStringLiteral("FI_DVAT_PROCESSO_ALTERACOES"),
    {{QStringLiteral("COD_FHA"), QStringLiteral("GEN_ID(GEN_FI_DVAT_PROCESSO_ALTERACOES, 1)")},
     {QStringLiteral("COD_EMP_FHA"), QStringLiteral("1")},
     {QStringLiteral("COD_PRO_FHA"), QStringLiteral(":CODE")},
     {QStringLiteral("ANO_PRO_FHA"), QStringLiteral(":PROCESS_YEAR")},
     {QStringLiteral("CAMPO_FHA"), QStringLiteral(":FIELD_NAME")},
     {QStringLiteral("VALOR_ANT_FHA"), QStringLiteral(":OLD_VALUE")},
     {QStringLiteral("VALOR_AUT_FHA"), QStringLiteral(":NEW_VALUE")},
     {QStringLiteral("LOGIN_ALT_FHA"), QStringLiteral("'CONVERSOR'")},
     {QStringLiteral("DTA_ALT_FHA"), QStringLiteral("'2019-05-30 19:02:28'")},
     {QStringLiteral("OBS_FHA"), QStringLiteral("'INFORMACAO INCLUIDA DE ACORDO COM PLANILHA FORNECIDA PELA PREFEITURA'")}});

constexpr QStringView kExtinct = u"EXTINTO";

// The closing count: the list's lines of cases not found, with those the
// list held before the run (the lines of earlier runs in the window count
// too), but not the lines a dry run adds for its failed rows.
class CasesNotFound {
 public:
  explicit CasesNotFound(RunScope& run) : before_(run.ui.listLineCount()) {}
  int listed() { return before_ + ++notFound_; }

 private:
  int before_;
  int notFound_ = 0;
};

class CourtCase {
 public:
  explicit CourtCase(RunScope& run) : run_(run), db_(run.db) {}

  void row() {
    run_.ui.setLabel(Label::Label4, QStringLiteral("3900"));
    caseNumber_ = run_.cell(u"A");
    situation_ = run_.cell(u"H");
    name_ = run_.cell(u"D");
    year_ = run_.cell(u"K");
    firstNote_ = run_.cell(u"G");
    secondNote_ = run_.cell(u"I");
    // The rows past the data are blank: they would each list an empty case.
    if (caseNumber_.isEmpty() && situation_.isEmpty() && name_.isEmpty() && year_.isEmpty() &&
        firstNote_.isEmpty() && secondNote_.isEmpty())
      return run_.outcome(Outcome::Skipped, QStringLiteral("linha vazia"));
    forum_ = caseNumber_.left(7);
    run_.showKey(caseNumber_);
    run_.ui.setLabel(Label::Label2, name_);

    newDescription_ = db::firstText(db_, kNewDescription, {situation_}, u"situacaoatual").value_or(QString());
    newAction_ = db::firstText(db_, kNewAction, {situation_}, u"acao").value_or(QString());
    const std::int64_t processes = db::firstInteger(db_, kCountByCase, {caseNumber_}, u"existe");
    const QStringList oldForum = db::firstTexts(db_, kForumByCase, {caseNumber_}, {u"proforumolda", u"anoforumolda"})
                                     .value_or(QStringList{{}, {}});
    if (processes >= 1) {
      knownByCase(oldForum);
    } else {
      searchByName();
    }
  }

 private:
  void knownByCase(const QStringList& oldForum) {
    // A process with an empty case number takes no update by its case.
    if (run_.cell(u"A").isEmpty()) return run_.outcome(Outcome::Skipped, QStringLiteral("processo sem número de caso"));
    const QStringList old =
        db::firstTexts(db_, kProcessByCase, {caseNumber_}, {u"situacaoantiga1", u"codpro1", u"anoprocesso1"})
            .value_or(QStringList{{}, {}, {}});
    db::NamedParams values = notes(firstNote_, secondNote_);
    values.insert(values.end(), {{QStringLiteral("FORUM_YEAR"), year_},
                                 {QStringLiteral("FORUM"), forum_},
                                 {QStringLiteral("SITUATION"), situation_},
                                 {QStringLiteral("CASE_NUMBER"), caseNumber_}});
    db::write(db_, kUpdateByCase, values);
    if (newAction_ == kExtinct) reopenInstalments(kInstalmentsByCase, {caseNumber_});
    const QString& code = old[1];
    const QString& year = old[2];
    // The case number is the key here, so it has no history row. The forum
    // fields are named in lower case on this path and in upper case on the
    // search by name: the history holds both spellings, and readers of it
    // match them as they are.
    record(code, year, u"DESCR_FDS", old[0], newDescription_);
    record(code, year, u"nro_pro_forum_fdt", oldForum[0], forum_);
    record(code, year, u"ano_pro_forum_fdt", oldForum[1], year_);
    report(QStringLiteral("processo %1/%2 encontrado pelo número do caso").arg(code, year), old[0]);
  }

  void report(const QString& found, const QString& oldSituation) {
    QString detail = found;
    if (oldSituation != newDescription_)
      detail += QStringLiteral("; situação %1 → %2").arg(oldSituation, newDescription_);
    if (newAction_ == kExtinct) detail += QStringLiteral("; parcelas reabertas");
    run_.outcome(Outcome::Updated, detail);
  }

  void searchByName() {
    const QStringList first = db::firstTexts(db_, kSearchByName, {name_, year_}, {u"codpro", u"qtdeproi"})
                                  .value_or(QStringList{QString(), QStringLiteral("0")});
    const QString& code = first[0];
    const std::int64_t found = first[1].toLongLong();
    if (code.isEmpty()) {
      run_.ui.addListLine(name_ + caseNumber_ + newDescription_);
      run_.setCount(run_.state<CasesNotFound>().listed());
      if (found > 1)
        run_.ui.showMessage(QStringLiteral("existe mais de um processo para o  ") + name_ +
                            QStringLiteral(" no ano consultado"));
      run_.outcome(Outcome::NotFound, QStringLiteral("nenhum processo pelo número do caso nem por nome e ano %1")
                                          .arg(year_));
      return;
    }
    const QStringList old = db::firstTexts(db_, kProcessByCode, {code, year_},
                                           {u"situacaoantiga", u"proforumold", u"anoforumold", u"cnjold"})
                                .value_or(QStringList{{}, {}, {}, {}});
    db::NamedParams values = notes(firstNote_, secondNote_);
    values.insert(values.end(), {{QStringLiteral("CASE_NUMBER"), caseNumber_},
                                 {QStringLiteral("SITUATION"), situation_},
                                 {QStringLiteral("FORUM"), forum_},
                                 {QStringLiteral("FORUM_YEAR"), year_},
                                 {QStringLiteral("CODE"), code},
                                 {QStringLiteral("PROCESS_YEAR"), year_}});
    db::write(db_, kUpdateByCode, values);
    if (newAction_ == kExtinct) reopenInstalments(kInstalmentsByCode, {code, year_});
    record(code, year_, u"DESCR_FDS", old[0], newDescription_);
    record(code, year_, u"NPROCESSOCNJ_FDT", old[3], caseNumber_);
    record(code, year_, u"NRO_PRO_FORUM_FDT", old[1], forum_);
    record(code, year_, u"ANO_PRO_FORUM_FDT", old[2], year_);
    report(QStringLiteral("processo %1/%2 encontrado por nome e ano").arg(code, year_), old[0]);
  }

  // The list stays open while the updates run on statements of their own in
  // the same transaction: they touch none of the tables it reads, and the
  // frame commits only between rows, so nothing closes it under the walk.
  void reopenInstalments(const QString& listSql, const db::Params& process) {
    for (db::Cursor list(db_, listSql, process); !list.eof(); list.next()) {
      const db::NamedParams instalment = {{QStringLiteral("DEBT"), list->text(u"divida")},
                                          {QStringLiteral("INSTALMENT"), list->text(u"parcela")},
                                          {QStringLiteral("INSTALMENT_KIND"), list->text(u"tipo")}};
      for (const db::Write& update : kReopen) db::write(db_, update, instalment);
    }
  }

  void record(const QString& code, const QString& year, QStringView field, const QString& before,
              const QString& after) {
    db::write(db_, kHistory, {{QStringLiteral("CODE"), code},
                              {QStringLiteral("PROCESS_YEAR"), year},
                              {QStringLiteral("FIELD_NAME"), field.toString()},
                              {QStringLiteral("OLD_VALUE"), before},
                              {QStringLiteral("NEW_VALUE"), after}});
  }

  RunScope& run_;
  db::Connection& db_;
  QString caseNumber_, situation_, name_, year_, firstNote_, secondNote_, forum_;
  QString newDescription_, newAction_;
};

}  // namespace

QStringList courtCaseLookups() {
  return {kCountByCase, kForumByCase, kProcessByCase, kUpdateByCase.plain().sql(), kSearchByName, kInstalmentsByCase};
}

Routine courtCases() {
  return {.name = "Corvelo",
          .description = "Updates court-case processes (case A, situation H, taxpayer D, year K, notes G and I); "
                         "lists the cases not found",
          .lastRow = 3901,
          .lastColumn = u"K",
          // Before any row: the list's lines of earlier runs.
          .start = [](RunScope& run) { run.state<CasesNotFound>(); },
          .row = [](RunScope& run) { CourtCase(run).row(); },
          .transactions = Transactions::Grouped,
          .closing = " Total de processos não encontrados '%1' "};
}

}  // namespace conversor::taxpayer
