#include "ical/importical.h"

#include "ical/ajoutsgroupes.h"
#include "store/datetexte.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

namespace {

const QString SqlChercher = QStringLiteral("SELECT Id FROM RendezVous WHERE Uid = ?");
const QString SqlModifier = QStringLiteral(
    "UPDATE RendezVous SET Date = ?, Heure = ?, \"Libellé\" = ?, \"Lieu du rendez-vous\" = ?, "
    "Telephone = ?, Remarque = ? WHERE Id = ?");
const QString SqlAjouter = QStringLiteral(
    "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid) "
    "VALUES ");

// The longest start of the text within the limit, never half a character.
QString couperSaisie(const QString &texte, int limite)
{
    int longueur = 0;
    qsizetype i = 0;
    while (i < texte.size()) {
        const qsizetype pas = texte[i].isHighSurrogate() && i + 1 < texte.size() ? 2 : 1;
        const int taille = texte[i] == QLatin1Char('\n') ? 2 : int(pas);
        if (longueur + taille > limite)
            break;
        longueur += taille;
        i += pas;
    }
    return texte.left(i);
}

QString apercu(const QString &texte)
{
    QString ligne = texte;
    ligne.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return ligne.size() > 40 ? couperSaisie(ligne, 40) + QStringLiteral("…") : ligne;
}

bool avant(const RendezVousIcal &a, const RendezVousIcal &b)
{
    return !b.date.isValid() || a.date < b.date || (a.date == b.date && a.heure < b.heure);
}

QVariant texteOuNul(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

} // namespace

ImportIcal::ImportIcal(std::shared_ptr<Connexion> connexion, const QDate &aujourdhui)
    : m_connexion(std::move(connexion)), m_aujourdhui(aujourdhui)
{
}

int ImportIcal::longueurSaisie(const QString &texte)
{
    return int(texte.size() + texte.count(QLatin1Char('\n')));
}

QString ImportIcal::ajuster(RendezVousIcal &r, int longueurLibelle)
{
    struct Coupure {
        QString nom;
        QString entier;
        QString reste;
    };
    QList<Coupure> coupures;
    auto couper = [&coupures](QString &texte, int limite, const QString &nom) {
        if (longueurSaisie(texte) <= limite)
            return;
        const QString garde = couperSaisie(texte, limite);
        coupures.append({nom, texte, texte.mid(garde.size())});
        texte = garde;
    };
    QStringList dit;
    if (longueurSaisie(r.remarque) > LongueurRemarque) {
        const QString garde = couperSaisie(r.remarque, LongueurRemarque);
        dit << QStringLiteral("remarque coupée après %1 caractères (perdu : « %2 »)")
                   .arg(LongueurRemarque)
                   .arg(apercu(r.remarque.mid(garde.size())));
        r.remarque = garde;
    }
    couper(r.libelle, longueurLibelle, QStringLiteral("Libellé"));
    couper(r.lieu, LongueurLieu, QStringLiteral("Lieu"));
    couper(r.telephone, LongueurTelephone, QStringLiteral("Téléphone"));
    for (const Coupure &c : coupures) {
        QString avecEntier = r.remarque;
        if (!avecEntier.isEmpty())
            avecEntier += QLatin1Char('\n');
        avecEntier += c.nom + QStringLiteral(" : ") + c.entier;
        const bool place = longueurSaisie(avecEntier) <= LongueurRemarque;
        if (place)
            r.remarque = avecEntier;
        dit << QStringLiteral("%1 coupé (coupé : « %2 »), %3")
                   .arg(c.nom.toLower(), apercu(c.reste),
                        place ? QStringLiteral("texte entier mis dans la remarque")
                              : QStringLiteral("la remarque n'a pas la place du texte entier"));
    }
    if (dit.isEmpty())
        return {};
    return QStringLiteral("%1 %2 « %3 » : %4")
        .arg(r.date.toString(QStringLiteral("dd/MM/yyyy")), r.heure.toString(QStringLiteral("HH:mm:ss")),
             apercu(r.libelle), dit.join(QStringLiteral(" ; ")));
}

BilanImport ImportIcal::importer(const QString &chemin)
{
    BilanImport bilan;
    bilan.finRepetitions = m_aujourdhui.addYears(AnneesRepetees);
    LectureIcal lecture(bilan.finRepetitions);
    {
        Connexion::Transaction transaction(*m_connexion);
        QSqlQuery chercher = m_connexion->preparer(SqlChercher);
        QSqlQuery modifier = m_connexion->preparer(SqlModifier);
        AjoutsGroupes ajouts(*m_connexion, SqlAjouter, 7);
        lecture.lire(chemin, [&](const RendezVousIcal &lu) {
            RendezVousIcal r = lu;
            const QString coupure = ajuster(r);
            if (!coupure.isEmpty())
                bilan.coupures << coupure;
            const QVariant valeurs[] = {r.date.toString(Qt::ISODate), r.heure.toString(QStringLiteral("HH:mm:ss")),
                                        texteOuNul(r.libelle), texteOuNul(r.lieu), texteOuNul(r.telephone),
                                        texteOuNul(r.remarque)};
            // A changed occurrence comes twice: its first row written before it is looked for.
            if (ajouts.attend(r.uid))
                ajouts.vider();
            chercher.bindValue(0, r.uid);
            Connexion::executer(chercher);
            const bool existe = chercher.next();
            const QVariant id = existe ? chercher.value(0) : QVariant();
            chercher.finish();
            if (existe) {
                for (int i = 0; i < 6; ++i)
                    modifier.bindValue(i, valeurs[i]);
                modifier.bindValue(6, id);
                Connexion::executer(modifier);
            } else {
                QList<QVariant> ligne(std::begin(valeurs), std::end(valeurs));
                ligne << r.uid;
                ajouts.ajouter(ligne, r.uid);
            }
            ++(existe ? bilan.misAJour : bilan.ajoutes);
            ++bilan.rendezVous;
            if (!AnneeEnDeuxChiffres(r.date.year()))
                ++bilan.horsSiecle;
            if (avant(r, bilan.premier))
                bilan.premier = r;
        });
        ajouts.vider();
        transaction.valider();
    }
    bilan.evenements = lecture.evenements();
    bilan.occurrences = lecture.occurrences();
    bilan.remarques = lecture.remarques();
    return bilan;
}

BilanImport ImportIcal::examiner(const QString &chemin, const QDate &aujourdhui)
{
    BilanImport bilan;
    bilan.finRepetitions = aujourdhui.addYears(AnneesRepetees);
    LectureIcal lecture(bilan.finRepetitions);
    // A changed occurrence comes twice (in its series and on its own): counted once.
    QSet<QString> uids;
    lecture.lire(chemin, [&bilan, &uids](const RendezVousIcal &r) {
        uids.insert(r.uid);
        if (avant(r, bilan.premier))
            bilan.premier = r;
    });
    bilan.rendezVous = int(uids.size());
    bilan.evenements = lecture.evenements();
    bilan.occurrences = lecture.occurrences();
    bilan.remarques = lecture.remarques();
    return bilan;
}

QString ImportIcal::rapport(const BilanImport &bilan)
{
    QStringList lignes;
    lignes << QStringLiteral("%1 événement(s) lu(s) : %2 rendez-vous ajouté(s), %3 mis à jour.")
                  .arg(bilan.evenements)
                  .arg(bilan.ajoutes)
                  .arg(bilan.misAJour);
    if (bilan.occurrences > 0)
        lignes << QStringLiteral("%1 rendez-vous viennent d'événements répétés, jusqu'au %2.")
                      .arg(bilan.occurrences)
                      .arg(bilan.finRepetitions.toString(QStringLiteral("dd/MM/yyyy")));
    if (bilan.horsSiecle > 0)
        lignes << QStringLiteral("%1 rendez-vous hors des années %2 à %3 : le carnet garde leur année, "
                                 "les listes ne l'écrivent que sur deux chiffres.")
                      .arg(bilan.horsSiecle)
                      .arg(PremiereAnneeDeuxChiffres)
                      .arg(DerniereAnneeDeuxChiffres);
    if (!bilan.coupures.isEmpty()) {
        lignes << QStringLiteral("%1 rendez-vous ont un texte plus long que la fenêtre de saisie ne le permet :")
                      .arg(bilan.coupures.size());
        for (const QString &c : bilan.coupures)
            lignes << QStringLiteral("  ") + c;
    }
    lignes << bilan.remarques;
    return lignes.join(QLatin1Char('\n'));
}
