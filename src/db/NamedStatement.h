#pragma once

// A plain statement whose inputs are named (:NAME), as inside a block.
// The engine's DSQL binds positional markers only, so the text is rendered
// once into the one the engine prepares, each :NAME a marker in its place,
// and the values are laid out in that order at each run. The same text
// serves as a block's body, where the names are the block's inputs.

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Database.h"

namespace conversor::db {

// The value of the input a statement names `:NAME`.
struct Named {
  QString name;
  Param value;
};
using NamedParams = std::vector<Named>;

class NamedStatement {
 public:
  NamedStatement() = default;
  // Reads the names outside string literals, quoted identifiers and
  // comments: ":CODE" in 'a :CODE' is text, not an input. A positional
  // marker in the text is a fault of the caller (std::invalid_argument):
  // its value could only be placed by counting.
  explicit NamedStatement(QString text);

  // As written, naming its inputs.
  const QString& text() const { return text_; }
  // As the engine prepares it.
  const QString& sql() const { return sql_; }
  // The names it uses, each once, upper case, in the order of first use.
  const QStringList& names() const { return names_; }
  // Per marker of sql(), the index in names() of the input it stands for.
  const std::vector<qsizetype>& order() const { return order_; }

  // The values in the order of the markers of sql(); an input used twice
  // gets its value twice. Names match without regard to letter case, as
  // the engine's do. A name the text uses and `values` lacks is a fault of
  // the caller (std::invalid_argument); a value the text does not use is
  // left out.
  Params params(const NamedParams& values) const;

 private:
  QString text_;
  QString sql_;
  QStringList names_;
  std::vector<qsizetype> order_;  // per marker of sql_, its index in names_
};

// Runs it as Connection::execute runs its text.
void execute(Connection& db, const NamedStatement& statement, const NamedParams& values);

}  // namespace conversor::db
