#pragma once

// The text and number helpers that routines apply to cell texts and database
// values. Positions in the comments count from 1.

#include <QString>

namespace conversor {

// Removes characters with a code of 32 or less at both ends only.
// (QString::trimmed() is not the same: it knows other blanks and keeps
// control characters that are not white space.)
QString Trim(const QString& text);

// Positions 4..6, then 1..3, then 7..10: dd/mm/yyyy becomes mm/dd/yyyy.
QString InverteDiaMes(const QString& text);
QString VirgulaParaPonto(const QString& text);
QString PontoParaVirgula(const QString& text);
// Trimmed, cut to `width` characters on the right, zeros put in front.
QString ZerosAEsquerda(int width, const QString& text);
// Every occurrence of the one character `character` becomes a blank; an
// empty or longer `character` matches nothing.
QString TrocaPorEspaco(const QString& text, const QString& character);
// Digits, the rightmost decimal separator and a sign in first position.
QString SomenteNumeros(const QString& text, QChar decimalSeparator = u',');
QString RemoveApostrofo(const QString& text);
// Modulus-11 check digits; a non-digit where a digit is read throws
// ConversionError.
bool ValidaCPF(const QString& text);
bool ValidaCNPJ(const QString& text);

}  // namespace conversor
