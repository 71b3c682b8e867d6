#pragma once

// A workbook written through libxlsxwriter, for the files the program makes
// (the outcome report, the failed rows).

#include <xlsxwriter.h>

#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace conversor {

// Written in constant-memory mode (rows go to disk as they are written, in
// order) into a temporary file beside the target, which takes the target's
// place only in commit(), once the workbook is whole: a run that ends before
// leaves the target as it was. A failure throws Error(failure.arg(path,
// why)), the caller's own text ("... %1: %2").
//
// The temporary (".conversor-XXXXXX.xlsx") holds an advisory lock (flock)
// for as long as the object lives, and the lock ends with its process
// however that ends: one whose lock can be taken was left by a writer that
// is gone (a kill -9), and the constructor removes those it finds beside
// the target.
class XlsxFile {
 public:
  XlsxFile(const QString& path, QString failure);
  ~XlsxFile();  // a workbook not committed is closed and dropped
  XlsxFile(const XlsxFile&) = delete;
  XlsxFile& operator=(const XlsxFile&) = delete;

  lxw_workbook* get() const { return workbook_; }
  lxw_worksheet* addSheet(const QString& name);
  void check(lxw_error error) const;
  [[noreturn]] void fail(const QString& why) const;

  // Closes (so writes) the workbook and puts it in the target's place, as
  // readable as the file it replaces, or as a new file usually is.
  void commit();

 private:
  QString path_;
  QString failure_;
  std::unique_ptr<QTemporaryFile> temporary_;  // locked while it lives
  lxw_workbook* workbook_ = nullptr;
};

}  // namespace conversor
