// The library's own texts reach the user in the user's language; the
// system's own texts (the conversion error) stay as they are.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "db/Printing.h"
#include "routines/Routine.h"
#include "support/Translated.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

// Takes the reader as a function pointer so that readXls and readBiff234 share it. A read that
// succeeds gives "no error", which then fails the comparison of texts; an exception of another
// type is not caught and fails the test.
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
  // Little-endian 16-bit words: record type 0x0009, body length 4, then the body 0x0002 and
  // 0x0010. No 0x000A record follows to end the worksheet.
  file.write(QByteArray::fromHex("0900040002001000"));
  // Closing flushes the bytes, so the readers below find the whole record on disk.
  file.close();
  // Both errors are made once, before any translation is installed, and asked for their text
  // twice. That shows which part is fixed when the error is made and which is put together by
  // withPlace().
  const RunError inRow(QStringLiteral("'x' is not a valid floating point value"), 57, QStringLiteral("E57"),
                       QStringLiteral("/m/survey.xls"), RowSource::Workbook);
  const RunError inItem(QStringLiteral("Field 'COD' not found"), 12, {}, {}, RowSource::Query);

  struct Texts {
    QString row, item, missing, cut;
  };
  // Makes all four texts anew at each call, so the same code runs first without the translation
  // and then with it.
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

  // Created after the English texts are taken and kept to the end of the test, so the second set
  // of texts is made while it exists.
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

// Every text of the sources that reaches the user has its Portuguese: the
// translations gathered again from the sources, as the build's
// update_translations does, find none new and none unfinished.
TEST(LibraryTexts, EveryTextOfTheSourcesIsTranslated) {
  QTemporaryDir dir;
  const QString gathered = dir.filePath(QStringLiteral("gathered.ts"));
  // lupdate rewrites the file it is given, so it works on a copy and the source tree stays as it
  // was.
  ASSERT_TRUE(QFile::copy(QStringLiteral(CONVERSOR_SOURCE_DIR "/translations/conversor_pt_BR.ts"), gathered));
  QProcess lupdate;
  // The relative `src` arguments below are resolved against this folder.
  lupdate.setWorkingDirectory(QStringLiteral(CONVERSOR_SOURCE_DIR));
  // The copy already holds the finished translations; lupdate merges the texts of the sources into
  // it and marks new ones as unfinished. With -no-obsolete, entries whose text has left the
  // sources are dropped and cannot be reported.
  lupdate.start(QStringLiteral(LUPDATE_PROGRAM), {u"-no-obsolete"_qs, u"-locations"_qs, u"none"_qs, u"-I"_qs,
                                                  u"src"_qs, u"src"_qs, u"-ts"_qs, gathered});
  ASSERT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
  QFile file(gathered);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString ts = QString::fromUtf8(file.readAll());
  // Captures the source text that stands right before an unfinished translation, so the failure
  // can list the texts themselves.
  static const QRegularExpression untranslated(
      QStringLiteral("<source>([^<]*)</source>\\s*<translation type=\"unfinished\">"));
  QStringList missing;
  for (auto match = untranslated.globalMatch(ts); match.hasNext();) missing << match.next().captured(1);
  EXPECT_TRUE(missing.isEmpty()) << "without a translation (cmake --build build --target update_translations, "
                                    "then translate): "
                                 << missing.join(u"\n").toStdString();
}

}  // namespace
