// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/horloge.h"

#include "store/datetexte.h"

#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <sqlite3.h>

namespace {

QDate jourDecale;  // invalid: not moved

// Julian milliseconds that SQLite must read as 'now'; 0 lets the clock answer.
std::atomic<sqlite3_int64> maintenantImpose{0};

sqlite3_vfs *vfsOrigine = nullptr;
sqlite3_vfs vfsXol;

constexpr sqlite3_int64 msJulienEpoque = 210866760000000LL;

int heureInt64(sqlite3_vfs *, sqlite3_int64 *maintenant)
{
    const sqlite3_int64 impose = maintenantImpose.load();
    if (impose != 0) {
        *maintenant = impose;
        return SQLITE_OK;
    }
    if (vfsOrigine->iVersion >= 2 && vfsOrigine->xCurrentTimeInt64)
        return vfsOrigine->xCurrentTimeInt64(vfsOrigine, maintenant);
    double jours = 0;
    const int rc = vfsOrigine->xCurrentTime(vfsOrigine, &jours);
    *maintenant = static_cast<sqlite3_int64>(jours * 86400000.0);
    return rc;
}

int heureDouble(sqlite3_vfs *vfs, double *maintenant)
{
    sqlite3_int64 ms = 0;
    const int rc = heureInt64(vfs, &ms);
    *maintenant = ms / 86400000.0;
    return rc;
}

} // namespace

// A link seam: a test program that links its fixed day (tests/horlogetest.cpp)
// answers the real date; the installed programs define none and read the clock.
__attribute__((weak)) QDate xolJourReelFixe();

QDate Horloge::dateReelle()
{
    if (xolJourReelFixe) {
        const QDate fixe = xolJourReelFixe();
        if (fixe.isValid())
            return fixe;
    }
    return QDate::currentDate();
}

QDate Horloge::aujourdhui()
{
    return jourDecale.isValid() ? jourDecale : dateReelle();
}

void Horloge::regler(const QDate &jour)
{
    jourDecale = jour;
    publier();
}

bool Horloge::reglerTexte(const QString &texte)
{
    const auto jour = LireDate(texte);
    if (!jour)
        return false;
    regler(*jour);
    return true;
}

void Horloge::retablir()
{
    jourDecale = QDate();
    publier();
}

bool Horloge::estDecalee()
{
    return jourDecale.isValid() && jourDecale != dateReelle();
}

Horloge::Decalage::Decalage(const QDate &jour)
    : m_avant(jourDecale)
{
    regler(jour);
}

Horloge::Decalage::~Decalage()
{
    jourDecale = m_avant;
    publier();
}

void Horloge::publier()
{
    // Only a date that differs from the machine's needs SQLite's 'now' replaced.
    // Noon of that day, not the real time plus whole days: near midnight an
    // offset in days crosses into the next day at a daylight-saving change.
    const QDate jour = aujourdhui();
    if (!jour.isValid() || jour == QDate::currentDate()) {
        maintenantImpose.store(0);
        return;
    }
    const QDateTime midi(jour, QTime(12, 0));
    maintenantImpose.store(midi.toMSecsSinceEpoch() + msJulienEpoque);
}

void Horloge::installer()
{
    if (vfsOrigine)
        return;
    sqlite3_initialize();
    vfsOrigine = sqlite3_vfs_find(nullptr);
    // The default VFS with the program's clock in place of the machine's.
    vfsXol = *vfsOrigine;
    vfsXol.zName = NomVfs;
    vfsXol.pNext = nullptr;
    vfsXol.xCurrentTime = heureDouble;
    if (vfsXol.iVersion >= 2)
        vfsXol.xCurrentTimeInt64 = heureInt64;
    // Under its own name, not as the process's default: only the books this
    // program opens by that name follow its clock.
    sqlite3_vfs_register(&vfsXol, 0);
    publier();
}
