// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/datetexte.h"

#include <QRegularExpression>

// Turns typed or stored date texts into QDate values and formats dates and times back into text.
// LireJourCommande tries the ISO form first and hands anything else to LireDate, which
// FormatDateCourte also uses; two-digit years get their century from AnneeQuatreChiffres.
// Unreadable input gives no value from the readers, while the text-to-text formatters return it
// unchanged. The day numbers count from one fixed origin, so the two conversions undo each other.
QLocale francais()
{
    return QLocale(QLocale::French, QLocale::France);
}

int AnneeQuatreChiffres(int deuxChiffres)
{
    // Expects 0 to 99, unchecked: 99 gives 1999 when it is at or above the pivot, 2099 when below.
    return deuxChiffres < PivotDeuxChiffres ? 2000 + deuxChiffres : 1900 + deuxChiffres;
}

bool AnneeEnDeuxChiffres(int annee)
{
    return annee >= PremiereAnneeDeuxChiffres && annee <= DerniereAnneeDeuxChiffres;
}

std::optional<QDate> LireDate(const QString &texte)
{
    // The view's own form, "dd/mm/yy", read without the pattern: a purge reads
    // one a row.
    if (texte.size() == 8 && texte[2] == QLatin1Char('/') && texte[5] == QLatin1Char('/')) {
        int chiffres[6];
        int n = 0;
        for (int i : {0, 1, 3, 4, 6, 7}) {
            const char16_t c = texte[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            chiffres[n++] = c - u'0';
        }
        // A non-digit stops the loop early and leaves the text to the pattern: " 1/02/24" fits the
        // slash positions but starts with a space, which the pattern accepts.
        if (n == 6) {
            const QDate date(AnneeQuatreChiffres(chiffres[4] * 10 + chiffres[5]),
                             chiffres[2] * 10 + chiffres[3], chiffres[0] * 10 + chiffres[1]);
            if (!date.isValid())
                return std::nullopt;
            return date;
        }
    }
    static const QRegularExpression forme(
        QStringLiteral("^\\s*(\\d{1,2})[/,](\\d{1,2})[/,](\\d{2}|\\d{4})\\s*$"));
    const auto m = forme.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    const int jour = m.captured(1).toInt();
    const int mois = m.captured(2).toInt();
    int annee = m.captured(3).toInt();
    // The length of the text decides, not its value: "0024" stays year 24, while "24" gets a
    // century.
    if (m.capturedLength(3) == 2)
        annee = AnneeQuatreChiffres(annee);
    const QDate date(annee, mois, jour);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> LireJourCommande(const QString &texte)
{
    static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s*$"));
    const auto m = iso.match(texte);
    if (!m.hasMatch())
        return LireDate(texte);
    // A well-formed but impossible day such as 2023-02-30 gives no value; it is not rolled into
    // March.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString DateLongue(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QStringLiteral("dddd d MMMM yyyy"));
}

QString TitreSemaine(const QDate &premierJour, const QLocale &locale)
{
    // Both ends are included, hence 6: a week starting on the 1st ends on the 7th.
    return QStringLiteral("Semaine du :    ") + DateLongue(premierJour, locale) + QStringLiteral(" au ")
           + DateLongue(premierJour.addDays(6), locale);
}

QString TitreJour(const QDate &date, const QLocale &locale)
{
    QString titre = DateLongue(date, locale);
    // An invalid date formats as an empty text, which has no first character to change.
    if (!titre.isEmpty())
        titre[0] = titre[0].toUpper();
    return titre;
}

namespace {
// The origin is free; this one makes 1 January 2000 day 36526.
const qint64 origine = QDate(1899, 12, 30).toJulianDay();
}

qint64 NumeroSerie(const QDate &date)
{
    return date.toJulianDay() - origine;
}

QDate DateDeNumero(qint64 numero)
{
    return QDate::fromJulianDay(numero + origine);
}

QString FormatJJMMAA(const QDate &date, QChar separateur)
{
    // The remainder only shortens the year (2005 gives "05"); the century is lost.
    const auto deux = [](int n) { return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0')); };
    return deux(date.day()) + separateur + deux(date.month()) + separateur + deux(date.year());
}

QString FormatDateCourte(const QString &texte)
{
    const auto date = LireDate(texte);
    return date ? FormatJJMMAA(*date) : texte;
}

QString FormatHeure(const QString &texte)
{
    static const QRegularExpression forme(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto m = forme.match(texte);
    if (!m.hasMatch())
        return texte;
    // Absent seconds capture as empty text and convert to 0, so "9:5" becomes "09:05:00"; "25:00"
    // is invalid and comes back as typed.
    const QTime heure(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return heure.isValid() ? heure.toString(QStringLiteral("hh:mm:ss")) : texte;
}
