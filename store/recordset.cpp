#include "store/recordset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <bit>
#include <sqlite3.h>

namespace {

constexpr int TailleBloc = 128;
constexpr int CacheMaximum = 32 * TailleBloc;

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
}

Recordset::~Recordset() = default;

void Recordset::lire()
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
    std::vector<qint32> jours(cles.size(), DateInconnue);

    if (!m_lot)
        emit avantRelecture();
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
    const auto date = m_modifications.constFind(ColDate);
    if (date != m_modifications.constEnd())
        m_jours[m_pos] = DateAutre;  // read back as the view shows it
    m_modifications.clear();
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
        emit Validate(Recordset::ActionUpdate, m_modifications.isEmpty() ? 0 : 1);
        ecrire();
        return;
    }
    emit Validate(Recordset::ActionUpdate, 1);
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
        m_connexion->valider();
    } catch (...) {
        m_connexion->annuler();
        throw;
    }
    m_cleMax = nouvelleCle;
    // The new row joins the end of the record set; the row current before
    // AddNew is current again.
    m_ajout = false;
    const int ligne = RecordCount();
    if (!m_lot)
        emit avantAjout(ligne);
    const bool surFin = Eof();
    m_cles.push_back(nouvelleCle);
    m_jours.push_back(DateAutre);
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
    emit Validate(Recordset::ActionDelete, 0);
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
    // pass stops and the rest are read with their rows.
    sqlite3 *base = m_connexion->brut();
    const QByteArray sql = QStringLiteral("SELECT Id, Date FROM \"%1\"").arg(m_vue).toUtf8();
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
        if (m_jours[index] == DateInconnue)
            m_jours[index] = texte ? compacter(texte, sqlite3_column_bytes(requete, 1)) : DateNulle;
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
