// The library's own texts reach the user in the user's language; the
// system's own texts (the conversion error) stay as they are.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "db/Printing.h"
#include "routines/Routine.h"
#include "support/Translated.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

QString workbookError(Sheet (*read)(const QString&, long long), const QString& path) {
  try {
    read(path, kMaxSheetCells);
  } catch (const WorkbookError& e) {
    return e.message();
  }
  return QStringLiteral("no error");
}

TEST(LibraryTexts, EnglishWithoutATranslationAndBrazilianPortugueseWithIt) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.xls"));
  // A BIFF2 worksheet that ends after its first record.
  const QString cut = dir.filePath(QStringLiteral("cut.xls"));
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromHex("0900040002001000"));
  file.close();
  const RunError inRow(QStringLiteral("'x' is not a valid floating point value"), 57, QStringLiteral("E57"),
                       QStringLiteral("/m/survey.xls"), RowSource::Workbook);
  const RunError inItem(QStringLiteral("Field 'COD' not found"), 12, {}, {}, RowSource::Query);

  struct Texts {
    QString row, item, missing, cut;
  };
  const auto texts = [&] {
    return Texts{inRow.withPlace(), inItem.withPlace(), workbookError(readXls, missing),
                 workbookError(readBiff234, cut)};
  };
  const Texts english = texts();
  EXPECT_EQ(english.row, u"'x' is not a valid floating point value (row 57, cell E57 of /m/survey.xls)"_qs);
  EXPECT_EQ(english.item, u"Field 'COD' not found (item 12)"_qs);
  EXPECT_EQ(english.missing, u"Cannot open workbook %1: the file does not exist"_qs.arg(missing));
  EXPECT_EQ(
      english.cut,
      u"Cannot open workbook %1: the file is damaged (the file ends before the end of the first worksheet)"_qs.arg(
          cut));

  const test::BrazilianPortuguese portuguese;
  ASSERT_TRUE(portuguese.installed());
  const Texts translated = texts();
  // The conversion error is the system's own: only its place is translated.
  EXPECT_EQ(translated.row, u"'x' is not a valid floating point value (linha 57, célula E57 de /m/survey.xls)"_qs);
  EXPECT_EQ(translated.item, u"Field 'COD' not found (item 12)"_qs) << "the message was made before, in English";
  EXPECT_EQ(translated.missing, u"Não é possível abrir a planilha %1: o arquivo não existe"_qs.arg(missing));
  EXPECT_EQ(translated.cut,
            u"Não é possível abrir a planilha %1: o arquivo está danificado (o arquivo termina antes do fim da "
            u"primeira aba)"_qs.arg(cut));
}

}  // namespace
