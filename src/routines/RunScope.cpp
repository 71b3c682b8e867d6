#include "routines/RunScope.h"

#include <QCoreApplication>
#include <stdexcept>

#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

int columnIndex(QStringView letters) {
  int column = 0;
  for (QChar c : letters) column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
  return column - 1;
}

}  // namespace

QString RunScope::cell(QStringView column) const {
  if (workbook_ == nullptr) throw Error(Texts::tr("This routine reads no workbook"));
  lastCell_ = column.toString().toUpper() + QString::number(row_);
  return Trim(workbook_->text(row_, columnIndex(column)));
}

Currency RunScope::currencyCell(QStringView column) const {
  return Currency::parse(PontoParaVirgula(cell(column)), decimalSeparator_);
}

QString RunScope::field(QStringView name) const {
  if (item_ == nullptr) throw Error(Texts::tr("This routine walks no query"));
  for (qsizetype i = 0; i < fieldNames_->size(); ++i)
    if (fieldNames_->at(i).compare(name, Qt::CaseInsensitive) == 0) return item_->at(i);
  throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name.toString()));
}

void RunScope::showKey(const QString& key) {
  rowKey_ = key;
  ui.setLabel(Label::Label5, key);
}

void RunScope::outcome(Outcome outcome, const QString& detail) { rowOutcome_.emplace(outcome, detail); }

std::any RunScope::readByKey(const KeyedRead& read, const QString& key) {
  if (readAhead_ != nullptr) {
    const auto found = readAhead_->constFind(key);
    // A window's rows see the database as it was before the window: a read
    // the window did not make ahead would miss what its earlier rows write.
    if (found == readAhead_->cend()) throw std::logic_error("a window's row reads what the window did not read ahead");
    return *found;
  }
  db::Statement& one = db.statement(read.one.sql());
  one.openSingleRow(read.one.params({{read.key, key}}));
  return read.decode(one);
}

void RunScope::write(db::BlockPart part) {
  if (part.empty()) return;
  if (writes_) return writes_(std::move(part));
  db::execute(db, part);
}

}  // namespace conversor
