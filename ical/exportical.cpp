#include "ical/exportical.h"
#include "ical/instruction.h"

#include "store/erreur.h"

#include <QDateTime>
#include <QIODevice>
#include <cstring>
#include <libical/ical.h>
#include <sqlite3.h>

namespace {

const char *const SqlLire =
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid "
    "FROM RendezVous WHERE Date >= ?1 AND Date <= ?2 ORDER BY Date, Heure, Id";
const char *const SqlSansDate = "SELECT count(*) FROM RendezVous WHERE Date IS NULL";

const QByteArray Entete = QByteArrayLiteral("BEGIN:VCALENDAR\r\n"
                                            "VERSION:2.0\r\n"
                                            "PRODID:-//Xol//Carnet de rendez-vous//FR\r\n"
                                            "CALSCALE:GREGORIAN\r\n");
const QByteArray Pied = QByteArrayLiteral("END:VCALENDAR\r\n");

// Written in blocks, so that a million appointments are not a million writes.
constexpr qsizetype TailleBloc = 1 << 16;

int nombre(const char *texte, int chiffres)
{
    int n = 0;
    for (int i = 0; i < chiffres; ++i)
        n = n * 10 + (texte[i] - '0');
    return n;
}

// The stored day and time (checked by the table) as a floating time; a row
// without a time is a day-long event.
icaltimetype debutDe(const char *date, const char *heure)
{
    icaltimetype t = icaltime_null_time();
    t.year = nombre(date, 4);
    t.month = nombre(date + 5, 2);
    t.day = nombre(date + 8, 2);
    if (heure && std::strlen(heure) >= 8) {
        t.hour = nombre(heure, 2);
        t.minute = nombre(heure + 3, 2);
        t.second = nombre(heure + 6, 2);
    } else {
        t.is_date = 1;
    }
    return t;
}

// libical cannot write an empty text: the property is left out, and an empty
// (not missing) field is named in X-XOL-VIDES so that it comes back empty.
void ajouterTexte(icalcomponent *ev, icalproperty *(*nouvelle)(const char *), const char *texte,
                  const char *nom, QByteArray &vides)
{
    if (texte && *texte) {
        icalcomponent_add_property(ev, nouvelle(texte));
    } else if (texte) {
        if (!vides.isEmpty())
            vides += ',';
        vides += nom;
    }
}

icalproperty *nouveauTelephone(const char *texte)
{
    icalproperty *p = icalproperty_new_x(texte);
    icalproperty_set_x_name(p, "X-XOL-TELEPHONE");
    return p;
}

// One appointment's VEVENT, from the book's texts (a null text: none).
icalcomponent *evenement(const char *date, const char *heure, const char *libelle, const char *lieu,
                         const char *telephone, const char *remarque, const char *uid, const icaltimetype &estampille)
{
    icalcomponent *ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    if (uid)
        icalcomponent_add_property(ev, icalproperty_new_uid(uid));
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(estampille));
    icalcomponent_add_property(ev, icalproperty_new_dtstart(debutDe(date, heure)));
    icalcomponent_add_property(ev, icalproperty_new_duration(icaldurationtype_from_int(3600)));
    QByteArray vides;
    ajouterTexte(ev, icalproperty_new_summary, libelle, "SUMMARY", vides);
    ajouterTexte(ev, icalproperty_new_location, lieu, "LOCATION", vides);
    ajouterTexte(ev, icalproperty_new_description, remarque, "DESCRIPTION", vides);
    ajouterTexte(ev, nouveauTelephone, telephone, "X-XOL-TELEPHONE", vides);
    if (!vides.isEmpty()) {
        icalproperty *p = icalproperty_new_x(vides.constData());
        icalproperty_set_x_name(p, "X-XOL-VIDES");
        icalcomponent_add_property(ev, p);
    }
    return ev;
}

icaltimetype maintenant()
{
    return icaltime_from_timet_with_zone(QDateTime::currentSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

void ecrire(QIODevice &sortie, QByteArray &tampon, bool tout)
{
    if (tampon.size() < TailleBloc && !tout)
        return;
    if (sortie.write(tampon) != tampon.size())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Écriture impossible : %1").arg(sortie.errorString()));
    tampon.clear();
}

} // namespace

ExportIcal::ExportIcal(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

int ExportIcal::exporter(QIODevice &sortie, const QDate &du, const QDate &au)
{
    sqlite3 *base = m_connexion->brut();
    // The whole book is read by one statement: one consistent state of it.
    Instruction lire(base, SqlLire);
    const QByteArray premier = du.isValid() ? du.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("0000-00-00");
    const QByteArray dernier = au.isValid() ? au.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("9999-12-31");
    sqlite3_bind_text(lire.s, 1, premier.constData(), int(premier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(lire.s, 2, dernier.constData(), int(dernier.size()), SQLITE_TRANSIENT);

    const icaltimetype estampille = maintenant();
    QByteArray tampon = Entete;
    tampon.reserve(TailleBloc + 4096);
    int ecrits = 0;
    int etat = SQLITE_ROW;
    while ((etat = sqlite3_step(lire.s)) == SQLITE_ROW) {
        icalcomponent *ev = evenement(lire.texte(0), lire.texte(1), lire.texte(2), lire.texte(3), lire.texte(4),
                                      lire.texte(5), lire.texte(6), estampille);
        char *texte = icalcomponent_as_ical_string_r(ev);
        tampon.append(texte);
        icalmemory_free_buffer(texte);
        icalcomponent_free(ev);
        ++ecrits;
        ecrire(sortie, tampon, false);
    }
    if (etat != SQLITE_DONE)
        throw erreurSqlite(base);
    tampon.append(Pied);
    ecrire(sortie, tampon, true);

    m_sansDate = 0;
    if (!du.isValid() && !au.isValid()) {
        Instruction compter(base, SqlSansDate);
        if (sqlite3_step(compter.s) != SQLITE_ROW)
            throw erreurSqlite(base);
        m_sansDate = sqlite3_column_int(compter.s, 0);
    }
    return ecrits;
}

QByteArray ExportIcal::fichier(const RendezVousIcal &r)
{
    // QByteArray gives "" for a null text: the null is kept apart.
    const auto texte = [](const QString &t, QByteArray &octets) -> const char * {
        octets = t.toUtf8();
        return t.isNull() ? nullptr : octets.constData();
    };
    QByteArray date = r.date.toString(Qt::ISODate).toUtf8();
    QByteArray heure, libelle, lieu, telephone, remarque, uid;
    const char *h = r.heure.isValid() ? texte(r.heure.toString(QStringLiteral("HH:mm:ss")), heure) : nullptr;
    icalcomponent *ev = evenement(date.constData(), h, texte(r.libelle, libelle), texte(r.lieu, lieu),
                                  texte(r.telephone, telephone), texte(r.remarque, remarque),
                                  texte(r.uid, uid), maintenant());
    char *ecrit = icalcomponent_as_ical_string_r(ev);
    QByteArray resultat = Entete;
    resultat.append(ecrit);
    resultat.append(Pied);
    icalmemory_free_buffer(ecrit);
    icalcomponent_free(ev);
    return resultat;
}
