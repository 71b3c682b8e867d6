#include "history/ChangeHistory.h"

#include <QDate>
#include <QTime>
#include <algorithm>

#include "util/Error.h"
#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

// The history's columns are cut by characters, not by bytes: a value with
// accents keeps its first 100 letters whatever the database's encoding.
QString firstCharacters(const QString& text, qsizetype count) {
  qsizetype end = 0;
  for (qsizetype n = 0; n < count && end < text.size(); ++n)
    end += (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
  return text.left(end);
}

// The history keeps no quoting characters in its values: backquotes and
// double quotes become blanks, apostrophes go.
QString cleaned(const QString& text) {
  return RemoveApostrofo(TrocaPorEspaco(TrocaPorEspaco(text, QStringLiteral("`")), QStringLiteral("\"")));
}

int companyNumber(const QString& empresa) {
  bool ok = false;
  const int number = Trim(empresa).toInt(&ok);
  if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(empresa));
  return number;
}

}  // namespace

db::BlockPart historyBlockPart(db::Connection& db, const QString& empresa, const QString& usuario,
                               const QString& codiptu, const QString& datahora, const QString& campo,
                               const HistoryValue& novo, const HistoryValue& velho) {
  constexpr qsizetype kColumnCharacters = 100;
  const QString velhoText = cleaned(velho.text());
  const QString novoText = cleaned(novo.text());
  const int company = companyNumber(empresa);

  const QString note = QStringLiteral("Campo Alterado = ") + campo + u'\r' + QStringLiteral("Valor Antigo = ") +
                       velhoText + u'\r' + QStringLiteral("Valor Novo = ") + novoText + u'\r' +
                       QStringLiteral("Usuário que Alterou = ") + usuario + u'\r' +
                       QStringLiteral("Data da Alteração = ") + datahora;

  // The code is drawn and the row inserted by one statement (through a
  // server, one round trip where two were): the code first, as before, so
  // that a row the insert refuses still uses up its code. The moment goes
  // as the caller spelled it and is read (day.month.year) as the block's
  // input, so a moment that is none is refused in the engine's words for a
  // parameter, before a code is drawn. The note reaches its blob in the
  // blob's own character set.
  const QString noteValue =
      db.blobTextPlaceholder(QStringLiteral("IP_HIS_ALTERACOES"), QStringLiteral("OBS_IHA"), note, u":OBS");
  const bool noteAsBlob = noteValue == u":OBS";
  // Wide enough for every value, so that a value too long for its column
  // reaches the insert and is refused there; narrow where the values allow,
  // as the engine moves the whole width of every input on each run.
  const qsizetype longest = std::max({codiptu.size(), usuario.size(), kColumnCharacters,
                                      noteAsBlob ? qsizetype(0) : note.size()});
  const QString text = QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(longest <= 255 ? 255 : 8191);
  const QString noteType = noteAsBlob ? QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8") : text;
  const auto column = [](const char* name) {
    return QStringLiteral("TYPE OF COLUMN IP_HIS_ALTERACOES.") + QLatin1StringView(name);
  };
  db::BlockPart part;
  part.input(QStringLiteral("EMP"), QStringLiteral("INTEGER"), company)
      .input(QStringLiteral("IPT"), text, codiptu, column("COD_IPT_IHA"))
      .input(QStringLiteral("CAMPO"), text, firstCharacters(RemoveApostrofo(campo), kColumnCharacters),
             column("CAMPO_IHA"))
      .input(QStringLiteral("ANT"), text, firstCharacters(velhoText, kColumnCharacters), column("VALOR_ANT_IHA"))
      .input(QStringLiteral("AUT"), text, firstCharacters(novoText, kColumnCharacters), column("VALOR_AUT_IHA"))
      .input(QStringLiteral("LOGIN"), text, usuario, column("LOGIN_ALT_IHA"))
      .input(QStringLiteral("DTA"), QStringLiteral("TIMESTAMP"), datahora)
      .input(QStringLiteral("OBS"), noteType, note)
      .write(db::Write::insert(QStringLiteral("IP_HIS_ALTERACOES"),
                               {{QStringLiteral("COD_IHA"), QStringLiteral("CAST(gen_id(GEN_IP_HISALTERACOES,1) AS INTEGER)")},
                                {QStringLiteral("COD_EMP_IHA"), QStringLiteral(":EMP")},
                                {QStringLiteral("COD_IPT_IHA"), QStringLiteral(":IPT")},
                                {QStringLiteral("CAMPO_IHA"), QStringLiteral(":CAMPO")},
                                {QStringLiteral("VALOR_ANT_IHA"), QStringLiteral(":ANT")},
                                {QStringLiteral("VALOR_AUT_IHA"), QStringLiteral(":AUT")},
                                {QStringLiteral("LOGIN_ALT_IHA"), QStringLiteral(":LOGIN")},
                                {QStringLiteral("DTA_ALT_IHA"), QStringLiteral(":DTA")},
                                {QStringLiteral("OBS_IHA"), noteValue}}));
  return part;
}

void Grava_IPHisAlteracao(db::Connection& db, const QString& empresa, const QString& usuario, const QString& codiptu,
                          const QString& datahora, const QString& campo, const HistoryValue& novo,
                          const HistoryValue& velho) {
  db::execute(db, historyBlockPart(db, empresa, usuario, codiptu, datahora, campo, novo, velho));
}

QString dataHoraAtual() {
  const QDate date = QDate::currentDate();
  const QTime time = QTime::currentTime();
  return date.toString(u"dd.MM.yyyy") + u' ' + time.toString(u"hh:mm:ss");
}

}  // namespace conversor
