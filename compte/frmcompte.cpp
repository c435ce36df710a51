// SPDX-License-Identifier: GPL-3.0-or-later
#include "compte/frmcompte.h"

#include "synchro/comptesynchro.h"
#include "synchro/synchronisation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>

// Builds the dialog and runs xol-ical for it, one process at a time. relier and retirer only
// assemble arguments; lancer starts the process and returns at once, and fini takes over when it
// ends, reads its output and has montrerCompte reload the fields from the book. m_processus is the
// shared state: non-null means a run is in progress. Status text goes through ecrireEtat, which
// also refits the dialog's height.
FrmCompte::FrmCompte(const Carnet &carnet, QWidget *parent)
    : QDialog(parent), m_carnet(carnet.chemin())
{
    setObjectName(QStringLiteral("FrmCompte"));
    setWindowTitle(QStringLiteral("Compte de synchronisation"));
    // Closing deletes the dialog, so it must be created with new, and a caller must not use its
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *formulaire = new QFormLayout;
    const auto champ = [this, formulaire](const QString &nom, const QString &libelle, const QString &accessible) {
        auto *boite = new QLineEdit(this);
        boite->setObjectName(nom);
        boite->setAccessibleName(accessible);
        formulaire->addRow(libelle, boite);
        return boite;
    };
    m_adresse = champ(QStringLiteral("adresse"), QStringLiteral("&Adresse du serveur :"),
                      QStringLiteral("Adresse du serveur"));
    m_adresse->setPlaceholderText(QStringLiteral("https://agenda.exemple.org/"));
    // Room for a whole address.
    m_adresse->setMinimumWidth(m_adresse->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 28);
    m_utilisateur = champ(QStringLiteral("utilisateur"), QStringLiteral("&Utilisateur :"), QStringLiteral("Utilisateur"));
    m_motDePasse = champ(QStringLiteral("motDePasse"), QStringLiteral("&Mot de passe :"), QStringLiteral("Mot de passe"));
    m_motDePasse->setEchoMode(QLineEdit::Password);
    m_agenda = new QComboBox(this);
    m_agenda->setObjectName(QStringLiteral("agenda"));
    m_agenda->setAccessibleName(QStringLiteral("Agenda"));
    m_agenda->setEditable(true);
    formulaire->addRow(QStringLiteral("A&genda :"), m_agenda);
    m_certificat = champ(QStringLiteral("certificat"), QStringLiteral("&Certificat (serveur privé) :"),
                         QStringLiteral("Certificat du serveur privé"));
    m_etat = new QLabel(this);
    m_etat->setObjectName(QStringLiteral("etat"));
    m_etat->setWordWrap(true);
    m_etat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *boutons = new QDialogButtonBox(this);
    m_relier = boutons->addButton(QStringLiteral("&Relier"), QDialogButtonBox::AcceptRole);
    m_relier->setObjectName(QStringLiteral("relier"));
    m_retirer = boutons->addButton(QStringLiteral("Re&tirer le compte"), QDialogButtonBox::DestructiveRole);
    m_retirer->setObjectName(QStringLiteral("retirer"));
    QPushButton *fermer = boutons->addButton(QStringLiteral("&Fermer"), QDialogButtonBox::RejectRole);
    fermer->setObjectName(QStringLiteral("fermer"));
    m_relier->setDefault(true);
    connect(m_relier, &QPushButton::clicked, this, &FrmCompte::relier);
    connect(m_retirer, &QPushButton::clicked, this, &FrmCompte::retirer);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    auto *colonne = new QVBoxLayout(this);
    colonne->addLayout(formulaire);
    colonne->addWidget(m_etat);
    colonne->addWidget(boutons);
    montrerCompte();
}

// Closing during a run kills it. The disconnect comes first because waitForFinished would
// otherwise deliver finished, and fini would then update the boxes and emit compteChange from a
// dialog being destroyed. The wait is capped at five seconds.
FrmCompte::~FrmCompte()
{
    if (m_processus) {
        m_processus->disconnect(this);
        m_processus->kill();
        m_processus->waitForFinished(5000);
    }
}

QString FrmCompte::etat() const
{
    return m_etat->text();
}

// Reads the account from the book afresh on each call, so it shows what a run has just changed.
// Without an account the boxes keep what was typed, ready to be corrected and tried again. It
// replaces the status, so a caller with its own message must write it afterwards.
void FrmCompte::montrerCompte()
{
    const CompteSynchro compte(m_carnet);
    const bool relie = compte.connecte();
    if (relie) {
        const CompteSynchro::Reglages r = compte.reglages();
        m_adresse->setText(r.url);
        m_utilisateur->setText(r.utilisateur);
        m_agenda->setEditText(r.collection);
        m_certificat->setText(r.certificat);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_adresse, m_utilisateur, m_motDePasse, m_agenda, m_certificat})
        w->setEnabled(!relie);
    m_relier->setEnabled(!relie);
    m_retirer->setEnabled(relie);
    ecrireEtat(compte.description());
}

void FrmCompte::ecrireEtat(const QString &texte)
{
    m_etat->setText(texte);
    ajusterHauteur();
}

void FrmCompte::ajusterHauteur()
{
    // Before its first showing the dialog takes the size its layout asks.
    if (!isVisible() || !layout())
        return;
    // The new text must be laid out first, or heightForWidth could answer for the old one.
    layout()->activate();
    setMinimumHeight(heightForWidth(width()));
}

void FrmCompte::resizeEvent(QResizeEvent *evenement)
{
    QDialog::resizeEvent(evenement);
    // Raising the minimum height can itself resize the dialog; reacting to width changes alone
    // keeps that from coming back here.
    if (evenement->size().width() != evenement->oldSize().width())
        ajusterHauteur();
}

void FrmCompte::relier()
{
    QStringList arguments{QStringLiteral("compte"), m_adresse->text().trimmed(), m_utilisateur->text().trimmed(),
                          QStringLiteral("--mot-de-passe-entree")};
    // The calendar's name: the list's data when it came from the account, else as typed.
    const int choisi = m_agenda->findText(m_agenda->currentText());
    // An entry shown as "perso (Personnel)" gives its data, "perso"; a typed name that matches no
    // entry gives -1 and goes as written, trimmed.
    const QString agenda = choisi >= 0 && !m_agenda->itemData(choisi).toString().isEmpty()
                               ? m_agenda->itemData(choisi).toString()
                               : m_agenda->currentText().trimmed();
    if (!agenda.isEmpty())
        arguments << QStringLiteral("--collection") << agenda;
    if (!m_certificat->text().trimmed().isEmpty())
        arguments << QStringLiteral("--certificat") << m_certificat->text().trimmed();
    // The password goes through standard input because a process's arguments can be read in the
    // system's process list. The newline ends the line that xol-ical reads.
    lancer(arguments, m_motDePasse->text().toUtf8() + '\n');
}

void FrmCompte::retirer()
{
    lancer({QStringLiteral("compte"), QStringLiteral("--retirer")}, {});
}

void FrmCompte::lancer(const QStringList &arguments, const QByteArray &entree)
{
    if (m_processus)
        return;
    const QString programme = Synchronisation::programme();
    if (programme.isEmpty()) {
        ecrireEtat(QStringLiteral("xol-ical est introuvable."));
        return;
    }
    m_relier->setEnabled(false);
    m_retirer->setEnabled(false);
    ecrireEtat(QStringLiteral("Un instant…"));
    m_processus = new QProcess(this);
    // Errors and normal output arrive as one text, which fini both searches for calendars and
    // shows.
    m_processus->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_processus, &QProcess::finished, this, &FrmCompte::fini);
    m_processus->start(programme, QStringList{QStringLiteral("--carnet"), m_carnet} + arguments);
    m_processus->write(entree);
    // QProcess closes the channel only once the pending bytes are written, so the password still
    // gets through; after it xol-ical reads end of input instead of waiting for an answer.
    m_processus->closeWriteChannel();
}

void FrmCompte::fini()
{
    const QString sortie = QString::fromUtf8(m_processus->readAll()).trimmed();
    // Only exit codes 1 and 2, or a crash, count as failure; any other code, 3 for instance,
    // counts as success.
    const bool reussi = m_processus->exitStatus() == QProcess::NormalExit && m_processus->exitCode() != 1
                        && m_processus->exitCode() != 2;
    // deleteLater, since this slot runs from the process's own signal. The pointer is cleared by
    // hand because deletion comes later and lancer refuses to start while it is set.
    m_processus->deleteLater();
    m_processus = nullptr;
    m_motDePasse->clear();
    // The account's calendars, listed when it has several and none was named.
    static const QRegularExpression ligne(QStringLiteral("^  \\d+\\. (\\S+)(?: \\((.*)\\))?$"),
                                          QRegularExpression::MultilineOption);
    auto agendas = ligne.globalMatch(sortie);
    const bool liste = agendas.hasNext();
    if (liste) {
        // "  1. perso (Personnel)" becomes an entry with that name and label whose data is
        // "perso"; "  2. travail" shows the name alone. The first entry added to the emptied box
        // becomes current, so "Relier" pressed again sends it unless another is chosen.
        m_agenda->clear();
        while (agendas.hasNext()) {
            const auto a = agendas.next();
            m_agenda->addItem(a.captured(2).isEmpty() ? a.captured(1)
                                                      : QStringLiteral("%1 (%2)").arg(a.captured(1), a.captured(2)),
                              a.captured(1));
        }
    }
    montrerCompte();
    if (!reussi || !liste) {
        // What xol-ical said, its own prompts aside.
        QStringList lignes;
        // The prompt ends without a newline, so the answer can follow it on the same line.
        // Removing the prompt first leaves "xol-ical : " at the start, where the second pattern
        // can match it.
        for (const QString &l : sortie.split(QLatin1Char('\n')))
            if (!l.startsWith(QLatin1String("  ")) && !l.startsWith(QLatin1String("Agendas de ce compte")))
                lignes << QString(l).remove(QRegularExpression(QStringLiteral("^.*Numéro de l'agenda à synchroniser : ")))
                              .remove(QRegularExpression(QStringLiteral("^xol-ical : ")));
        ecrireEtat(lignes.join(QLatin1Char('\n')).trimmed());
    }
    if (reussi)
        emit compteChange();
}
