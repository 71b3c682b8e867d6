#pragma once

// The change history of properties (IP_HIS_ALTERACOES): one row for each
// change of one field of one property, written by the re-registration
// routines.

#include <QString>

#include "db/BlockPart.h"
#include "db/Database.h"
#include "util/Currency.h"

namespace conversor {

// A value as the change history shows it. Areas and totals come as currency
// numbers and show with the decimal comma and no grouping (1234,5  0  -30);
// a value that is already text is taken as it stands.
class HistoryValue {
 public:
  HistoryValue(Currency value) : text_(value.toText(u',')) {}  // NOLINT(google-explicit-constructor)
  HistoryValue(QString text) : text_(std::move(text)) {}       // NOLINT(google-explicit-constructor)
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// Records that field `campo` of property `codiptu` went from `velho` to
// `novo`. `empresa` is the company number as text ("1"); `datahora` the
// moment as "DD.MM.YYYY HH:MM:SS" (see dataHoraAtual()).
//
// The row's code is drawn from GEN_IP_HISALTERACOES before the insert; the
// field and value columns hold at most 100 characters, while the note keeps
// the texts whole. Starts and commits no transaction: the row belongs to the
// caller's transaction when one is open. Both statements are prepared once
// per connection and reused. Throws db::DatabaseError with the engine's text,
// or ConversionError when `empresa` is not a whole number; a code drawn
// before a failed insert is not given back.
void Grava_IPHisAlteracao(db::Connection& db, const QString& empresa, const QString& usuario, const QString& codiptu,
                          const QString& datahora, const QString& campo, const HistoryValue& novo,
                          const HistoryValue& velho);

// The same record as a part of a block (db::BlockPart), so that it goes
// with the caller's own statements in one round trip: inputs EMP, IPT,
// CAMPO, ANT, AUT, LOGIN, DTA and OBS, and the insert. Run on its own, the
// texts enter as wide Unicode strings and meet their columns only in the
// insert, where they are checked as a plain insert's parameters were; in a
// folded block (a window of rows), where the engine moves the whole width
// of every input, each is typed as the column its value meets: a value that
// does not fit is then refused at the block's start, and in other words.
db::BlockPart historyBlockPart(db::Connection& db, const QString& empresa, const QString& usuario,
                               const QString& codiptu, const QString& datahora, const QString& campo,
                               const HistoryValue& novo, const HistoryValue& velho);

// The current date and then the current time, "DD.MM.YYYY HH:MM:SS".
QString dataHoraAtual();

}  // namespace conversor
