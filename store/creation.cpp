// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/creation.h"

#include "store/raisonsysteme.h"
#include "store/basebrute.h"
#include "store/datetexte.h"
#include "store/instruction.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const libelles[] = {
    "Réunion d'équipe", "Dentiste", "Rendez-vous banque", "Déjeuner avec Claire",
    "Garage : révision", "Cours de piano", "Médecin", "Anniversaire de Léa",
    "Entretien annuel", "Coiffeur", "Conseil municipal", "Vétérinaire",
    "Marché de Noël", "Notaire", "Kinésithérapeute", "Assemblée générale",
    "Dîner chez les Moreau", "Visite de l'appartement", "Match de hand", "Opticien",
};
const char *const lieux[] = {
    "Bureau, salle 3", "12 rue des Lilas, Lyon", "Agence du Centre", "Brasserie du Port",
    "Garage Dupré", "Conservatoire", "Cabinet médical", "Maison", "Siège, 4e étage",
    "Place de la Mairie", "Clinique Saint-Roch", "Étude Maître Girard", "Gymnase Jean-Moulin",
    "Avenue Foch, Paris", "Café de la Gare",
};
const char *const remarques[] = {
    "", "", "", "Apporter les documents", "Confirmer la veille",
    "Penser au cadeau\nbudget 30 €", "Code porte : 4512B\n2e étage gauche",
    "Reporté deux fois ; ne pas annuler", "Prendre le « dossier bleu »",
    "Parking payant\nprévoir de la monnaie",
};

QString telephone(std::mt19937 &alea)
{
    std::uniform_int_distribution<int> chiffre(0, 99);
    QString numero = QStringLiteral("0%1").arg(1 + alea() % 7);
    for (int i = 0; i < 4; ++i)
        numero += QStringLiteral(" %1").arg(chiffre(alea), 2, 10, QLatin1Char('0'));
    return numero;
}

bool echec(QString *message, const QString &texte)
{
    if (message)
        *message = texte;
    return false;
}

// The text between two markers, taken out of the schema with them; no value
// when a marker is missing.
std::optional<QString> sortirBloc(QString &texte, const QString &debut, const QString &fin)
{
    const qsizetype d = texte.indexOf(debut);
    const qsizetype f = texte.indexOf(fin, d);
    if (d < 0 || f < 0)
        return std::nullopt;
    QString bloc = texte.mid(d + debut.size(), f - d - debut.size());
    texte.remove(d, f + fin.size() - d);
    return bloc;
}

// schema.sql writes once what several statements share: the date expression
// of the sorted view's triggers and the block of the seven day views. Made
// whole here, before SQLite reads it; an empty text if a marker is missing.
QString deplierSchema(QString texte)
{
    // The digits of a telephone, written once, put where CHIFFRES(x) names them.
    const std::optional<QString> chiffres =
        sortirBloc(texte, QStringLiteral("-- chiffres :\n"), QStringLiteral("\n-- fin des chiffres\n"));
    if (!chiffres)
        return {};
    static const QRegularExpression marqueChiffres(QStringLiteral("@CHIFFRES\\(([^)@]*)\\)@"));
    for (auto m = marqueChiffres.match(texte); m.hasMatch(); m = marqueChiffres.match(texte, m.capturedStart()))
        texte.replace(m.capturedStart(), m.capturedLength(),
                      QString(*chiffres).replace(QStringLiteral("@TEL@"), m.captured(1)));

    // The date expression, written once, put where the triggers name it.
    std::optional<QString> dateLue =
        sortirBloc(texte, QStringLiteral("-- date lue :\n"), QStringLiteral("\n-- fin de la date lue\n"));
    if (!dateLue)
        return {};
    dateLue->replace(QStringLiteral("@PIVOT@"), QStringLiteral("%1").arg(PivotDeuxChiffres, 2, 10, QLatin1Char('0')));
    texte.replace(QStringLiteral("@DATE_LUE@"), *dateLue);

    // The day views' block, made once for each name of its list.
    const QString debutJours = QStringLiteral("-- jours : ");
    const QString finJours = QStringLiteral("-- fin des jours\n");
    const qsizetype j = texte.indexOf(debutJours);
    const qsizetype finListe = texte.indexOf(QLatin1Char('\n'), j);
    const qsizetype k = texte.indexOf(finJours, finListe);
    if (j < 0 || finListe < 0 || k < 0)
        return {};
    const QStringList vues = texte.mid(j + debutJours.size(), finListe - j - debutJours.size())
                                 .split(QLatin1Char('|'));
    const QString modele = texte.mid(finListe + 1, k - finListe - 1);
    QStringList jours;
    for (qsizetype n = 0; n < vues.size(); ++n)
        jours << QString(modele).replace(QStringLiteral("@VUE@"), vues[n])
                                .replace(QStringLiteral("@N@"), QString::number(n));
    texte.replace(j, k + finJours.size() - j, jours.join(QLatin1Char('\n')));
    return texte;
}

} // namespace

QString texteSchema()
{
    QFile fichier(QStringLiteral(":/store/schema.sql"));
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return deplierSchema(QString::fromUtf8(fichier.readAll()));
}

QStringList declencheursDateLue()
{
    // The triggers are those of the unfolded schema that read a "dd/mm/yy"
    // text: found by the pivot's test, which only the date expression holds.
    const QString schema = texteSchema();
    const QString debut = QStringLiteral("CREATE TRIGGER \"");
    const QString fin = QStringLiteral("\nEND;");
    const QString marque = QStringLiteral("substr(NEW.Date, 7, 2) < '");
    QStringList instructions;
    for (qsizetype d = schema.indexOf(debut); d >= 0; d = schema.indexOf(debut, d + 1)) {
        const qsizetype f = schema.indexOf(fin, d);
        if (f < 0)
            return {};
        const QString creation = schema.mid(d, f + fin.size() - 1 - d);
        if (!creation.contains(marque))
            continue;
        const qsizetype n = debut.size() + d;
        const QString nom = schema.mid(n, schema.indexOf(QLatin1Char('"'), n) - n);
        instructions << QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(nom) << creation;
    }
    return instructions;
}

namespace {

// One marked block of the unfolded schema; empty when a marker is missing.
QString blocSchema(const QString &nom)
{
    const QString schema = texteSchema();
    const QString debut = QStringLiteral("-- début %1\n").arg(nom);
    const QString fin = QStringLiteral("-- fin %1\n").arg(nom);
    const qsizetype d = schema.indexOf(debut);
    const qsizetype f = schema.indexOf(fin, d);
    if (d < 0 || f < 0)
        return {};
    return schema.mid(d + debut.size(), f - d - debut.size());
}

} // namespace

QString schemaRecherche()
{
    return blocSchema(QStringLiteral("de la recherche"));
}

QString schemaRepetitions()
{
    return blocSchema(QStringLiteral("des répétitions"));
}

QString schemaEvenementEntier()
{
    return blocSchema(QStringLiteral("de l'événement entier"));
}

QString schemaAgendas()
{
    return blocSchema(QStringLiteral("des agendas"));
}

namespace {

// Puts the finished file at its path unless something is already there:
// a hard link cannot replace, nor can a rename told not to. A file system
// with neither (a FAT stick) gets a rename after a look, as close as it allows.
// 0 when done, else the error number.
int poserSansEcraser(const QByteArray &provisoire, const QByteArray &chemin)
{
    if (::link(provisoire.constData(), chemin.constData()) == 0) {
        ::unlink(provisoire.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    if (::renameat2(AT_FDCWD, provisoire.constData(), AT_FDCWD, chemin.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    struct stat etat;
    if (::lstat(chemin.constData(), &etat) == 0)
        return EEXIST;
    return ::rename(provisoire.constData(), chemin.constData()) == 0 ? 0 : errno;
}

// The failure of a step of the making, in the step's words and SQLite's own.
struct EchecCreation {
    QString texte;
};

EchecCreation echecDe(sqlite3 *base, const QString &etape)
{
    return {etape + QStringLiteral(" : ") + QString::fromUtf8(sqlite3_errmsg(base))};
}

// A few appointments a day over the weeks around the day; a large book
// covers more days, within the years a two-digit year can name. Throws Erreur.
void ecrireExemples(sqlite3 *base, int nombreExemples, const QDate &autour)
{
    Instruction instruction(base,
                            "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", "
                            "Telephone, Remarque) VALUES (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *ajout = instruction.get();
    std::mt19937 alea(20261213u + unsigned(nombreExemples));
    const QDate premierPossible(PremiereAnneeDeuxChiffres, 1, 1), dernierPossible(DerniereAnneeDeuxChiffres, 12, 31);
    qint64 etendue = std::max<qint64>(28, nombreExemples / 3);
    etendue = std::min<qint64>(etendue, premierPossible.daysTo(dernierPossible));
    QDate debut = autour.addDays(-etendue / 2);
    if (debut < premierPossible)
        debut = premierPossible;
    if (debut.addDays(etendue) > dernierPossible)
        debut = dernierPossible.addDays(-etendue);
    std::uniform_int_distribution<qint64> jour(0, etendue);
    std::uniform_int_distribution<int> quart(8 * 4, 19 * 4);
    for (int i = 0; i < nombreExemples; ++i) {
        // The day itself always gets the first appointments, so a sample
        // book shows something in today's pane.
        const QDate date = i < 3 ? autour : debut.addDays(jour(alea));
        const int q = quart(alea);
        const QByteArray d = date.toString(Qt::ISODate).toUtf8();
        const QByteArray h = QStringLiteral("%1:%2:00").arg(q / 4, 2, 10, QLatin1Char('0'))
                                 .arg((q % 4) * 15, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray tel = telephone(alea).toUtf8();
        sqlite3_bind_text(ajout, 1, d.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ajout, 2, h.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ajout, 3, libelles[alea() % std::size(libelles)], -1, SQLITE_STATIC);
        sqlite3_bind_text(ajout, 4, lieux[alea() % std::size(lieux)], -1, SQLITE_STATIC);
        sqlite3_bind_text(ajout, 5, tel.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ajout, 6, remarques[alea() % std::size(remarques)], -1, SQLITE_STATIC);
        instruction.etape();
    }
}

// The book made whole in the file at provisoire: the schema, then the sample
// appointments in one transaction (a new file, which a failure removes
// whole), then closed. Throws EchecCreation.
void remplirCarnet(const QByteArray &provisoire, int nombreExemples, const QDate &autour)
{
    BaseBrute base(provisoire.constData(), SQLITE_OPEN_READWRITE);
    if (!base.ouverte())
        throw echecDe(base.get(), QStringLiteral("Ouverture impossible"));
    const QByteArray schema = texteSchema().toUtf8();
    try {
        if (schema.isEmpty())
            throw echecDe(base.get(), QStringLiteral("Schéma refusé"));
        executerTexte(base.get(), schema);
    } catch (const Erreur &) {
        throw echecDe(base.get(), QStringLiteral("Schéma refusé"));
    }
    const QString ecriture = QStringLiteral("Écriture impossible");
    try {
        if (nombreExemples > 0) {
            TransactionBrute transaction(base.get());
            try {
                ecrireExemples(base.get(), nombreExemples, autour);
                transaction.valider();
            } catch (const Erreur &) {
                // Told before the rollback takes SQLite's words away.
                throw echecDe(base.get(), ecriture);
            }
        }
        base.fermer();
    } catch (const Erreur &) {
        throw echecDe(base.get(), ecriture);
    }
}

// A hidden file beside the path, made empty; its name, or the failure's words.
std::optional<QByteArray> fichierProvisoire(const QString &chemin, QString *message)
{
    const QFileInfo info(chemin);
    QByteArray provisoire = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                              + QStringLiteral(".XXXXXX"));
    const int descripteur = ::mkstemp(provisoire.data());
    if (descripteur < 0) {
        const int numero = errno;
        echec(message, QStringLiteral("Impossible de créer %1 : %2").arg(chemin, raisonFichier(chemin, numero)));
        return std::nullopt;
    }
    ::close(descripteur);
    return provisoire;
}

} // namespace

bool creerCarnet(const QString &chemin, int nombreExemples, const QDate &autour, QString *message)
{
    const auto existe = [&] {
        return echec(message, QStringLiteral("%1 existe déjà : rien n'est écrasé.").arg(chemin));
    };
    if (QFileInfo(chemin).exists() || QFileInfo(chemin).isSymLink())
        return existe();

    // Made whole under a hidden name beside it, then put at the path in one
    // step: a program that follows the path (a window, the reminders) never
    // opens a book half made, which it would take for an old one to upgrade.
    const std::optional<QByteArray> provisoire = fichierProvisoire(chemin, message);
    if (!provisoire)
        return false;
    try {
        remplirCarnet(*provisoire, nombreExemples, autour);
    } catch (const EchecCreation &e) {
        ::unlink(provisoire->constData());
        return echec(message, e.texte);
    }
    // The rows are on the disk before the name makes them a book.
    if (QFile fait(QString::fromLocal8Bit(*provisoire)); fait.open(QIODevice::ReadWrite))
        ::fsync(fait.handle());
    if (const int numero = poserSansEcraser(*provisoire, QFile::encodeName(chemin)); numero != 0) {
        ::unlink(provisoire->constData());
        if (numero == EEXIST)
            return existe();
        return echec(message, QStringLiteral("Impossible de créer %1 : %2").arg(chemin, raisonFichier(chemin, numero)));
    }
    return true;
}
