/*
 * Turns a list of addressed cells into a real workbook by handing the work to a Python child
 * process. The cells go as JSON to its standard input, the script and the target path as
 * arguments. The exit status and error output come back and decide whether the caller gets an
 * exception.
 */
#include "support/Workbooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <stdexcept>

namespace conversor::test {

namespace {

// Addresses become zero-based pairs: "B13" gives row 12, column 1, and "AA1" gives column 1 * 26 +
// 1 - 1 = 26. xlwt counts from 0 as well, but openpyxl counts from 1, hence the + 1 there.
const char kWriter[] = R"PY(
import json, re, sys
path, cells = sys.argv[1], json.load(sys.stdin)
def split(address):
    m = re.fullmatch(r'([A-Z]+)([0-9]+)', address)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1
if path.lower().endswith('.xlsx'):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    for c in cells:
        r, k = split(c['a'])
        ws.cell(row=r + 1, column=k + 1, value=c['v'])
    wb.save(path)
else:
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Plan1')
    for c in cells:
        r, k = split(c['a'])
        ws.write(r, k, c['v'])
    wb.save(path)
)PY";

}  // namespace

void writeWorkbook(const QString& path, const std::vector<FixtureCell>& cells) {
  QJsonArray array;
  for (const FixtureCell& cell : cells) {
    QJsonObject object;
    object[QStringLiteral("a")] = cell.address;
    // Text and numbers keep their JSON types, so the text "666" stays a text cell rather than
    // becoming a number.
    if (const auto* text = std::get_if<QString>(&cell.value)) {
      object[QStringLiteral("v")] = *text;
    } else {
      object[QStringLiteral("v")] = std::get<double>(cell.value);
    }
    array.append(object);
  }
  QProcess python;
  python.start(QStringLiteral(DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kWriter), path});
  if (!python.waitForStarted()) throw std::runtime_error("cannot start " DEBIAN_PYTHON);
  python.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
  // json.load reads to the end of its input, so the script would wait forever if the channel
  // stayed open.
  python.closeWriteChannel();
  python.waitForFinished(60000);
  if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
    throw std::runtime_error("workbook writer failed: " + python.readAllStandardError().toStdString());
}

}  // namespace conversor::test
