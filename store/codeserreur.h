// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every number the program gives an Erreur of its own, in one place: the
// windows show it in their reports ("E25  3024 ..."), so a number, once
// shown, never changes and no two failures share one. The other numbers an
// Erreur carries are SQLite's result codes (5 busy, 8 read-only, 11 damaged,
// 19 refused by a constraint...), worded by store/erreurssqlite.h.
namespace CodeErreur {
// The entry window's focus put on a control disabled or hidden.
inline constexpr int FocusImpossible = 5;
// A day or a time that does not exist, or a text that names none.
inline constexpr int DateInvalide = 13;
// A file that is not readable iCalendar.
inline constexpr int FichierIcal = 3001;
// No current appointment where one is needed (an empty book, past its end).
inline constexpr int AucunEnregistrement = 3021;
// The book is not at its path (never made, gone, or replaced by another file).
inline constexpr int FichierIntrouvable = 3024;
// The appointments may be read, not changed (a server that grants reading only).
inline constexpr int LectureSeule = 3027;
// A purge's archive cannot be written: the purge deletes nothing.
inline constexpr int ArchiveImpossible = 3051;
// The appointment read is gone from the book, deleted meanwhile.
inline constexpr int EnregistrementDisparu = 3167;
// A repetition rule that cannot be read, or that makes no occurrence.
inline constexpr int RegleIllisible = 3300;
// The appointment made to repeat already belongs to a series.
inline constexpr int DejaRepete = 3301;
// A deletion would leave the book without any appointment.
inline constexpr int DerniereLigne = 3302;
// The file is not a Xol book, or one this program cannot read.
inline constexpr int FormatInconnu = 3343;
// An agenda's change refused: a name taken, a colour or hours unreadable,
// the book's last agenda removed.
inline constexpr int AgendaRefuse = 3410;
// The sync account or its server refused (settings, login, calendar, keyring).
inline constexpr int Refus = 3401;
// An undo or redo finds one of its rows changed since (by another window,
// program or the sync): nothing is written.
inline constexpr int ChangeDepuis = 3402;
} // namespace CodeErreur
