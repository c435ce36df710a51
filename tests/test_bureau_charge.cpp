// SPDX-License-Identifier: GPL-3.0-or-later
// An office under load: ten books on one shared calendar of a thousand
// appointments, each changing twenty of them (some the same ones as another
// book, some deleting what another changes) while every book syncs at the
// same time as the others, round after round. Every book must end the same,
// with no change lost and exactly one conflict kept for each conflict made.
// A real Radicale on 127.0.0.1 with an htpasswd account a person and a
// rights file sharing the calendar, GNOME Keyring on the test's own bus.
#include "synchro/vdirsyncer.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace ServeurTest;

namespace {

constexpr int NombreCarnets = 10;
constexpr int NombreRendezVous = 1000;
// Syncs running at once in a round: enough to meet on the same items.
constexpr int EnMemeTemps = 5;
// A phase that has not converged by then has lost its way.
constexpr int ToursMaximum = 8;
constexpr int DureeMaximumMs = 900000;

// Throw-away accounts of the test's own server: the owner of the calendar first.
QString utilisateur(int carnet)
{
    return carnet == 0 ? QStringLiteral("secretaire") : QStringLiteral("praticien%1").arg(carnet);
}
QByteArray motDePasse(int carnet)
{
    return utilisateur(carnet).toUtf8() + "-mdp-5521";
}

// The calendar's appointments as the server starts with them: ten a day from
// Monday 11 January 2027, one an hour from 8:00, titled "Rdv 0000"...
QString titreInitial(int n)
{
    return QStringLiteral("Rdv %1").arg(n, 4, 10, QLatin1Char('0'));
}
QDate jourInitial(int n)
{
    return QDate(2027, 1, 11).addDays(n / 10);
}
QString heureInitiale(int n)
{
    return QStringLiteral("%1:00:00").arg(8 + n % 10, 2, 10, QLatin1Char('0'));
}

// An appointment as the test expects it: its day and time.
struct Moment {
    QString date;
    QString heure;
    QString texte() const { return date + QLatin1Char('|') + heure; }
};

QString sansMarque(const QString &titre)
{
    return titre.endsWith(QStringLiteral(" (conflit)")) ? titre.chopped(10) : titre;
}

// What vdirsyncer says when the server refused a write whose ETag no longer
// matched: another book wrote the item first. The next round resolves it.
bool ecritureRefusee(const Sortie &s)
{
    return s.code == 1 && s.texte.contains(QStringLiteral("Precondition Failed"));
}

} // namespace

class TestBureauCharge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void echecLuDansLesSeulesErreurs();
    void ecritureDUnAutrePendantUnTour();
    void dixCarnetsConvergentSansRienPerdre();

private:
    QProcessEnvironment environnement() const;
    QString collection() const { return m_serveur.dossierAgenda(QStringLiteral("secretaire"), QStringLiteral("bureau")); }
    Sortie xolIcal(const CarnetTest &carnet, const QStringList &arguments, const QProcessEnvironment &env,
                   const QByteArray &entree = {}) const;
    // xol-ical compte for that person's account and that calendar (its password on standard input).
    QStringList argumentsCompte(int compte, const QString &collection) const;
    Sortie connecter(const CarnetTest &carnet, int compte, const QString &collection) const;
    QString droits() const;
    void remplirAgenda();

    // xol-ical on each of those books, at most EnMemeTemps at once; the
    // outputs in the books' order.
    QList<Sortie> lancerEnsemble(const QList<int> &carnets, const QList<QStringList> &arguments,
                                 const QList<QByteArray> &entrees = {});
    // Rounds of every given book syncing until they all hold the same
    // appointments; the number of rounds, or -1 (and why in m_echec).
    int converger(const QList<int> &carnets);

    // The changes a person makes in their book, kept in what the test expects.
    void ajouter(int carnet, const QString &titre, const Moment &m);
    void deplacer(int carnet, const QString &titre, const Moment &m, bool attendu = true);
    void supprimer(int carnet, const QString &titre, bool attendu = true);
    bool contient(int carnet, const QString &titre) const;

    // Day, time and title of each row of a book, sorted.
    QStringList contenu(int carnet) const;
    // What every book must hold: the expected rows, and for each pair of
    // conflicting changes, the two versions one of which is marked.
    QString ecartAvecAttendu(const QStringList &lignes) const;

    QString m_home;
    QTemporaryDir m_fichiers;
    QProcess m_trousseau;
    Radicale m_serveur;
    std::vector<std::unique_ptr<CarnetTest>> m_carnets;
    QDeadlineTimer m_fin;
    QString m_echec;
    int m_tours = 0;
    int m_refus = 0;

    QMap<QString, Moment> m_attendu;  // by title, marked or not
    struct Paire {
        QString titre;
        Moment une, autre;
    };
    QList<Paire> m_paires;
};

QProcessEnvironment TestBureauCharge::environnement() const
{
    QProcessEnvironment env = sansMandataire(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
}

QString TestBureauCharge::droits() const
{
    // As docs/bureau/radicale-droits, for this office's ten people.
    QStringList equipe;
    for (int c = 0; c < NombreCarnets; ++c)
        equipe << utilisateur(c);
    const QString chemin = m_fichiers.filePath(QStringLiteral("droits"));
    ecrire(chemin, QStringLiteral("[racine]\nuser: .+\ncollection:\npermissions: R\n\n"
                                  "[principal]\nuser: .+\ncollection: {user}\npermissions: RW\n\n"
                                  "[bureau-equipe]\nuser: %1\ncollection: secretaire/(bureau|salle)\npermissions: rw\n\n"
                                  "[personnel]\nuser: .+\ncollection: {user}/[^/]+\npermissions: rw\n")
                       .arg(equipe.join(QLatin1Char('|')))
                       .toUtf8());
    return chemin;
}

// The shared calendar's events written straight into the server's storage,
// one file an event as Radicale keeps them, as another device made them.
void TestBureauCharge::remplirAgenda()
{
    m_serveur.creerAgenda(QStringLiteral("secretaire"), QStringLiteral("bureau"), QStringLiteral("Bureau"));
    for (int n = 0; n < NombreRendezVous; ++n) {
        const QString uid = QStringLiteral("rdv-%1@bureau.example").arg(n);
        const QString debut = jourInitial(n).toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T')
                              + heureInitiale(n).remove(QLatin1Char(':'));
        ecrire(collection() + QStringLiteral("/%1.ics").arg(uid), evenement(uid, debut, titreInitial(n)));
        m_attendu.insert(titreInitial(n), {jourInitial(n).toString(Qt::ISODate), heureInitiale(n)});
    }
}

void TestBureauCharge::initTestCase()
{
    for (const char *outil : {"vdirsyncer", "secret-tool", "gnome-keyring-daemon", "radicale"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(outil)).isEmpty(),
                 qPrintable(QStringLiteral("%1 manque : scripts/dependances.sh l'installe").arg(outil)));
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "lancé sans son bus privé (dbus-run-session)");
    QVERIFY(m_fichiers.isValid());
    m_home = QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/..")).canonicalPath();
    QVERIFY(!m_home.isEmpty());
    qputenv("HOME", m_home.toUtf8());
    m_fin = QDeadlineTimer(DureeMaximumMs);

    QVERIFY2(demarrerTrousseau(m_trousseau, environnement()), "gnome-keyring-daemon ne répond pas");
    m_serveur.droits = droits();
    QString comptes;
    for (int c = 0; c < NombreCarnets; ++c)
        comptes += utilisateur(c) + QLatin1Char(':') + QString::fromLatin1(motDePasse(c)) + QLatin1Char('\n');
    remplirAgenda();
    m_serveur.creerAgenda(QStringLiteral("secretaire"), QStringLiteral("salle"), QStringLiteral("Salle"));
    QVERIFY2(m_serveur.demarrer(environnement(), comptes), qPrintable(m_serveur.erreur));

    // Each person connects their empty book: the owner by the calendar's name, the others by its path.
    QList<int> tous;
    QList<QStringList> arguments;
    QList<QByteArray> entrees;
    for (int c = 0; c < NombreCarnets; ++c) {
        m_carnets.push_back(std::make_unique<CarnetTest>());
        tous << c;
        arguments << argumentsCompte(c, c == 0 ? QStringLiteral("bureau") : QStringLiteral("/secretaire/bureau/"));
        entrees << motDePasse(c) + "\n";
    }
    const QList<Sortie> sorties = lancerEnsemble(tous, arguments, entrees);
    for (int c = 0; c < NombreCarnets; ++c) {
        QVERIFY2(sorties[c].code == 0, qPrintable(utilisateur(c) + QStringLiteral(" : ") + sorties[c].texte));
        QCOMPARE(m_carnets[c]->nombre(), NombreRendezVous);
    }
}

void TestBureauCharge::cleanupTestCase()
{
    QList<int> relies;
    QList<QStringList> arguments;
    for (int c = 0; c < int(m_carnets.size()); ++c) {
        relies << c;
        arguments << QStringList{QStringLiteral("compte"), QStringLiteral("--retirer")};
    }
    lancerEnsemble(relies, arguments);
    m_carnets.clear();
    m_serveur.arreter();
    m_trousseau.terminate();
    m_trousseau.waitForFinished(5000);
}

Sortie TestBureauCharge::xolIcal(const CarnetTest &carnet, const QStringList &arguments,
                                 const QProcessEnvironment &env, const QByteArray &entree) const
{
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), carnet.chemin()} + arguments, env,
                  entree);
}

QStringList TestBureauCharge::argumentsCompte(int compte, const QString &collection) const
{
    return {QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()), utilisateur(compte),
            QStringLiteral("--mot-de-passe-entree"), QStringLiteral("--collection"), collection};
}

Sortie TestBureauCharge::connecter(const CarnetTest &carnet, int compte, const QString &collection) const
{
    return xolIcal(carnet, argumentsCompte(compte, collection), environnement(), motDePasse(compte) + "\n");
}

QList<Sortie> TestBureauCharge::lancerEnsemble(const QList<int> &carnets, const QList<QStringList> &arguments,
                                               const QList<QByteArray> &entrees)
{
    struct EnCours {
        int rang;
        std::unique_ptr<QProcess> processus;
        QElapsedTimer depuis;
    };
    QList<Sortie> sorties(carnets.size());
    std::vector<EnCours> enCours;
    int suivant = 0;
    while (suivant < carnets.size() || !enCours.empty()) {
        while (suivant < carnets.size() && int(enCours.size()) < EnMemeTemps) {
            EnCours e{suivant, std::make_unique<QProcess>(), {}};
            lieAuTest(*e.processus);
            e.processus->setProcessEnvironment(environnement());
            e.processus->setProcessChannelMode(QProcess::MergedChannels);
            e.processus->start(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"),
                                                                     m_carnets[carnets[suivant]]->chemin()}
                                                             + arguments[suivant]);
            e.processus->write(suivant < entrees.size() ? entrees[suivant] : QByteArray());
            e.processus->closeWriteChannel();
            e.depuis.start();
            enCours.push_back(std::move(e));
            ++suivant;
        }
        QTest::qWait(20);
        for (auto e = enCours.begin(); e != enCours.end();) {
            QProcess &p = *e->processus;
            if (p.state() == QProcess::Running && e->depuis.elapsed() > 2 * AttenteMs) {
                p.kill();
                p.waitForFinished();
                sorties[e->rang] = {-1, QStringLiteral("xol-ical ne finit pas")};
            } else if (p.state() == QProcess::NotRunning) {
                sorties[e->rang] = {p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart
                                        ? p.exitCode()
                                        : -1,
                                    QString::fromUtf8(p.readAll())};
            } else {
                ++e;
                continue;
            }
            e = enCours.erase(e);
        }
    }
    return sorties;
}

int TestBureauCharge::converger(const QList<int> &carnets)
{
    for (int tour = 1; tour <= ToursMaximum; ++tour) {
        if (m_fin.hasExpired()) {
            m_echec = QStringLiteral("temps écoulé");
            return -1;
        }
        // A different book first at each round.
        QList<int> ordre;
        for (int i = 0; i < carnets.size(); ++i)
            ordre << carnets[(i + m_tours) % carnets.size()];
        ++m_tours;
        const QList<Sortie> sorties =
            lancerEnsemble(ordre, QList<QStringList>(ordre.size(), {QStringLiteral("synchroniser")}));
        bool tousFaits = true;
        for (int i = 0; i < ordre.size(); ++i) {
            if (sorties[i].code == 0)
                continue;
            tousFaits = false;
            if (!ecritureRefusee(sorties[i])) {
                m_echec = QStringLiteral("tour %1, %2 : sortie %3\n%4")
                              .arg(m_tours)
                              .arg(utilisateur(ordre[i]))
                              .arg(sorties[i].code)
                              .arg(sorties[i].texte);
                return -1;
            }
            ++m_refus;
        }
        if (!tousFaits)
            continue;
        const QStringList premier = m_carnets[carnets[0]]->lignes();
        QSet<QString> reference(premier.cbegin(), premier.cend());
        bool pareils = true;
        for (int c : carnets) {
            const QStringList lignes = m_carnets[c]->lignes();
            pareils = pareils && QSet<QString>(lignes.cbegin(), lignes.cend()) == reference
                      && lignes.size() == premier.size();
        }
        if (pareils)
            return tour;
    }
    // What still differs, book by book, from the first one.
    m_echec = QStringLiteral("pas de convergence en %1 tours").arg(ToursMaximum);
    const QStringList premier = m_carnets[carnets[0]]->lignes();
    const QSet<QString> reference(premier.cbegin(), premier.cend());
    for (int c : carnets) {
        const QStringList lignes = m_carnets[c]->lignes();
        const QSet<QString> celles(lignes.cbegin(), lignes.cend());
        QStringList seul = QSet<QString>(celles).subtract(reference).values(),
                    manque = QSet<QString>(reference).subtract(celles).values();
        if (!seul.isEmpty() || !manque.isEmpty())
            m_echec += QStringLiteral("\n%1 : en plus %2 ; en moins %3")
                           .arg(utilisateur(c), seul.mid(0, 5).join(QLatin1String(", ")),
                                manque.mid(0, 5).join(QLatin1String(", ")));
    }
    return -1;
}

bool TestBureauCharge::contient(int carnet, const QString &titre) const
{
    for (const QString &ligne : m_carnets[carnet]->lignes())
        if (ligne.section(QLatin1Char('|'), 2, 2) == titre)
            return true;
    return false;
}

void TestBureauCharge::ajouter(int carnet, const QString &titre, const Moment &m)
{
    m_carnets[carnet]->ajouter({m.date, m.heure, titre});
    m_attendu.insert(titre, m);
}

void TestBureauCharge::deplacer(int carnet, const QString &titre, const Moment &m, bool attendu)
{
    if (!contient(carnet, titre))
        qFatal("%s n'a pas « %s » à déplacer", qPrintable(utilisateur(carnet)), qPrintable(titre));
    m_carnets[carnet]->executer(QStringLiteral("UPDATE RendezVous SET Date = '%1', Heure = '%2' WHERE \"Libellé\" = '%3'")
                                    .arg(m.date, m.heure, titre));
    if (attendu)
        m_attendu.insert(titre, m);
}

void TestBureauCharge::supprimer(int carnet, const QString &titre, bool attendu)
{
    if (!contient(carnet, titre))
        qFatal("%s n'a pas « %s » à supprimer", qPrintable(utilisateur(carnet)), qPrintable(titre));
    m_carnets[carnet]->executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = '%1'").arg(titre));
    if (attendu)
        m_attendu.remove(titre);
}

QStringList TestBureauCharge::contenu(int carnet) const
{
    QStringList liste;
    for (const QString &ligne : m_carnets[carnet]->lignes())
        liste << ligne.section(QLatin1Char('|'), 0, 2);
    liste.sort();
    return liste;
}

QString TestBureauCharge::ecartAvecAttendu(const QStringList &lignes) const
{
    QMap<QString, QStringList> parTitre;  // by title without its mark: "day|time|title"
    for (const QString &ligne : lignes)
        parTitre[sansMarque(ligne.section(QLatin1Char('|'), 2, 2))] << ligne;
    QStringList ecarts;
    QSet<QString> vus;
    for (const Paire &p : m_paires) {
        // Both versions kept, one of them as the conflict's copy, whichever book synced first.
        const QString un = p.une.texte(), autre = p.autre.texte(), marque = p.titre + QStringLiteral(" (conflit)");
        QStringList trouve = parTitre.value(p.titre);
        trouve.sort();
        QStringList a{un + QLatin1Char('|') + p.titre, autre + QLatin1Char('|') + marque};
        QStringList b{autre + QLatin1Char('|') + p.titre, un + QLatin1Char('|') + marque};
        a.sort();
        b.sort();
        if (trouve != a && trouve != b)
            ecarts << QStringLiteral("%1 : attendu %2 ou %3, trouvé %4")
                          .arg(p.titre, a.join(QLatin1String(", ")), b.join(QLatin1String(", ")),
                               trouve.join(QLatin1String(", ")));
        vus.insert(p.titre);
    }
    for (auto a = m_attendu.cbegin(); a != m_attendu.cend(); ++a) {
        const QString titre = sansMarque(a.key());
        vus.insert(titre);
        const QStringList trouve = parTitre.value(titre);
        const QString voulu = a.value().texte() + QLatin1Char('|') + a.key();
        if (trouve != QStringList{voulu})
            ecarts << QStringLiteral("%1 : attendu %2, trouvé %3")
                          .arg(titre, voulu, trouve.isEmpty() ? QStringLiteral("rien") : trouve.join(QLatin1String(", ")));
    }
    for (auto t = parTitre.cbegin(); t != parTitre.cend(); ++t)
        if (!vus.contains(t.key()))
            ecarts << QStringLiteral("en trop : %1").arg(t.value().join(QLatin1String(", ")));
    return ecarts.join(QLatin1Char('\n'));
}

void TestBureauCharge::echecLuDansLesSeulesErreurs()
{
    // A write refused while items were carried, one of them named with a
    // number that is also an HTTP status: the refusal is what is told.
    const QString texte = QStringLiteral(
        "Syncing xol/bureau\n"
        "Copying (updating) item rdv-401@bureau.example to xol_carnet/bureau\n"
        "Copying (uploading) item rdv-403@bureau.example to xol_serveur/bureau\n"
        "Deleting item rdv-404@bureau.example from xol_carnet/bureau\n"
        "error: Unknown error occurred for xol/bureau: Precondition Failed\n"
        "error: Use `-vdebug` to see the full traceback.\n");
    QString raison;
    QCOMPARE(Vdirsyncer::lireEchec(texte, raison), Vdirsyncer::Sortie::Echec);
    QCOMPARE(raison, QStringLiteral("vdirsyncer a échoué : Unknown error occurred for xol/bureau: Precondition Failed"));
    // The same refusal of the password is still told as one.
    QCOMPARE(Vdirsyncer::lireEchec(QStringLiteral("Syncing xol/bureau\nerror: Unknown error occurred for xol/bureau: "
                                                  "401, message='Unauthorized'\n"),
                                   raison),
             Vdirsyncer::Sortie::Echec);
    QCOMPARE(raison, QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe."));
}

void TestBureauCharge::ecritureDUnAutrePendantUnTour()
{
    // Another book's round runs while this one's is under way, right after
    // this one's vdirsyncer has listed the server: what the other sent then
    // must reach this book at its next round, not be taken for known.
    CarnetTest ici, autre;
    QVERIFY(connecter(ici, 0, QStringLiteral("salle")).code == 0);
    QVERIFY(connecter(autre, 1, QStringLiteral("/secretaire/salle/")).code == 0);
    ici.ajouter({QStringLiteral("2027-01-12"), QStringLiteral("09:00:00"), QStringLiteral("Réunion")});
    autre.ajouter({QStringLiteral("2027-01-12"), QStringLiteral("10:00:00"), QStringLiteral("Patient Durand")});

    const QString enveloppe = m_fichiers.filePath(QStringLiteral("enveloppe"));
    QDir().mkpath(enveloppe);
    ecrire(enveloppe + QStringLiteral("/vdirsyncer"),
           "#!/bin/sh\n"
           "PATH=$XOL_PATH_REEL vdirsyncer \"$@\"\n"
           "code=$?\n"
           "if [ \"$1\" = sync ] && mkdir \"$XOL_AUTRE_FAIT\" 2>/dev/null; then\n"
           "    PATH=$XOL_PATH_REEL \"$XOL_ICAL\" --carnet \"$XOL_AUTRE\" synchroniser >\"$XOL_AUTRE_FAIT/sortie\" 2>&1\n"
           "fi\n"
           "exit $code\n");
    QFile(enveloppe + QStringLiteral("/vdirsyncer")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environnement();
    env.insert(QStringLiteral("XOL_PATH_REEL"), env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("PATH"), enveloppe + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XOL_ICAL"), QStringLiteral(XOL_ICAL));
    env.insert(QStringLiteral("XOL_AUTRE"), autre.chemin());
    env.insert(QStringLiteral("XOL_AUTRE_FAIT"), m_fichiers.filePath(QStringLiteral("autre-fait")));
    Sortie s = xolIcal(ici, {QStringLiteral("synchroniser")}, env);
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const QString sortieAutre = QString::fromUtf8(contenuFichier(m_fichiers.filePath(QStringLiteral("autre-fait/sortie"))));
    QVERIFY2(sortieAutre.contains(QStringLiteral("1 rendez-vous envoyé")), qPrintable(sortieAutre));

    s = xolIcal(ici, {QStringLiteral("synchroniser")}, environnement());
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QStringList titres;
    for (const QString &ligne : ici.lignes())
        titres << ligne.section(QLatin1Char('|'), 2, 2);
    titres.sort();
    QCOMPARE(titres, QStringList({"Patient Durand", "Réunion"}));
    for (const CarnetTest *carnet : {&ici, &autre})
        xolIcal(*carnet, {QStringLiteral("compte"), QStringLiteral("--retirer")}, environnement());
}

void TestBureauCharge::dixCarnetsConvergentSansRienPerdre()
{
    QList<int> tous, presents, absents;
    for (int c = 0; c < NombreCarnets; ++c)
        (c < NombreCarnets / 2 ? presents : absents) << c;
    tous = presents + absents;
    const auto plusTard = [](int n, int jours, const QString &heure) {
        return Moment{jourInitial(n).addDays(jours).toString(Qt::ISODate), heure};
    };
    int conflitsFaits = 0;
    QElapsedTimer duree;
    duree.start();

    // First, everyone at work: each adds five, moves five of their own, and
    // changes the appointment it shares with the book before it and the one
    // after it, in different ways (a pair of writers on each: one conflict).
    for (int c : tous) {
        for (int k = 0; k < 5; ++k) {
            ajouter(c, QStringLiteral("Nouveau %1-%2").arg(c).arg(k), {QStringLiteral("2027-03-%1").arg(c + 1, 2, 10, QLatin1Char('0')),
                                                                       QStringLiteral("0%1:15:00").arg(k + 1)});
            const int n = 100 * c + k;
            deplacer(c, titreInitial(n), plusTard(n, 7, QStringLiteral("18:30:00")));
        }
    }
    for (int c : tous) {
        const int n = 100 * c + 50, suivant = (c + 1) % NombreCarnets;
        const Moment heure = plusTard(n, 0, QStringLiteral("19:00:00")), jour = plusTard(n, 1, heureInitiale(n));
        deplacer(c, titreInitial(n), heure, false);
        deplacer(suivant, titreInitial(n), jour, false);
        m_attendu.remove(titreInitial(n));
        m_paires << Paire{titreInitial(n), heure, jour};
        ++conflitsFaits;
    }
    int tours = converger(tous);
    QVERIFY2(tours > 0, qPrintable(m_echec));
    qInfo("tous au travail : convergé en %d tour(s)", tours);
    QString ecart = ecartAvecAttendu(contenu(0));
    QVERIFY2(ecart.isEmpty(), qPrintable(ecart));

    // Then half the office away, working on their own books: each present
    // book deletes an appointment an absent one changes, and changes one an
    // absent one deletes; everyone deletes two of their own.
    for (int i = 0; i < presents.size(); ++i) {
        const int present = presents[i], absent = absents[i];
        const int supprimeParPresent = 100 * present + 60, supprimeParAbsent = 100 * present + 61;
        supprimer(present, titreInitial(supprimeParPresent), false);
        // A change beats a deletion: back as the absent book left it.
        deplacer(absent, titreInitial(supprimeParPresent), plusTard(supprimeParPresent, 0, QStringLiteral("20:00:00")));
        // The book that deleted it while away gets the change back, marked.
        const Moment change = plusTard(supprimeParAbsent, 0, QStringLiteral("21:00:00"));
        deplacer(present, titreInitial(supprimeParAbsent), change, false);
        supprimer(absent, titreInitial(supprimeParAbsent), false);
        m_attendu.remove(titreInitial(supprimeParAbsent));
        m_attendu.insert(titreInitial(supprimeParAbsent) + QStringLiteral(" (conflit)"), change);
        ++conflitsFaits;
    }
    for (int c : tous)
        for (int k : {70, 71})
            supprimer(c, titreInitial(100 * c + k));
    tours = converger(presents);
    QVERIFY2(tours > 0, qPrintable(m_echec));
    qInfo("la moitié absente : convergé en %d tour(s)", tours);

    // Everyone back, each adding two and moving two more.
    for (int c : tous)
        for (int k : {80, 81}) {
            ajouter(c, QStringLiteral("Nouveau %1-%2").arg(c).arg(k), {QStringLiteral("2027-04-%1").arg(c + 1, 2, 10, QLatin1Char('0')),
                                                                       QStringLiteral("07:%1:00").arg(k - 40)});
            deplacer(c, titreInitial(100 * c + k), plusTard(100 * c + k, 14, QStringLiteral("12:45:00")));
        }
    tours = converger(tous);
    QVERIFY2(tours > 0, qPrintable(m_echec));
    qInfo("tous de retour : convergé en %d tour(s)", tours);
    qInfo("%d tours en tout, %d synchronisation(s) refusée(s) par le serveur (ETag), %lld s", m_tours, m_refus,
          duree.elapsed() / 1000);

    // Every book the same, as expected: every addition, every move, the
    // deletions gone unless another book changed what they deleted.
    const QStringList lignes = contenu(0);
    ecart = ecartAvecAttendu(lignes);
    QVERIFY2(ecart.isEmpty(), qPrintable(ecart));
    for (int c : tous)
        QCOMPARE(contenu(c), lignes);
    QCOMPARE(lignes.size(), NombreRendezVous + NombreCarnets * 7 - NombreCarnets * 2 + NombreCarnets);
    // One conflict kept for each one made, and none doubled on the server.
    QCOMPARE(lignes.filter(QStringLiteral(" (conflit)")).size(), conflitsFaits);
    QCOMPARE(titres(collection()).size(), lignes.size());
}

QTEST_GUILESS_MAIN(TestBureauCharge)
#include "test_bureau_charge.moc"
