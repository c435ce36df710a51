// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rendezvous.h"

#include "store/instruction.h"

#include <sqlite3.h>

namespace {

// Reads exactly n characters as an unsigned decimal number: "2024" with n = 4 gives 2024. The
// first character that is no digit, a terminating zero included, gives -1, which no run of digits
// can give, so the callers test for >= 0. They ask for four digits at most, far from overflowing
// an int.
int chiffres(const char *t, int n)
{
    int valeur = 0;
    for (int i = 0; i < n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        valeur = valeur * 10 + (t[i] - '0');
    }
    return valeur;
}

// The day as stored (YYYY-MM-DD), read without Qt's parser: the week and the
// search read it for every row.
QDate jourStocke(const char *t, int n)
{
    if (!t)
        return {};
    // The length is tested first, so that the characters looked at by place lie within the text.
    if (n == 10 && t[4] == '-' && t[7] == '-') {
        const int a = chiffres(t, 4), m = chiffres(t + 5, 2), j = chiffres(t + 8, 2);
        // Digits that make no real day (2024-02-31) give an invalid QDate here, without a second
        // try by Qt's parser below.
        if (a >= 0 && m >= 0 && j >= 0)
            return QDate(a, m, j);
    }
    return QDate::fromString(QString::fromUtf8(t, n), Qt::ISODate);
}

// The time as stored (HH:MM:SS).
QTime heureStockee(const char *t, int n)
{
    if (!t)
        return {};
    if (n == 8 && t[2] == ':' && t[5] == ':') {
        const int h = chiffres(t, 2), m = chiffres(t + 3, 2), s = chiffres(t + 6, 2);
        if (h >= 0 && m >= 0 && s >= 0)
            return QTime(h, m, s);
    }
    return QTime::fromString(QString::fromUtf8(t, n), QStringLiteral("HH:mm:ss"));
}

// Keeps a stored NULL apart from a stored text: a null pointer becomes a null QString, which
// RendezVous reads as a field with no value.
QString texteStocke(const char *t, int n)
{
    return t ? QString::fromUtf8(t, n) : QString();
}

} // namespace

QString RendezVous::texte(Colonne colonne) const
{
    switch (colonne) {
    case ColDate:
        return jour.isValid() ? jour.toString(Qt::ISODate) : QString();
    case ColHeure:
        return heure.isValid() ? heure.toString(QStringLiteral("HH:mm:ss")) : QString();
    case ColLibelle:
        return libelle;
    case ColLieu:
        return lieu;
    case ColTelephone:
        return telephone;
    case ColRemarque:
        return remarque;
    // A count, not a field: it gets the null text below.
    case NbColonnes:
        break;
    }
    return {};
}

LectureRendezVous::LectureRendezVous(std::initializer_list<int> champs, const char *prefixe)
    : m_champs(champs), m_prefixe(prefixe)
{
}

QByteArray LectureRendezVous::liste() const
{
    QByteArray texte;
    for (const int champ : m_champs) {
        // The separator goes before each name but the first, so none trails at the end.
        if (!texte.isEmpty())
            texte += ", ";
        if (!m_prefixe.isEmpty())
            texte += m_prefixe + '.';
        texte += champSql(champ).toUtf8();
    }
    return texte;
}

// Source and suite enter the SQL as they stand; values are bound by the caller afterwards, as the
// week does for its ?1 and ?2.
QByteArray LectureRendezVous::selection(const QByteArray &source, const QByteArray &suite) const
{
    QByteArray texte = "SELECT " + liste() + " FROM " + source;
    if (!suite.isEmpty())
        texte += ' ' + suite;
    return texte;
}

// The place is within the list alone: a caller whose fields start at column premiere adds it. A
// field listed twice gives its first place.
int LectureRendezVous::place(int champ) const
{
    for (size_t i = 0; i < m_champs.size(); ++i)
        if (m_champs[i] == champ)
            return int(i);
    return -1;
}

// Walks the list in step with the columns, so the statement must select these fields in this
// order: with premiere = 2, the third field is read from column 4. Fields not in the list keep the
// value r already had.
void LectureRendezVous::lire(const Instruction &ligne, RendezVous &r, int premiere) const
{
    sqlite3_stmt *s = ligne.get();
    for (int i = 0; i < int(m_champs.size()); ++i) {
        const int colonne = premiere + i;
        const auto texte = [&](auto lire) {
            // The text is asked for before its length: this call may convert the value to UTF-8,
            // and the byte count is then that of the converted text.
            const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, colonne));
            return lire(t, t ? sqlite3_column_bytes(s, colonne) : 0);
        };
        switch (m_champs[i]) {
        case ColDate:
            r.jour = texte(jourStocke);
            break;
        case ColHeure:
            r.heure = texte(heureStockee);
            break;
        case ColLibelle:
            r.libelle = texte(texteStocke);
            break;
        case ColLieu:
            r.lieu = texte(texteStocke);
            break;
        case ColTelephone:
            r.telephone = texte(texteStocke);
            break;
        case ColRemarque:
            r.remarque = texte(texteStocke);
            break;
        case ChampCle:
            r.cle = sqlite3_column_int64(s, colonne);
            break;
        case ChampUid:
            r.uid = texte(texteStocke);
            break;
        case ChampSerie:
            // SQLite reads a NULL as 0 here, which is the mark of a plain appointment.
            r.serie = sqlite3_column_int64(s, colonne);
            break;
        case ChampOccurrence:
            // The bytes are copied, since SQLite's pointer does not outlive the row.
            r.occurrence = texte([](const char *t, int n) { return t ? QByteArray(t, n) : QByteArray(); });
            break;
        case ChampDuree:
            // NULL is tested apart, as it would otherwise read as a length of 0 minutes instead of
            // the default 60.
            r.duree = sqlite3_column_type(s, colonne) == SQLITE_NULL ? RendezVous::DureeDefaut
                                                                       : int(sqlite3_column_int64(s, colonne));
            break;
        case ChampAgenda:
            r.agenda = sqlite3_column_int64(s, colonne);
            break;
        case ChampFuseau:
            r.fuseau = texte(texteStocke);
            // A zone stored as text must not come out null, which would say that the appointment
            // was made in Xol.
            if (sqlite3_column_type(s, colonne) == SQLITE_TEXT && r.fuseau.isNull())
                r.fuseau = QLatin1String("");
            break;
        }
    }
}

namespace {

// The texts of a row in a field list's order, each handed by texte(i).
template<typename Texte>
TextesRendezVous textesDe(const std::vector<int> &champs, Texte texte)
{
    // Fields missing from the list stay null pointers, just like those stored as NULL.
    TextesRendezVous textes;
    for (int i = 0; i < int(champs.size()); ++i) {
        const char *t = texte(i);
        switch (champs[i]) {
        case ColDate:
            textes.date = t;
            break;
        case ColHeure:
            textes.heure = t;
            break;
        case ColLibelle:
            textes.libelle = t;
            break;
        case ColLieu:
            textes.lieu = t;
            break;
        case ColTelephone:
            textes.telephone = t;
            break;
        case ColRemarque:
            textes.remarque = t;
            break;
        case ChampUid:
            textes.uid = t;
            break;
        case ChampDuree:
            textes.duree = t;
            break;
        case ChampFuseau:
            textes.fuseau = t;
            break;
        default:
            break;  // the view holds only the stored texts
        }
    }
    return textes;
}

} // namespace

TextesRendezVous LectureRendezVous::textes(sqlite3_value **valeurs) const
{
    // Value i belongs to field i only if the SQL call passes its arguments as liste() writes them,
    // as the purge does. The pointers are SQLite's and hold only during the function's call, so a
    // receiver that keeps a text must copy it.
    return textesDe(m_champs,
                    [valeurs](int i) { return reinterpret_cast<const char *>(sqlite3_value_text(valeurs[i])); });
}

TextesRendezVous LectureRendezVous::textes(const Instruction &ligne, int premiere) const
{
    return textesDe(m_champs, [&ligne, premiere](int i) { return ligne.texte(premiere + i); });
}
