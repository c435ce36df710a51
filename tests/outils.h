// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Fenetres;
class QTableView;
class QWidget;

#include "widgets/messages.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QStringList>
#include <QTemporaryDir>

// Keeps every message box that the program asks for and answers it as Enter
// would (Yes, "Celui-ci seulement") unless the test queued other answers.
class Enregistreur
{
public:
    Enregistreur();
    ~Enregistreur();

    QList<Messages::Demande> demandes;
    QList<Messages::Reponse> reponses;  // answers to the next boxes that ask, in order

    QStringList textes() const;
    void vider() { demandes.clear(); }
};

// A row of a test book, with its ISO day (empty: no date).
struct RendezVousTest {
    QString date;  // YYYY-MM-DD or empty
    QString heure = QStringLiteral("10:00:00");
    QString libelle = QStringLiteral("rdv");
    QString lieu = QString();
    QString telephone = QStringLiteral(" ");
    QString remarque = QString();
};

// One appointment a day given (ISO, empty: no date), at 10:00, titled R1, R2...
QList<RendezVousTest> rendezVous(const QStringList &jours);

// A book in a temporary folder, made with the schema the program ships.
class CarnetTest
{
public:
    explicit CarnetTest(const QList<RendezVousTest> &rendezVous = {});
    QString chemin() const { return m_dossier.filePath(QStringLiteral("buro.mdb")); }
    QString dossier() const { return m_dossier.path(); }

    // Reads the table directly (not through the program): one line a row,
    // "Date|Heure|Libellé|Lieu|Telephone|Remarque", in Id order.
    QStringList lignes() const;
    int nombre() const;
    // Every row whole, its identity included, each field quoted as SQL
    // writes it (NULL, '' and ' ' apart), in the order of the identities.
    QStringList rangees() const;
    void ajouter(const RendezVousTest &rendezVous) const;
    // Runs one statement with the sqlite3 library directly.
    void executer(const QString &sql) const;
    // The same, answering whether the book took it.
    bool essayer(const QString &sql) const;

private:
    QTemporaryDir m_dossier;
};

QByteArray contenuFichier(const QString &chemin);

// A file of another kind made at a path, as a user or a script makes one:
// "tube" (a named pipe), "nul" and "plein" (character devices that behave as
// /dev/null and /dev/full, made with mknod: root only). False when it cannot
// be made.
bool creerFichierSpecial(const QString &chemin, const QString &genre);
// What is at a path, the path itself and not what a link names: its kind
// (S_IFMT bits) and its inode; {0, 0} when nothing is there.
struct NatureFichier {
    unsigned genre = 0;
    unsigned long long inode = 0;
    bool operator==(const NatureFichier &) const = default;
};
NatureFichier natureDe(const QString &chemin);
// A local socket listening at a path for as long as it lives.
class PriseLocale
{
public:
    PriseLocale() = default;
    ~PriseLocale();
    PriseLocale(const PriseLocale &) = delete;
    PriseLocale &operator=(const PriseLocale &) = delete;
    bool ecouter(const QString &chemin);

private:
    int m_fd = -1;
};

// The search index's own check against the rows it was made from.
bool indexRechercheIntegre(const CarnetTest &carnet);
// The book's tables, indexes, views and triggers, each with its text, by name.
QStringList schemaDuCarnet(const CarnetTest &carnet);
// Appointments made by the book itself in one statement, one a day from
// 01/01/1990 (Id 1 on that day, and so on): the first `anciens` titled
// "Ancien N", the others "Gardé N", each at the place "lieuN".
void remplirParJour(const CarnetTest &carnet, int nombre, int anciens);

// PRAGMA integrity_check of a book, read-write so that a hot journal left by
// a killed writer is rolled back first, as any program opening it would.
QString integrite(const QString &chemin);

// Deletes every window and what waits to be deleted.
// The window traffic of the test under way, made at its first use; as main's,
// but owned by the test: fermerFenetres() deletes it with every window.
Fenetres &fenetres();

// The window of that name shown as its user gets it: the planner, its zoom
// ("+" of the second day) or the entry window ("saisie"); null when it is
// not shown.
QWidget *montrerFenetre(const QString &fenetre);
void fermerFenetres();

// A cell of a grid typed into as a person does: the window made active, a
// click on the cell, F2, the text replacing the cell's, Enter; returns once
// the editor has committed and closed (a failed check returns at once).
void taperCellule(QWidget *fenetre, QTableView *grille, int ligne, int colonne, const QString &texte);

// A test book handed to the windows at a fixed real date; gone, it closes
// every window and gives the machine's date back.
class CarnetDesFenetres
{
public:
    CarnetDesFenetres(const QDate &dateReelle, const QList<RendezVousTest> &rendezVous);
    ~CarnetDesFenetres();
    CarnetDesFenetres(const CarnetDesFenetres &) = delete;
    CarnetDesFenetres &operator=(const CarnetDesFenetres &) = delete;

    CarnetTest carnet;
};

// What python3-dbusmock's mock at that service and path recorded of a
// method: each call's moment (its first value) followed by its arguments.
// Empty when the mock does not answer.
QList<QVariantList> appelsEnregistres(const QString &service, const QString &chemin, const QString &methode);
