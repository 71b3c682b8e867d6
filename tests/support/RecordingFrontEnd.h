#pragma once

// A front end for tests: keeps what a run showed, in order.

#include <QStringList>
#include <map>

#include "routines/Routine.h"

namespace conversor::test {

class RecordingFrontEnd : public FrontEnd {
 public:
  void setLabel(Label label, const QString& text) override {
    labels[label] = text;
    if (label == Label::Label1) rowsShown << text;
  }
  void addListLine(const QString& line) override { listLines << line; }
  void showMessage(const QString& text) override { messages << text; }

  std::map<Label, QString> labels;
  QStringList rowsShown;
  QStringList listLines;
  QStringList messages;
};

}  // namespace conversor::test
