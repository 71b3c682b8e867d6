#pragma once

// A front end for tests: keeps what a run showed, in order.

#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "routines/Routine.h"

namespace conversor::test {

class RecordingFrontEnd : public FrontEnd {
 public:
  void setLabel(Label label, const QString& text) override {
    labels[label] = text;
    if (label == Label::Label1) rowsShown << text;
    if (onLabel) onLabel(label, text);
  }
  void addListLine(const QString& line) override { listLines << line; }
  int listLineCount() const override { return int(listLines.size()); }
  void progress(int done, int total) override { progressCalls.emplace_back(done, total); }
  void showMessage(const QString& text) override {
    messages << text;
    if (onMessage) onMessage(text);
  }

  std::map<Label, QString> labels;
  QStringList rowsShown;
  QStringList listLines;
  QStringList messages;
  std::vector<std::pair<int, int>> progressCalls;  // (done, total), in order
  // Called in the run's course, to look at the database while it waits.
  std::function<void(Label, const QString&)> onLabel;
  std::function<void(const QString&)> onMessage;
};

}  // namespace conversor::test
