#include "store/recordset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <bit>

namespace {

// What the data source is about to do when it leaves the current row.
enum Action : int {
    ActionMoveFirst = 1,
    ActionMoveNext = 3,
    ActionAddNew = 5,
    ActionUpdate = 6,
    ActionDelete = 7,
    ActionBookmark = 8,
    ActionRefresh = 9,
};

constexpr int TailleBloc = 128;
constexpr int CacheMaximum = 32 * TailleBloc;

const QString listeChamps = QStringLiteral(
    "Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque");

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
}

Recordset::~Recordset() = default;

void Recordset::lire()
{
    m_connexion->verifierPresence();
    QSqlQuery requete = m_connexion->preparer(
        QStringLiteral("SELECT Id FROM \"%1\"").arg(m_vue));
    Connexion::executer(requete);
    std::vector<qint64> cles;
    while (requete.next())
        cles.push_back(requete.value(0).toLongLong());
    if (requete.lastError().isValid())
        throw Connexion::erreurDe(requete.lastError());
    requete.finish();

    if (!m_lot)
        emit avantRelecture();
    m_cles = std::move(cles);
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

void Recordset::quitterLigne(int action)
{
    emit Validate(action, m_modifications.isEmpty() ? 0 : 1);
    ecrire();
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
    quitterLigne(ActionMoveFirst);
    changerCourante(estMort(0) ? prochainVivant(0) : 0);
}

void Recordset::MoveNext()
{
    if (Eof())
        throw aucunEnregistrement();
    quitterLigne(ActionMoveNext);
    changerCourante(prochainVivant(m_pos));
}

void Recordset::allerA(int ligne)
{
    const int index = indexDeLigne(ligne);
    if (index < 0)
        throw aucunEnregistrement();
    if (index == m_pos && !m_ajout)
        return;
    quitterLigne(ActionBookmark);
    changerCourante(index);
}

// --- fields -----------------------------------------------------------------

void Recordset::chargerBloc(int index)
{
    const int debut = index - index % TailleBloc;
    const int fin = std::min<int>(debut + TailleBloc, int(m_cles.size()));
    if (m_cache.size() > CacheMaximum)
        m_cache.clear();

    static const QString texte = [] {
        QString marques;
        for (int i = 0; i < TailleBloc; ++i)
            marques += i ? QStringLiteral(",?") : QStringLiteral("?");
        return marques;
    }();
    // Rows are read through the sorted view, which holds every appointment:
    // a day view read again after the date moved back would no longer have them.
    if (!m_requeteBloc)
        m_requeteBloc = m_connexion->preparer(
            QStringLiteral("SELECT %1 FROM \"%2\" WHERE Id IN (%3)").arg(listeChamps, Vues::Tries, texte));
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
    return ligneDeCle(m_cles[m_pos], m_pos)[colonne];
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
    return ligneDeCle(m_cles[index], index)[colonne];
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
    m_modifications.insert(colonne, texte);
    if (!m_lot)
        emit valeurChangee(rangDe(m_pos), colonne);
}

void Recordset::ecrire()
{
    if (m_modifications.isEmpty() || Eof() || estMort(m_pos))
        return;
    QString affectations;
    for (auto it = m_modifications.cbegin(); it != m_modifications.cend(); ++it) {
        if (!affectations.isEmpty())
            affectations += QStringLiteral(", ");
        affectations += champSql(it.key()) + QStringLiteral(" = ?");
    }
    const qint64 cle = m_cles[m_pos];
    QSqlQuery requete = m_connexion->preparer(
        QStringLiteral("UPDATE \"%1\" SET %2 WHERE Id = ?").arg(Vues::Tries, affectations));
    int place = 0;
    for (const QString &texte : std::as_const(m_modifications))
        requete.bindValue(place++, valeurSql(texte));
    requete.bindValue(place, cle);

    m_connexion->commencer();
    try {
        const qint64 avant = m_connexion->changementsTotaux();
        Connexion::executer(requete);
        if (m_connexion->changementsTotaux() == avant)
            throw Erreur(Erreur::EnregistrementDisparu,
                         QStringLiteral("Ce rendez-vous a été supprimé par un autre programme."));
        m_connexion->valider();
    } catch (...) {
        m_connexion->annuler();
        throw;
    }
    m_cache.remove(cle);
    m_modifications.clear();
}

// --- new, update, delete ----------------------------------------------------

void Recordset::AddNew()
{
    quitterLigne(ActionAddNew);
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
        emit Validate(ActionUpdate, m_modifications.isEmpty() ? 0 : 1);
        ecrire();
        return;
    }
    emit Validate(ActionUpdate, 1);
    QString champs, marques;
    for (int c = 0; c < NbColonnes; ++c) {
        champs += (c ? QStringLiteral(", ") : QString()) + champSql(c);
        marques += c ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    QSqlQuery ajout = m_connexion->preparer(
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(Vues::Tries, champs, marques));
    for (int c = 0; c < NbColonnes; ++c)
        ajout.bindValue(c, valeurSql(m_nouvelle[c]));
    // The view's trigger hides the new key from last_insert_rowid: read it back
    // inside the same write transaction.
    QSqlQuery cle = m_connexion->preparer(
        QStringLiteral("SELECT max(Id) FROM \"%1\"").arg(Vues::Tries));
    qint64 nouvelleCle = 0;
    m_connexion->commencer();
    try {
        Connexion::executer(ajout);
        Connexion::executer(cle);
        if (cle.next())
            nouvelleCle = cle.value(0).toLongLong();
        cle.finish();
        m_connexion->valider();
    } catch (...) {
        m_connexion->annuler();
        throw;
    }
    // The new row joins the end of the record set; the row current before
    // AddNew is current again.
    m_ajout = false;
    const int ligne = RecordCount();
    if (!m_lot)
        emit avantAjout(ligne);
    const bool surFin = Eof();
    m_cles.push_back(nouvelleCle);
    if (m_morts.size() * 64 < m_cles.size())
        m_morts.push_back(0);
    m_rangsAJour = false;
    if (surFin)
        m_pos = int(m_cles.size()) - 1;
    if (!m_lot) {
        emit apresAjout();
        emit ligneCouranteChangee();
    }
}

void Recordset::Delete()
{
    if (m_ajout || Eof() || estMort(m_pos))
        throw aucunEnregistrement();
    emit Validate(ActionDelete, 0);
    m_modifications.clear();
    const qint64 cle = m_cles[m_pos];
    if (!m_requeteSuppression)
        m_requeteSuppression = m_connexion->preparer(
            QStringLiteral("DELETE FROM \"%1\" WHERE Id = ?").arg(Vues::Tries));
    QSqlQuery &requete = *m_requeteSuppression;
    requete.bindValue(0, cle);
    const bool seule = !m_connexion->enTransaction();
    if (seule)
        m_connexion->commencer();
    try {
        Connexion::executer(requete);
        if (seule)
            m_connexion->valider();
    } catch (...) {
        if (seule)
            m_connexion->annuler();
        throw;
    }
    const int ligne = rangDe(m_pos);
    if (!m_lot)
        emit avantSuppression(ligne);
    marquerMort(m_pos);
    if (!m_lot)
        emit apresSuppression();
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
