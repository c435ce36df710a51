// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Compte de synchronisation": what xol-ical compte does, for the user who
// never opens a terminal. The address, the user, the password (never shown,
// handed to xol-ical on its standard input), the calendar when the account
// has several (listed after a first try), a private server's certificate;
// "Relier" connects the book and makes the first sync, "Retirer le compte"
// undoes it. xol-ical runs beside the dialog, which says what it answered.
class FrmCompte : public QDialog
{
    Q_OBJECT

public:
    // The account of that book; the dialog reads and writes it by the book's path.
    explicit FrmCompte(const Carnet &carnet, QWidget *parent = nullptr);
    ~FrmCompte() override;

    // What the dialog says now: the account, or what the last try answered.
    QString etat() const;

signals:
    // The book was connected or its account removed.
    void compteChange();

protected:
    void resizeEvent(QResizeEvent *evenement) override;

private:
    void relier();
    void retirer();
    void lancer(const QStringList &arguments, const QByteArray &entree);
    void fini();
    void montrerCompte();
    // The status, wrapped at the dialog's width. A top-level window's
    // minimum size does not follow a height that depends on its width: the
    // layout would squeeze the fields and cut the status's last line. The
    // dialog's least height is the one its width needs, and it grows to it.
    void ecrireEtat(const QString &texte);
    void ajusterHauteur();

    QString m_carnet;  // the book's path
    QLineEdit *m_adresse;
    QLineEdit *m_utilisateur;
    QLineEdit *m_motDePasse;
    QComboBox *m_agenda;
    QLineEdit *m_certificat;
    QLabel *m_etat;
    QPushButton *m_relier;
    QPushButton *m_retirer;
    QPointer<QProcess> m_processus;
};
