// SPDX-License-Identifier: GPL-3.0-or-later
// What the mirror does with one UID, from what the book, the folder and the
// last sync say of it: one row a case, no book and no folder.
#include "synchro/carnetmiroir.h"
#include "synchro/decisionmiroir.h"

#include <QTest>

using namespace DecisionMiroir;

Q_DECLARE_METATYPE(DecisionMiroir::Cotes)

namespace {

// Fingerprints of two versions of one appointment, and of the bytes of two
// versions of its file.
const QByteArray A = "rendez-vous A";
const QByteArray B = "rendez-vous B";
const QByteArray FA = "fichier A";
const QByteArray FB = "fichier B";
const QByteArray Supprime("", 0);  // what the state notes of a deletion by the book
const QString Ici;                 // the file name noted for an appointment kept in this book alone

// The folder's file; a version only when it was read.
Fichier fichier(const QString &nom, const QByteArray &octets, std::optional<QByteArray> version = std::nullopt)
{
    return {nom, octets, std::move(version)};
}

Note note(const QByteArray &rendezVous, const QString &nom = QStringLiteral("a.ics"), const QByteArray &octets = FA)
{
    return {rendezVous, nom, octets};
}

Cotes cotes(std::optional<QByteArray> carnet, std::optional<Fichier> dossier, std::optional<Note> derniere,
            bool lectureSeule = false)
{
    return {std::move(carnet), std::move(dossier), std::move(derniere), lectureSeule};
}

// A weekly series, its exclusions and its occurrences changed alone as given:
// its fingerprint as both sides compute it.
QByteArray serie(const QList<QByteArray> &exclusions, const QList<QDate> &deplacees = {})
{
    EvenementMiroir e;
    e.rendezVous.jour = QDate(2027, 1, 5);
    e.rendezVous.heure = QTime(9, 30);
    Serie serie;
    serie.uid = QStringLiteral("serie@xol");
    serie.textes.libelle = QStringLiteral("Kiné");
    Repetition::Regle &regle = serie.regle;
    regle.rrule = "FREQ=WEEKLY;BYDAY=TU";
    regle.jour = e.rendezVous.jour;
    regle.heure = e.rendezVous.heure;
    regle.exdates = exclusions;
    e.serie = serie;
    for (const QDate &jour : deplacees) {
        RendezVousIcal changee = e.premier();
        changee.uidSerie = serie.uid;
        changee.jour = jour;
        changee.occurrence = Repetition::original(jour, regle.heure);
        changee.heure = QTime(11, 0);
        e.changees << changee;
    }
    return CarnetMiroir::empreinte(e);
}

} // namespace

class TestDecisionMiroir : public QObject
{
    Q_OBJECT

private slots:
    void decider_data();
    void decider();
};

void TestDecisionMiroir::decider_data()
{
    QTest::addColumn<Cotes>("cotes");
    QTest::addColumn<Geste>("attendu");
    const QString a = QStringLiteral("a.ics");

    // In the book only.
    QTest::newRow("nouveau dans le carnet") << cotes(A, {}, {}) << Geste::AjouterAuDossier;
    QTest::newRow("supprimé du dossier depuis") << cotes(A, {}, note(A)) << Geste::SupprimerDuCarnet;
    QTest::newRow("supprimé du dossier, changé dans le carnet") << cotes(B, {}, note(A)) << Geste::RemettreDansDossier;
    // In the folder only.
    QTest::newRow("nouveau dans le dossier") << cotes({}, fichier(a, FA, A), {}) << Geste::AjouterAuCarnet;
    QTest::newRow("supprimé du carnet depuis") << cotes({}, fichier(a, FA), note(A)) << Geste::SupprimerDuDossier;
    QTest::newRow("supprimé du carnet, changé dans le dossier")
        << cotes({}, fichier(a, FB, B), note(A)) << Geste::RevenirDuDossier;
    QTest::newRow("parti des deux côtés") << cotes({}, {}, note(A)) << Geste::Oublier;
    // On both sides.
    QTest::newRow("inchangé") << cotes(A, fichier(a, FA), note(A)) << Geste::Rien;
    QTest::newRow("renommé par un autre outil")
        << cotes(A, fichier(QStringLiteral("b.ics"), FA, A), note(A)) << Geste::NoterNom;
    QTest::newRow("changé dans le carnet") << cotes(B, fichier(a, FA), note(A)) << Geste::ModifierDansDossier;
    QTest::newRow("changé dans le dossier") << cotes(A, fichier(a, FB, B), note(A)) << Geste::ModifierDansCarnet;
    QTest::newRow("changé des deux côtés")
        << cotes(B, fichier(a, FB, "rendez-vous C"), note(A)) << Geste::Conflit;
    QTest::newRow("changé de même des deux côtés") << cotes(B, fichier(a, FB, B), note(A)) << Geste::NoterAccord;
    QTest::newRow("les deux sans dernière synchronisation, pareils")
        << cotes(A, fichier(a, FA, A), {}) << Geste::NoterAccord;
    QTest::newRow("les deux sans dernière synchronisation, différents")
        << cotes(A, fichier(a, FB, B), {}) << Geste::Conflit;

    // Deleted by the book at the last sync, its file removed.
    QTest::newRow("suppression faite") << cotes({}, {}, note(Supprime)) << Geste::Oublier;
    QTest::newRow("suppression, la même version revenue")
        << cotes({}, fichier(a, FA), note(Supprime)) << Geste::SupprimerRevenu;
    QTest::newRow("suppression, changé sur le serveur")
        << cotes({}, fichier(a, FB, B), note(Supprime)) << Geste::RevenirDuServeur;
    QTest::newRow("suppression, de nouveau dans le carnet") << cotes(A, {}, note(Supprime)) << Geste::AjouterAuDossier;
    // The file is the one the book deleted, never read again: it cannot be
    // told the same as the book's new one.
    QTest::newRow("suppression, de nouveau des deux côtés")
        << cotes(A, fichier(a, FA), note(Supprime)) << Geste::Conflit;

    // The server takes no writes from the book.
    QTest::newRow("lecture seule, nouveau dans le carnet") << cotes(A, {}, {}, true) << Geste::GarderIci;
    QTest::newRow("lecture seule, parti du serveur") << cotes(A, {}, note(A), true) << Geste::SupprimerDuCarnet;
    QTest::newRow("lecture seule, parti du serveur et changé dans le carnet")
        << cotes(B, {}, note(A), true) << Geste::GarderIci;
    QTest::newRow("lecture seule, changé dans le carnet")
        << cotes(B, fichier(a, FA), note(A), true) << Geste::RendreEtGarderIci;
    QTest::newRow("lecture seule, changé des deux côtés")
        << cotes(B, fichier(a, FB, "rendez-vous C"), note(A), true) << Geste::RendreEtGarderIci;
    QTest::newRow("lecture seule, supprimé du carnet")
        << cotes({}, fichier(a, FA), note(A), true) << Geste::RendreServeur;
    QTest::newRow("lecture seule, supprimé des deux côtés") << cotes({}, {}, note(A), true) << Geste::Oublier;
    QTest::newRow("lecture seule, changé sur le serveur")
        << cotes(A, fichier(a, FB, B), note(A), true) << Geste::ModifierDansCarnet;
    QTest::newRow("lecture seule, inchangé") << cotes(A, fichier(a, FA), note(A), true) << Geste::Rien;
    // Kept in this book alone while the server took no writes.
    QTest::newRow("gardé ici, inchangé") << cotes(A, {}, note(A, Ici, {}), true) << Geste::Rien;
    QTest::newRow("gardé ici, changé") << cotes(B, {}, note(A, Ici, {}), true) << Geste::NoterIciSeulement;
    QTest::newRow("gardé ici, supprimé") << cotes({}, {}, note(A, Ici, {}), true) << Geste::Oublier;
    QTest::newRow("gardé ici, le serveur reprend les écritures")
        << cotes(A, {}, note(A, Ici, {})) << Geste::AjouterAuDossier;

    // A series is one whole: its rule, its exclusions, its occurrences changed alone.
    const QByteArray x = "20270112T093000";
    const QByteArray y = "20270119T093000";
    QTest::newRow("série, une occurrence changée seule dans le dossier")
        << cotes(serie({}), fichier(a, FB, serie({}, {QDate(2027, 1, 12)})), note(serie({})))
        << Geste::ModifierDansCarnet;
    QTest::newRow("série, une exclusion de plus dans le carnet")
        << cotes(serie({x}), fichier(a, FA), note(serie({}))) << Geste::ModifierDansDossier;
    QTest::newRow("série, les mêmes exclusions des deux côtés, écrites autrement")
        << cotes(serie({x, y}), fichier(a, FB, serie({y, x, y})), note(serie({}))) << Geste::NoterAccord;
    QTest::newRow("série, des exclusions différentes de chaque côté")
        << cotes(serie({x}), fichier(a, FB, serie({y})), note(serie({}))) << Geste::Conflit;
    QTest::newRow("série, exclue dans le carnet, déplacée dans le dossier")
        << cotes(serie({x}), fichier(a, FB, serie({}, {QDate(2027, 1, 12)})), note(serie({}))) << Geste::Conflit;
    QTest::newRow("série, lecture seule, exclusion dans le carnet")
        << cotes(serie({x}), fichier(a, FA), note(serie({})), true) << Geste::RendreEtGarderIci;
}

void TestDecisionMiroir::decider()
{
    QFETCH(Cotes, cotes);
    QFETCH(Geste, attendu);
    QCOMPARE(DecisionMiroir::decider(cotes), attendu);
}

QTEST_GUILESS_MAIN(TestDecisionMiroir)
#include "test_decision_miroir.moc"
