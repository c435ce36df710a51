// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The entry window's "Info" text: what "Supprimer fiche" and the two purge
// frames delete, its lines ended by that line break.
QString TexteAideSaisie(const QString &sautLigne);
