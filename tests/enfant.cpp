// SPDX-License-Identifier: GPL-3.0-or-later
// A second process on a book, for the robustness tests: it saves, edits and
// purges while the test kills it, runs beside another copy, or tries to write
// a book it may not. It prints what it has done, one line a step, flushed.
//   xol-enfant crash LIVRE GRAINE PREMIER SECOND   saves and edits, then purges (PREMIER, SECOND)
//   xol-enfant sauver LIVRE N PREFIXE               N saves, one Update each
//   xol-enfant ecrire LIVRE                         one save; "OK" or "ERREUR numéro"
//   xol-enfant miroir-tue LIVRE DOSSIER N           xol-ical miroir, dying after the N-th file
//                                                   written, before the book commits
//   xol-enfant purge-tuee LIVRE LIMITE ETAPE        purges before LIMITE with an archive and
//                                                   dies at ETAPE: the ETAPE-th row archived,
//                                                   -1 before the archive is closed, -2 after,
//                                                   -3 once every row is deleted, before the
//                                                   indexes are made again, -4 once the search
//                                                   index holds rows again, 0 never
#include "archives/archivepurge.h"
#include "synchro/miroirical.h"
#include "purge/purges.h"
#include "store/datetexte.h"
#include "store/sourcedonnees.h"

#include <QCoreApplication>
#include <QDate>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

void dire(const QString &ligne)
{
    std::printf("%s\n", qPrintable(ligne));
    std::fflush(stdout);
}

SourceDonnees *ouvrir(const QString &livre)
{
    auto *source = new SourceDonnees;
    source->setCarnet(Carnet(livre));
    source->setRecordSource(Vues::Tries);
    source->Refresh();
    return source;
}

void sauver(SourceDonnees &source, const QString &libelle, const QDate &jour)
{
    auto &rs = source.Recordset();
    rs.AddNew();
    rs.modifier(ColDate, FormatJJMMAA(jour));
    rs.modifier(ColHeure, QStringLiteral("12:00:00"));
    rs.modifier(ColLibelle, libelle);
    rs.modifier(ColTelephone, QStringLiteral(" "));
    rs.Update();
}

int crash(const QStringList &a)
{
    SourceDonnees *source = ouvrir(a[2]);
    std::mt19937 alea(a[3].toUInt());
    const QDate premier = QDate::fromString(a[4], Qt::ISODate);
    const QDate second = QDate::fromString(a[5], Qt::ISODate);
    // Saves dated outside every purge range the test uses (1970).
    const int nombre = 2 + int(alea() % 10);
    for (int i = 0; i < nombre; ++i) {
        const QString libelle = QStringLiteral("sauvé %1-%2").arg(a[3]).arg(i);
        sauver(*source, libelle, QDate(1970, 1, 1).addDays(alea() % 300));
        dire(QStringLiteral("SAUVE ") + libelle);
        // An edit of an existing appointment, written when the row is left.
        auto &rs = source->Recordset();
        rs.MoveFirst();
        rs.modifier(ColRemarque, QStringLiteral("modifié %1").arg(i));
        rs.MoveNext();
    }
    dire(QStringLiteral("PURGE"));
    source->Refresh();
    ArchivePurge archive(a[2], QStringLiteral("entre_%1").arg(a[3]), QStringLiteral("tuée au hasard"));
    const auto r = purgerEntre(source->Recordset(), NumeroSerie(premier), NumeroSerie(second), &archive);
    dire(QStringLiteral("PURGE FAITE %1").arg(r.supprimes));
    delete source;
    return 0;
}

// An archive that kills the process at one step of the purge.
class ArchiveTuee : public ArchivePurge
{
public:
    ArchiveTuee(const QString &livre, int etape)
        : ArchivePurge(livre, QStringLiteral("tuee"), QStringLiteral("tuée")), m_etape(etape)
    {
    }
    void recevoir(const TextesRendezVous &textes) override
    {
        if (++m_recus == m_etape)
            std::raise(SIGKILL);
        ArchivePurge::recevoir(textes);
    }
    void mettreSurDisque() override
    {
        if (m_etape == -1)
            std::raise(SIGKILL);
        ArchivePurge::mettreSurDisque();
        if (m_etape == -2)
            std::raise(SIGKILL);
    }

private:
    int m_etape;
    int m_recus = 0;
};

int purgeTuee(const QStringList &a)
{
    SourceDonnees *source = ouvrir(a[2]);
    const int etape = a[4].toInt();
    ArchiveTuee archive(a[2], etape);
    const auto suivi = [etape](const AvancementSuppressions &avancement) {
        const bool toutesSupprimees = avancement.supprimes == avancement.aSupprimer;
        if ((etape == -3 && toutesSupprimees && avancement.indexes == 0)
            || (etape == -4 && avancement.indexes > 0))
            std::raise(SIGKILL);
    };
    const auto r =
        purgerAvant(source->Recordset(), NumeroSerie(QDate::fromString(a[3], Qt::ISODate)), &archive, suivi);
    dire(QStringLiteral("PURGE FAITE %1 %2").arg(r.supprimes).arg(archive.chemin()));
    delete source;
    return 0;
}

int miroirTue(const QStringList &a)
{
    MiroirIcal synchro(Connexion::ouvrir(a[2]), a[3]);
    const int arret = a[4].toInt();
    int ecrits = 0;
    synchro.surFichier([&ecrits, arret] {
        if (++ecrits >= arret)
            std::raise(SIGKILL);
    });
    const BilanMiroir bilan = synchro.synchroniser();
    dire(MiroirIcal::rapport(bilan));
    return 0;
}

int sauverPlusieurs(const QStringList &a)
{
    SourceDonnees *source = ouvrir(a[2]);
    const int n = a[3].toInt();
    for (int i = 0; i < n; ++i) {
        const QString libelle = QStringLiteral("%1 %2").arg(a[4]).arg(i);
        sauver(*source, libelle, QDate(2000, 1, 1).addDays(i % 50));
        dire(QStringLiteral("SAUVE ") + libelle);
    }
    delete source;
    return 0;
}

int ecrire(const QStringList &a)
{
    try {
        SourceDonnees *source = ouvrir(a[2]);
        sauver(*source, QStringLiteral("essai"), QDate(2000, 1, 1));
        delete source;
        dire(QStringLiteral("OK"));
    } catch (const Erreur &e) {
        dire(QStringLiteral("ERREUR %1 %2").arg(e.numero()).arg(e.description()));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList a = application.arguments();
    try {
        if (a.value(1) == QLatin1String("crash") && a.size() == 6)
            return crash(a);
        if (a.value(1) == QLatin1String("sauver") && a.size() == 5)
            return sauverPlusieurs(a);
        if (a.value(1) == QLatin1String("ecrire") && a.size() == 3)
            return ecrire(a);
        if (a.value(1) == QLatin1String("purge-tuee") && a.size() == 5)
            return purgeTuee(a);
        if (a.value(1) == QLatin1String("miroir-tue") && a.size() == 5)
            return miroirTue(a);
    } catch (const Erreur &e) {
        dire(QStringLiteral("ERREUR %1 %2").arg(e.numero()).arg(e.description()));
        return 3;
    }
    std::fprintf(stderr, "usage : xol-enfant crash|sauver|ecrire ...\n");
    return 2;
}
