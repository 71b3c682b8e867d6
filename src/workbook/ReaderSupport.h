#pragma once

// How every reader's entry point ends a read that fails: a WorkbookError that
// names the file and says why.

#include <QCoreApplication>
#include <QString>
#include <new>

#include "workbook/FileName.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {

inline WorkbookError cannotOpen(const QString& path, const QString& reason) {
  return WorkbookError(QCoreApplication::translate("Workbook", "Cannot open workbook %1: %2").arg(path, reason));
}

// Runs `read`, turning the reader's own `Failure` (which carries a `reason`),
// a sheet past the cell limit and exhausted memory into a WorkbookError.
template <class Failure, class Read>
Sheet guardedRead(const QString& path, Read read) {
  try {
    return read();
  } catch (const Failure& failure) {
    throw cannotOpen(path, failure.reason);
  } catch (const SheetTooLarge& large) {
    throw cannotOpen(path, large.reason());
  } catch (const SheetTextsTooLarge& large) {
    throw cannotOpen(path, large.reason());
  } catch (const std::bad_alloc&) {
    throw cannotOpen(path, outOfMemoryReason());
  }
}

}  // namespace conversor
