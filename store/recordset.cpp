#include "store/recordset.h"

#include "store/horloge.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <bit>
#include <sqlite3.h>

namespace {

constexpr int TailleBloc = 128;
constexpr int CacheMaximum = 32 * TailleBloc;
// Past this many keys to look up one by one, reading the view's keys again is cheaper.
constexpr int VerificationsMaximum = 8 * TailleBloc;
// Past this many rows leaving at once, the grid is reset rather than told row by row.
constexpr int RetraitsUnParUn = 64;

// The list of bound markers of one block read.
const QString &marquesBloc()
{
    static const QString texte = [] {
        QString marques;
        for (int i = 0; i < TailleBloc; ++i)
            marques += i ? QStringLiteral(",?") : QStringLiteral("?");
        return marques;
    }();
    return texte;
}

const QString listeChamps = QStringLiteral(
    "Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque");

// Date texts packed as ddmmyy; what is no "dd/mm/yy" text is looked up in the row.
constexpr qint32 DateNulle = -1;
constexpr qint32 DateAutre = -2;
constexpr qint32 DateInconnue = -3;

qint32 compacter(const char *texte, int taille)
{
    if (taille != 8 || texte[2] != '/' || texte[5] != '/')
        return DateAutre;
    qint32 valeur = 0;
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (texte[i] < '0' || texte[i] > '9')
            return DateAutre;
        valeur = valeur * 10 + (texte[i] - '0');
    }
    return valeur;
}

// An ISO day (YYYY-MM-DD) packed as the views show it: day, month, the
// year's last two digits.
qint32 compacterIso(const char *texte, int taille)
{
    if (taille != 10 || texte[4] != '-' || texte[7] != '-')
        return DateAutre;
    const char vue[8] = {texte[8], texte[9], '/', texte[5], texte[6], '/', texte[2], texte[3]};
    return compacter(vue, 8);
}

Erreur erreurSqlite(sqlite3 *base)
{
    QSqlError erreur(QString(), QString::fromUtf8(sqlite3_errmsg(base)), QSqlError::StatementError,
                     QString::number(sqlite3_errcode(base)));
    return Connexion::erreurDe(erreur);
}

QString decompacter(qint32 valeur)
{
    QString texte(8, QLatin1Char('/'));
    const int chiffres[6] = {valeur / 100000, valeur / 10000 % 10, valeur / 1000 % 10,
                             valeur / 100 % 10, valeur / 10 % 10, valeur % 10};
    const int places[6] = {0, 1, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i)
        texte[places[i]] = QLatin1Char(char('0' + chiffres[i]));
    return texte;
}

QVariant valeurSql(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

Erreur aucunEnregistrement()
{
    return Erreur(Erreur::AucunEnregistrement, QStringLiteral("Aucun enregistrement en cours."));
}

} // namespace

Recordset::Recordset(std::shared_ptr<Connexion> connexion, QString vue, QObject *parent)
    : QObject(parent), m_connexion(std::move(connexion)), m_vue(std::move(vue))
{
    connect(m_connexion.get(), &Connexion::modifications, this, &Recordset::appliquer);
    connect(m_connexion.get(), &Connexion::changementExterne, this, &Recordset::resynchroniser);
}

Recordset::~Recordset()
{
    sqlite3_finalize(m_suppression);
}

std::vector<qint64> Recordset::lireCles()
{
    m_connexion->verifierPresence();
    // The keys of a million rows: read straight from SQLite, without a QVariant a value.
    sqlite3 *base = m_connexion->brut();
    const QByteArray sql = QStringLiteral("SELECT Id FROM \"%1\"").arg(m_vue).toUtf8();
    sqlite3_stmt *requete = nullptr;
    if (sqlite3_prepare_v2(base, sql.constData(), -1, &requete, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    std::vector<qint64> cles;
    int rc;
    while ((rc = sqlite3_step(requete)) == SQLITE_ROW)
        cles.push_back(sqlite3_column_int64(requete, 0));
    sqlite3_finalize(requete);
    if (rc != SQLITE_DONE)
        throw erreurSqlite(base);
    return cles;
}

void Recordset::lire()
{
    const QDate jour = Horloge::aujourdhui();
    std::vector<qint64> cles = lireCles();
    std::vector<qint32> jours(cles.size(), DateInconnue);

    if (!m_lot)
        emit avantRelecture();
    m_jourLu = jour;
    m_cleMax = cles.empty() ? 0 : *std::max_element(cles.begin(), cles.end());
    m_cles = std::move(cles);
    m_jours = std::move(jours);
    m_morts.assign((m_cles.size() + 63) / 64, 0);
    m_nbMorts = 0;
    m_rangsAJour = false;
    m_cache.clear();
    m_modifications.clear();
    m_ajout = false;
    m_pos = 0;
    if (!m_lot) {
        emit apresRelecture();
        emit ligneCouranteChangee();
    }
}

// --- tombstones -------------------------------------------------------------

bool Recordset::estMort(int index) const
{
    return (m_morts[index / 64] >> (index % 64)) & 1u;
}

void Recordset::marquerMort(int index)
{
    m_morts[index / 64] |= quint64(1) << (index % 64);
    ++m_nbMorts;
    m_rangsAJour = false;
}

int Recordset::rangDe(int index) const
{
    if (m_nbMorts == 0)
        return index;
    if (!m_rangsAJour) {
        m_mortsAvantMot.resize(m_morts.size() + 1);
        int total = 0;
        for (size_t m = 0; m < m_morts.size(); ++m) {
            m_mortsAvantMot[m] = total;
            total += std::popcount(m_morts[m]);
        }
        m_mortsAvantMot[m_morts.size()] = total;
        m_rangsAJour = true;
    }
    const int mot = index / 64;
    const quint64 masque = (quint64(1) << (index % 64)) - 1;
    const int morts = m_mortsAvantMot[mot]
                      + (mot < int(m_morts.size()) ? std::popcount(m_morts[mot] & masque) : 0);
    return index - morts;
}

int Recordset::indexDeLigne(int ligne) const
{
    if (ligne < 0 || ligne >= RecordCount())
        return -1;
    if (m_nbMorts == 0)
        return ligne;
    rangDe(0); // brings the counts up to date
    // The last word whose first index has a rank not above the row.
    int bas = 0, haut = int(m_morts.size()) - 1;
    while (bas < haut) {
        const int milieu = (bas + haut + 1) / 2;
        if (milieu * 64 - m_mortsAvantMot[milieu] <= ligne)
            bas = milieu;
        else
            haut = milieu - 1;
    }
    int rang = bas * 64 - m_mortsAvantMot[bas];
    for (int index = bas * 64; index < int(m_cles.size()); ++index) {
        if (estMort(index))
            continue;
        if (rang == ligne)
            return index;
        ++rang;
    }
    return -1;
}

int Recordset::prochainVivant(int index) const
{
    const int taille = int(m_cles.size());
    int i = index + 1;
    while (i < taille) {
        const quint64 mot = m_morts[i / 64] >> (i % 64);
        if (i % 64 == 0 && m_morts[i / 64] == ~quint64(0)) {
            i += 64;
            continue;
        }
        if (!(mot & 1u))
            return i;
        ++i;
    }
    return taille;
}

// --- position ---------------------------------------------------------------

int Recordset::AbsolutePosition() const
{
    if (m_ajout || Eof() || estMort(m_pos))
        return -1;
    return rangDe(m_pos);
}

int Recordset::ligneCourante() const
{
    return AbsolutePosition();
}

void Recordset::quitterLigne(Action action)
{
    emit Validate(action, !m_modifications.isEmpty());
    // The write's announcement may take the row out of the view: the move
    // that follows, not the removal, chooses the next current row.
    m_enDepart = true;
    try {
        ecrire();
    } catch (...) {
        m_enDepart = false;
        throw;
    }
    m_enDepart = false;
    m_ajout = false;
}

void Recordset::changerCourante(int index)
{
    m_pos = index;
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::MoveFirst()
{
    if (RecordCount() == 0)
        throw aucunEnregistrement();
    quitterLigne(Recordset::ActionMoveFirst);
    changerCourante(estMort(0) ? prochainVivant(0) : 0);
}

void Recordset::MoveNext()
{
    if (Eof())
        throw aucunEnregistrement();
    quitterLigne(Recordset::ActionMoveNext);
    changerCourante(prochainVivant(m_pos));
}

void Recordset::allerA(int ligne)
{
    const int index = indexDeLigne(ligne);
    if (index < 0)
        throw aucunEnregistrement();
    if (index == m_pos && !m_ajout)
        return;
    quitterLigne(Recordset::ActionBookmark);
    changerCourante(index);
}

// --- fields -----------------------------------------------------------------

void Recordset::chargerBloc(int index)
{
    const int debut = index - index % TailleBloc;
    const int fin = std::min<int>(debut + TailleBloc, int(m_cles.size()));
    if (m_cache.size() > CacheMaximum)
        m_cache.clear();

    // Rows are read through the sorted view, which holds every appointment:
    // a day view read again after the date moved back would no longer have them.
    if (!m_requeteBloc)
        m_requeteBloc = m_connexion->preparer(
            QStringLiteral("SELECT %1 FROM \"%2\" WHERE Id IN (%3)").arg(listeChamps, Vues::Tries, marquesBloc()));
    QSqlQuery &requete = *m_requeteBloc;
    int place = 0;
    for (int i = debut; i < fin; ++i)
        if (!estMort(i) && !m_cache.contains(m_cles[i]))
            requete.bindValue(place++, m_cles[i]);
    if (place == 0)
        return;
    for (int i = place; i < TailleBloc; ++i)
        requete.bindValue(i, -1);
    Connexion::executer(requete);
    QSet<qint64> lues;
    while (requete.next()) {
        Ligne ligne;
        for (int c = 0; c < NbColonnes; ++c) {
            const QVariant v = requete.value(c + 1);
            ligne[c] = v.isNull() ? QString() : v.toString();
        }
        const qint64 cle = requete.value(0).toLongLong();
        m_cache.insert(cle, ligne);
        lues.insert(cle);
    }
    requete.finish();
    // A row gone from the book (another program deleted it) shows empty.
    for (int i = debut; i < fin; ++i)
        if (!estMort(i) && !lues.contains(m_cles[i]) && !m_cache.contains(m_cles[i]))
            m_cache.insert(m_cles[i], Ligne{});
}

const Ligne &Recordset::ligneDeCle(qint64 cle, int index)
{
    auto it = m_cache.constFind(cle);
    if (it != m_cache.constEnd())
        return *it;
    chargerBloc(index);
    it = m_cache.constFind(cle);
    if (it == m_cache.constEnd())
        it = m_cache.insert(cle, Ligne{});
    return *it;
}

QString Recordset::valeur(int colonne)
{
    if (m_ajout)
        return m_nouvelle[colonne];
    if (Eof())
        return QString();
    const auto modifiee = m_modifications.constFind(colonne);
    if (modifiee != m_modifications.constEnd())
        return *modifiee;
    if (colonne == ColDate)
        return dateDe(m_pos);
    return ligneDeCle(m_cles[m_pos], m_pos)[colonne];
}

QString Recordset::dateDe(int index)
{
    const qint32 jour = m_jours[index];
    if (jour == DateNulle)
        return QString();
    if (jour < 0)
        return ligneDeCle(m_cles[index], index)[ColDate];
    return decompacter(jour);
}

QString Recordset::valeurLigne(int ligne, int colonne)
{
    const int index = indexDeLigne(ligne);
    if (index < 0)
        return QString();
    if (index == m_pos && !m_ajout) {
        const auto modifiee = m_modifications.constFind(colonne);
        if (modifiee != m_modifications.constEnd())
            return *modifiee;
    }
    if (colonne == ColDate)
        return dateDe(index);
    return ligneDeCle(m_cles[index], index)[colonne];
}

Ligne Recordset::ligneCompleteCourante()
{
    Ligne ligne = ligneDeCle(m_cles[m_pos], m_pos);
    ligne[ColDate] = dateDe(m_pos);
    return ligne;
}

void Recordset::modifier(int colonne, const QString &texte)
{
    if (m_ajout) {
        m_nouvelle[colonne] = texte;
        return;
    }
    if (Eof() || estMort(m_pos))
        return;
    if (valeur(colonne) == texte && valeur(colonne).isNull() == texte.isNull())
        return;
    if (m_modifications.isEmpty())
        m_origine = ligneCompleteCourante();
    m_modifications.insert(colonne, texte);
    if (!m_lot)
        emit valeurChangee(rangDe(m_pos), colonne);
}

void Recordset::ecrire()
{
    if (m_modifications.isEmpty() || Eof() || estMort(m_pos))
        return;
    // Written only where the row still holds what the edit was made on: a newer
    // value, written meanwhile by another window or program, is never overwritten.
    QString affectations;
    for (auto it = m_modifications.cbegin(); it != m_modifications.cend(); ++it) {
        if (!affectations.isEmpty())
            affectations += QStringLiteral(", ");
        affectations += champSql(it.key()) + QStringLiteral(" = ?");
    }
    QString inchangee;
    for (int c = 0; c < NbColonnes; ++c)
        inchangee += QStringLiteral(" AND %1 IS ?").arg(champSql(c));
    const qint64 cle = m_cles[m_pos];
    QSqlQuery requete = m_connexion->preparer(QStringLiteral("UPDATE \"%1\" SET %2 WHERE Id = ?%3")
                                                  .arg(Vues::Tries, affectations, inchangee));
    int place = 0;
    for (const QString &texte : std::as_const(m_modifications))
        requete.bindValue(place++, valeurSql(texte));
    requete.bindValue(place++, cle);
    for (const QString &texte : m_origine)
        requete.bindValue(place++, valeurSql(texte));

    const QMap<int, QString> modifications = m_modifications;
    bool ecrite = false;
    m_connexion->commencer();
    try {
        const qint64 avant = m_connexion->changementsTotaux();
        Connexion::executer(requete);
        ecrite = m_connexion->changementsTotaux() != avant;
        // Once written, the row holds no edit: the commit's announcement may
        // take it out of a day view it no longer belongs to.
        m_modifications.clear();
        m_cache.remove(cle);
        m_jours[m_pos] = DateInconnue;  // read back as the view shows it
        if (ecrite)
            m_connexion->valider();
        else
            m_connexion->annuler();
    } catch (...) {
        m_modifications = modifications;
        m_connexion->annuler();
        throw;
    }
    if (!ecrite)
        signalerConflit(cle, m_origine);
}

bool Recordset::existe(qint64 cle)
{
    QSqlQuery requete = m_connexion->preparer(QStringLiteral("SELECT count(*) FROM RendezVous WHERE Id = ?"));
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    return requete.next() && requete.value(0).toInt() > 0;
}

void Recordset::signalerConflit(qint64 cle, const Ligne &origine)
{
    // One line a sentence, as every message of the program breaks its own lines.
    const QString rendezVous = QStringLiteral("Le rendez-vous « %1 » du %2 à %3\r\n")
                                   .arg(origine[ColLibelle], origine[ColDate], origine[ColHeure]);
    const QString ce = existe(cle)
        ? QStringLiteral("a été modifié par une autre fenêtre ou un autre programme pendant que vous le changiez.\r\n"
                         "Votre modification n'a pas été enregistrée : le rendez-vous est affiché tel qu'il est maintenant.")
        : QStringLiteral("a été supprimé par une autre fenêtre ou un autre programme pendant que vous le changiez.\r\n"
                         "Votre modification n'a pas été enregistrée.");
    if (!m_lot) {
        const int ligne = rangDe(m_pos);
        emit lignesModifiees(ligne, ligne);
    }
    emit conflit(rendezVous + ce);
    // The row is shown as the file has it, or leaves the view, once the step
    // that wrote (a move, a grid's click) is over.
    QMetaObject::invokeMethod(
        this, [this, cle] { appliquer(Changements{{}, {cle}, {}}); }, Qt::QueuedConnection);
}

// --- what others wrote --------------------------------------------------------

std::vector<int> Recordset::indexDes(const QSet<qint64> &cles) const
{
    std::vector<int> index;
    if (cles.size() <= 8) {
        for (qint64 cle : cles) {
            const auto it = std::find(m_cles.cbegin(), m_cles.cend(), cle);
            if (it != m_cles.cend() && !estMort(int(it - m_cles.cbegin())))
                index.push_back(int(it - m_cles.cbegin()));
        }
        std::sort(index.begin(), index.end());
        return index;
    }
    for (int i = 0; i < int(m_cles.size()); ++i)
        if (!estMort(i) && cles.contains(m_cles[i]))
            index.push_back(i);
    return index;
}

QSet<qint64> Recordset::membresDeLaVue(const QList<qint64> &cles)
{
    // The view as it was read: a day view at the day it showed, not today.
    Horloge::Decalage jour(m_jourLu);
    if (!m_requeteMembres)
        m_requeteMembres = m_connexion->preparer(
            QStringLiteral("SELECT Id FROM \"%1\" WHERE Id IN (%2)").arg(m_vue, marquesBloc()));
    QSqlQuery &requete = *m_requeteMembres;
    QSet<qint64> membres;
    for (qsizetype debut = 0; debut < cles.size(); debut += TailleBloc) {
        for (int i = 0; i < TailleBloc; ++i)
            requete.bindValue(i, debut + i < cles.size() ? cles[debut + i] : qint64(-1));
        Connexion::executer(requete);
        while (requete.next())
            membres.insert(requete.value(0).toLongLong());
        requete.finish();
    }
    return membres;
}

void Recordset::retirer(const std::vector<int> &index, Bilan &bilan)
{
    std::vector<int> partants;
    for (int i : index)
        if (!estMort(i) && !(i == m_pos && !m_ajout && !m_modifications.isEmpty()))
            partants.push_back(i);
    if (partants.empty())
        return;
    const bool unParUn = !m_lot && partants.size() <= size_t(RetraitsUnParUn);
    if (!m_lot && !unParUn)
        emit avantRelecture();
    bool courantePartie = false;
    for (int i : partants) {
        if (unParUn)
            emit avantSuppression(rangDe(i));
        marquerMort(i);
        m_cache.remove(m_cles[i]);
        if (unParUn)
            emit apresSuppression();
        courantePartie = courantePartie || i == m_pos;
    }
    if (!m_lot && !unParUn)
        emit apresRelecture();
    if (courantePartie && !m_enDepart) {
        // The row that followed becomes current, else the one before, as a
        // user who sees the row vanish expects.
        int suivante = prochainVivant(m_pos);
        if (suivante >= int(m_cles.size()))
            for (int i = m_pos - 1; i >= 0; --i)
                if (!estMort(i)) {
                    suivante = i;
                    break;
                }
        m_pos = suivante;
        bilan.courante = bilan.courante || !m_ajout;
    }
    bilan.contenu = true;
}

void Recordset::ajouterALaFin(const QList<qint64> &cles, Bilan &bilan)
{
    if (cles.isEmpty())
        return;
    const bool surFin = Eof();
    const int premiere = RecordCount();
    if (!m_lot)
        emit avantAjout(premiere, premiere + int(cles.size()) - 1);
    for (qint64 cle : cles) {
        m_cles.push_back(cle);
        m_jours.push_back(DateInconnue);
        if (m_morts.size() * 64 < m_cles.size())
            m_morts.push_back(0);
        m_cleMax = std::max(m_cleMax, cle);
    }
    m_rangsAJour = false;
    if (surFin)
        m_pos = int(m_cles.size());  // rows coming at the end make none current
    if (!m_lot)
        emit apresAjout();
    bilan.contenu = true;
}

void Recordset::annoncerBilan(const Bilan &bilan)
{
    if (m_lot)
        return;
    if (bilan.contenu)
        emit contenuChange();
    if (bilan.courante)
        emit ligneCouranteChangee();
}

void Recordset::appliquer(const Changements &changements)
{
    // A slot: what cannot be read now is read again when shown.
    try {
        QSet<qint64> touchees = changements.toutes();
        touchees.remove(m_suppressionEnCours);
        const std::vector<int> tenus = indexDes(touchees);
        QSet<qint64> clesTenues;
        QList<qint64> aVerifier;
        for (int i : tenus) {
            clesTenues.insert(m_cles[i]);
            aVerifier.push_back(m_cles[i]);
        }
        QList<qint64> venues;
        for (const QSet<qint64> *ensemble : {&changements.ajoutes, &changements.modifies})
            for (qint64 cle : *ensemble)
                if (!clesTenues.contains(cle) && cle != m_suppressionEnCours)
                    venues.push_back(cle);
        aVerifier += venues;
        if (aVerifier.size() > VerificationsMaximum) {
            Horloge::Decalage jour(m_jourLu);
            integrerCles(lireCles());
            return;
        }
        const QSet<qint64> membres = membresDeLaVue(aVerifier);

        Bilan bilan;
        std::vector<int> partis;
        for (int i : tenus) {
            m_cache.remove(m_cles[i]);
            m_jours[i] = DateInconnue;
            if (!membres.contains(m_cles[i]))
                partis.push_back(i);
        }
        if (!m_lot)
            for (int i : tenus)
                if (membres.contains(m_cles[i])) {
                    const int ligne = rangDe(i);
                    emit lignesModifiees(ligne, ligne);
                    bilan.contenu = true;
                    bilan.courante = bilan.courante || (i == m_pos && !m_ajout);
                }
        retirer(partis, bilan);
        QList<qint64> nouvelles;
        for (qint64 cle : std::as_const(venues))
            if (membres.contains(cle))
                nouvelles.push_back(cle);
        std::sort(nouvelles.begin(), nouvelles.end());
        ajouterALaFin(nouvelles, bilan);
        annoncerBilan(bilan);
    } catch (const Erreur &) {
        m_cache.clear();
        if (!m_lot && RecordCount() > 0)
            emit lignesModifiees(0, RecordCount() - 1);
    }
}

void Recordset::resynchroniser()
{
    if (m_lot)
        return;
    try {
        Horloge::Decalage jour(m_jourLu);
        integrerCles(lireCles());
    } catch (const Erreur &) {
        // The file cannot be read now: what is held is read again when shown.
        m_cache.clear();
        if (RecordCount() > 0)
            emit lignesModifiees(0, RecordCount() - 1);
    }
}

void Recordset::integrerCles(const std::vector<qint64> &cles)
{
    // The keys held and those the view gives now, compared in key order.
    std::vector<std::pair<qint64, int>> tenues;
    tenues.reserve(m_cles.size());
    for (int i = 0; i < int(m_cles.size()); ++i)
        tenues.emplace_back(m_cles[i], i);
    std::sort(tenues.begin(), tenues.end());
    std::vector<qint64> lues = cles;
    std::sort(lues.begin(), lues.end());

    std::vector<int> parties;
    QSet<qint64> venues;
    size_t a = 0, b = 0;
    while (a < tenues.size() || b < lues.size()) {
        if (b == lues.size() || (a < tenues.size() && tenues[a].first < lues[b])) {
            if (!estMort(tenues[a].second))
                parties.push_back(tenues[a].second);
            ++a;
        } else if (a == tenues.size() || lues[b] < tenues[a].first) {
            venues.insert(lues[b++]);
        } else {
            ++a;
            ++b;
        }
    }
    std::sort(parties.begin(), parties.end());

    Bilan bilan;
    m_cache.clear();
    std::fill(m_jours.begin(), m_jours.end(), DateInconnue);
    retirer(parties, bilan);
    // New rows come in the view's order.
    QList<qint64> nouvelles;
    for (qint64 cle : cles)
        if (venues.contains(cle))
            nouvelles.push_back(cle);
    ajouterALaFin(nouvelles, bilan);
    if (!m_lot && RecordCount() > 0) {
        emit lignesModifiees(0, RecordCount() - 1);
        bilan.contenu = true;
        bilan.courante = bilan.courante || !m_ajout;
    }
    annoncerBilan(bilan);
}

// --- new, update, delete ----------------------------------------------------

void Recordset::AddNew()
{
    quitterLigne(Recordset::ActionAddNew);
    m_ajout = true;
    m_nouvelle = Ligne{};
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::annulerAjout()
{
    if (!m_ajout)
        return;
    m_ajout = false;
    m_nouvelle = Ligne{};
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::Update()
{
    if (!m_ajout) {
        emit Validate(Recordset::ActionUpdate, !m_modifications.isEmpty());
        ecrire();
        return;
    }
    emit Validate(Recordset::ActionUpdate, true);
    QString champs = QStringLiteral("Id"), marques = QStringLiteral("?");
    for (int c = 0; c < NbColonnes; ++c) {
        champs += QStringLiteral(", ") + champSql(c);
        marques += QStringLiteral(", ?");
    }
    QSqlQuery ajout = m_connexion->preparer(
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(Vues::Tries, champs, marques));
    // The view's trigger hides the new key from last_insert_rowid, so the key is
    // chosen here: the first free one above every key known, looked up by key
    // inside the write transaction, where no other program can take it.
    QSqlQuery prise = m_connexion->preparer(
        QStringLiteral("SELECT count(*) FROM \"%1\" WHERE Id = ?").arg(Vues::Tries));
    qint64 nouvelleCle = m_cleMax + 1;
    const bool surFin = Eof();
    m_connexion->commencer();
    try {
        for (;; ++nouvelleCle) {
            prise.bindValue(0, nouvelleCle);
            Connexion::executer(prise);
            const bool libre = prise.next() && prise.value(0).toInt() == 0;
            prise.finish();
            if (libre)
                break;
        }
        ajout.bindValue(0, nouvelleCle);
        for (int c = 0; c < NbColonnes; ++c)
            ajout.bindValue(c + 1, valeurSql(m_nouvelle[c]));
        Connexion::executer(ajout);
        m_ajout = false;
        // The commit's announcement brings the new row to the end of every
        // record set whose view holds it, this one included.
        m_connexion->valider();
    } catch (...) {
        m_ajout = true;
        m_connexion->annuler();
        throw;
    }
    m_cleMax = std::max(m_cleMax, nouvelleCle);
    auto index = std::find(m_cles.cbegin(), m_cles.cend(), nouvelleCle);
    if (index == m_cles.cend()) {
        Bilan bilan;
        ajouterALaFin({nouvelleCle}, bilan);
        index = m_cles.cend() - 1;
    }
    // The row current before AddNew is current again, or the new row when
    // there was none.
    if (surFin)
        m_pos = int(index - m_cles.cbegin());
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::Delete()
{
    if (m_ajout || Eof() || estMort(m_pos))
        throw aucunEnregistrement();
    emit Validate(Recordset::ActionDelete, false);
    m_modifications.clear();
    const qint64 cle = m_cles[m_pos];
    sqlite3 *base = m_connexion->brut();
    // Straight from the table, as the sorted view's trigger does, and without
    // Qt's layer: a purge runs this statement half a million times, and a
    // DELETE through a view builds a temporary table for each row.
    if (!m_suppression
        && sqlite3_prepare_v3(base, "DELETE FROM RendezVous WHERE Id = ?", -1, SQLITE_PREPARE_PERSISTENT,
                              &m_suppression, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    const bool seule = !m_connexion->enTransaction();
    if (seule)
        m_connexion->commencer();
    // Its own deletion is taken below, where the position stays on the row.
    m_suppressionEnCours = cle;
    try {
        sqlite3_bind_int64(m_suppression, 1, cle);
        const int rc = sqlite3_step(m_suppression);
        sqlite3_reset(m_suppression);
        if (rc != SQLITE_DONE)
            throw erreurSqlite(base);
        if (seule)
            m_connexion->valider();
    } catch (...) {
        m_suppressionEnCours = -1;
        if (seule)
            m_connexion->annuler();
        throw;
    }
    m_suppressionEnCours = -1;
    // The grid's row number costs a count over the tombstones: a walk (lot)
    // resets the grid once at its end instead.
    if (!m_lot)
        emit avantSuppression(rangDe(m_pos));
    marquerMort(m_pos);
    if (!m_lot)
        emit apresSuppression();
}

void Recordset::lireDates()
{
    // One pass over the view in its order, beside the keys: rows deleted since
    // the read are skipped; at the first row out of step (one added since) the
    // pass stops and the rest are read with their rows. The sorted view's
    // order is its table's index: read there, the ISO day is packed as the
    // view would show it, without building half a million texts.
    const bool tries = m_vue == Vues::Tries;
    sqlite3 *base = m_connexion->brut();
    const QByteArray sql = tries
        ? QByteArrayLiteral("SELECT Id, Date FROM RendezVous ORDER BY Date, Heure, Id")
        : QStringLiteral("SELECT Id, Date FROM \"%1\"").arg(m_vue).toUtf8();
    sqlite3_stmt *requete = nullptr;
    if (sqlite3_prepare_v2(base, sql.constData(), -1, &requete, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    size_t index = 0;
    int rc;
    while ((rc = sqlite3_step(requete)) == SQLITE_ROW) {
        while (index < m_cles.size() && estMort(int(index)))
            ++index;
        if (index >= m_cles.size() || m_cles[index] != sqlite3_column_int64(requete, 0))
            break;
        const auto *texte = reinterpret_cast<const char *>(sqlite3_column_text(requete, 1));
        const int taille = sqlite3_column_bytes(requete, 1);
        if (m_jours[index] == DateInconnue)
            m_jours[index] = !texte ? DateNulle
                             : tries ? compacterIso(texte, taille)
                                     : compacter(texte, taille);
        ++index;
    }
    sqlite3_finalize(requete);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw erreurSqlite(base);
}

void Recordset::commencerLot()
{
    m_lot = true;
}

void Recordset::finirLot()
{
    if (!m_lot)
        return;
    m_lot = false;
    emit avantRelecture();
    emit apresRelecture();
    emit ligneCouranteChangee();
}
