#pragma once

#include "store/champs.h"
#include "store/recordset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

class Connexion;
class ModeleGrille;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QWidget;

// A data source (Data1...Data7): the book's path, the view it reads, its record
// set, the grid model over it, and the text boxes bound to single fields.
class SourceDonnees : public QObject
{
    Q_OBJECT

public:
    explicit SourceDonnees(QObject *parent = nullptr);
    ~SourceDonnees() override;

    void setDatabaseName(const QString &chemin);
    const QString &DatabaseName() const { return m_chemin; }
    void setRecordSource(const QString &vue) { m_vue = vue; }
    const QString &RecordSource() const { return m_vue; }

    // Writes the current row's changes, opens the book if needed, reads the view
    // afresh, refills the grid and shows the first row in the bound boxes.
    // Throws Erreur; the grid is then left empty.
    void Refresh();

    // The record set; throws Erreur when the data source has never been read.
    ::Recordset &Recordset();
    bool estOuverte() const { return m_recordset != nullptr; }

    ModeleGrille *modele() const { return m_modele; }

    // Bound boxes show the current row's field; what is typed or set in them
    // becomes the row's new value.
    void lier(QLineEdit *boite, int colonne);
    void lier(QPlainTextEdit *boite, int colonne);
    // The grid shows every row and shares the current row with the data source.
    void lierGrille(QTableView *grille);

    // Writes what is pending and lets the book go (the window is closing).
    void fermer();

    // Writes the current row's changes now (the window hides or hands over to
    // another); throws Erreur. A new row not yet saved stays as it is.
    void ecrireModifications();

    // Takes in what another program wrote since the book was last looked at
    // (the window was activated). Nothing to report: a failing book is
    // reported by the window's next command.
    void suivreAutresProgrammes();

signals:
    // Raised before the current row is left (move, update, delete, refresh).
    void Validate(::Recordset::Action action, bool enregistrer);
    // Rows came, went or changed in the file without a move of this source.
    void contenuChange();
    // An edit was not written over a newer value; the text is for the user.
    void conflit(const QString &texte);

private:
    struct Liaison {
        QPointer<QWidget> boite;
        int colonne;
    };
    void afficherLigneCourante();
    void boiteModifiee(QWidget *boite, int colonne);
    void suivreGrille();

    QString m_chemin;
    QString m_vue;
    std::shared_ptr<Connexion> m_connexion;
    ::Recordset *m_recordset = nullptr;
    ModeleGrille *m_modele;
    QVector<Liaison> m_liaisons;
    QPointer<QTableView> m_grille;
    bool m_affichage = false;
};
