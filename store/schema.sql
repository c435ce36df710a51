-- SPDX-License-Identifier: GPL-3.0-or-later
-- Xol appointment book. The file keeps the name buro.mdb; its format is SQLite.
-- Days are stored as ISO texts (YYYY-MM-DD) and times as HH:MM:SS. The views show
-- and take them as dd/mm/yy and hh:mm:ss; a two-digit year 00-68 is 20xx, 69-99 is 19xx.
-- The day views follow the program's own date, which the program hands to SQLite as 'now'.
-- Every view's writes go through the sorted view's triggers, where the two-digit
-- year rule is written.
-- Version 2 adds Uid, the appointment's iCalendar identity; no view shows it.
-- Version 3 reads two-digit years 30-68 as 2030-2068 (they were 1930-1968):
-- only the sorted view's two triggers that hold the date expression differ.
-- Version 4 adds the search index (RendezVousRecherche) and its triggers.
-- Version 5 adds repeating appointments: the series, and each row's series
-- and occurrence.
-- Version 6 keeps the whole event: each row's and series' length and zone,
-- and the event as another calendar wrote it.
-- Version 7 holds several agendas: each row and series belongs to one.
PRAGMA application_id = 1481591884;
PRAGMA user_version = 7;

CREATE TABLE RendezVous (
    Id INTEGER PRIMARY KEY,
    Date TEXT CHECK (Date IS NULL OR date(Date, '+0 days') IS Date),
    Heure TEXT CHECK (Heure IS NULL OR time(Heure, '+0 seconds') IS Heure),
    "Libellé" TEXT,
    "Lieu du rendez-vous" TEXT,
    Telephone TEXT,
    Remarque TEXT,
    Uid TEXT,
    Serie INTEGER,
    Occurrence TEXT,
    Duree INTEGER DEFAULT 60 CHECK (Duree IS NULL OR Duree >= 0),
    Fuseau TEXT,
    Agenda INTEGER NOT NULL DEFAULT 1
);

-- Covers the sorted view's order and each day view's lookup.
CREATE INDEX RendezVousParJour ON RendezVous (Date, Heure);

-- Each appointment keeps one identity, so that an import of the same event
-- updates it; rows added without one (through the views) get a random one.
CREATE UNIQUE INDEX RendezVousParUid ON RendezVous (Uid);
CREATE TRIGGER "RendezVous identité" AFTER INSERT ON RendezVous WHEN NEW.Uid IS NULL
BEGIN
    UPDATE RendezVous SET Uid = lower(hex(randomblob(16))) || '@xol' WHERE Id = NEW.Id;
END;

-- Repeating appointments. A series keeps its rule as iCalendar writes it
-- (RRULE; its RDATE values, comma-separated), its first occurrence's day and
-- time on the wall clock of its own zone (Fuseau, a TZID; none: the book's
-- own time; no time: a whole day), its four texts, and the last day its
-- occurrences have been made to (Horizon). The occurrences are ordinary rows
-- of RendezVous, each naming its series and its moment by the rule
-- (Occurrence, as iCalendar's RECURRENCE-ID writes it); a plain appointment
-- has neither. Every view, index and trigger above reads them as rows.
-- début des répétitions
CREATE TABLE IF NOT EXISTS Series (
    Id INTEGER PRIMARY KEY,
    Uid TEXT NOT NULL UNIQUE,
    Regle TEXT NOT NULL,
    Ajouts TEXT,
    Date TEXT NOT NULL CHECK (date(Date, '+0 days') IS Date),
    Heure TEXT CHECK (Heure IS NULL OR time(Heure, '+0 seconds') IS Heure),
    Fuseau TEXT,
    "Libellé" TEXT,
    "Lieu du rendez-vous" TEXT,
    Telephone TEXT,
    Remarque TEXT,
    Horizon TEXT,
    Duree INTEGER DEFAULT 60 CHECK (Duree IS NULL OR Duree >= 0),
    Agenda INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX IF NOT EXISTS RendezVousParOccurrence ON RendezVous (Serie, Occurrence);
-- What became of one occurrence on its own: deleted (Supprimee 1, iCalendar's
-- EXDATE) or changed (0: its row holds the change). Occurrences made again
-- never bring back the first nor write over the second.
CREATE TABLE IF NOT EXISTS "Exceptions des séries" (
    Serie INTEGER NOT NULL,
    Occurrence TEXT NOT NULL,
    Supprimee INTEGER NOT NULL,
    PRIMARY KEY (Serie, Occurrence)
) WITHOUT ROWID;
-- The series the program changes as a whole, for the length of its own
-- transaction (emptied before it commits): what it writes to their
-- occurrences is the series' change, not an exception.
CREATE TABLE IF NOT EXISTS "Séries en écriture" (Serie INTEGER PRIMARY KEY);
-- Plain SQL, so that an occurrence deleted or changed by any SQLite client,
-- through the table or the views, is remembered as well.
CREATE TRIGGER "RendezVous occurrence supprimée" AFTER DELETE ON RendezVous
WHEN OLD.Serie IS NOT NULL AND OLD.Serie NOT IN (SELECT Serie FROM "Séries en écriture")
BEGIN
    INSERT OR REPLACE INTO "Exceptions des séries" (Serie, Occurrence, Supprimee)
    VALUES (OLD.Serie, OLD.Occurrence, 1);
END;
CREATE TRIGGER "RendezVous occurrence modifiée"
AFTER UPDATE OF Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque, Duree ON RendezVous
WHEN OLD.Serie IS NOT NULL AND OLD.Serie NOT IN (SELECT Serie FROM "Séries en écriture")
     AND (OLD.Date IS NOT NEW.Date OR OLD.Heure IS NOT NEW.Heure OR OLD."Libellé" IS NOT NEW."Libellé"
          OR OLD."Lieu du rendez-vous" IS NOT NEW."Lieu du rendez-vous"
          OR OLD.Telephone IS NOT NEW.Telephone OR OLD.Remarque IS NOT NEW.Remarque
          OR OLD.Duree IS NOT NEW.Duree)
BEGIN
    INSERT OR IGNORE INTO "Exceptions des séries" (Serie, Occurrence, Supprimee)
    VALUES (OLD.Serie, OLD.Occurrence, 0);
END;
-- A series deleted takes its occurrences and what was remembered of them.
CREATE TRIGGER "Series suppression" AFTER DELETE ON Series
BEGIN
    INSERT OR IGNORE INTO "Séries en écriture" (Serie) VALUES (OLD.Id);
    DELETE FROM RendezVous WHERE Serie = OLD.Id;
    DELETE FROM "Exceptions des séries" WHERE Serie = OLD.Id;
    DELETE FROM "Séries en écriture" WHERE Serie = OLD.Id;
END;
-- fin des répétitions

-- The whole event. Each row and each series has its length in minutes
-- (Duree; a day-long event: 1440 a day) and its zone (Fuseau on a row: the
-- zone its event came in, a TZID; '' for one that came at a floating time;
-- none for one made in Xol, written in the machine's zone). Day and time stay
-- the machine's local time, as every view shows them. What another calendar
-- wrote on an event is kept beside it: its VEVENT as it came (unfolded, each
-- line ending in CR LF; the definitions of the zones it names that are no
-- system zone before it), for a series its changed occurrences' too
-- (Occurrence: their moment by the rule; '' for the event itself), and
-- Empreintes, what the book's fields were when it was written from it, so
-- that what was not changed since is written back as it came.
-- début de l'événement entier
CREATE TABLE IF NOT EXISTS "Événements d'origine" (
    Uid TEXT NOT NULL,
    Occurrence TEXT NOT NULL DEFAULT '',
    Texte TEXT NOT NULL,
    Empreintes BLOB NOT NULL,
    PRIMARY KEY (Uid, Occurrence)
);
-- Plain SQL, so that what any SQLite client deletes takes its event with it.
CREATE TRIGGER IF NOT EXISTS "RendezVous origine supprimée" AFTER DELETE ON RendezVous
WHEN OLD.Serie IS NULL
BEGIN
    DELETE FROM "Événements d'origine" WHERE Uid = OLD.Uid;
END;
CREATE TRIGGER IF NOT EXISTS "Series origine supprimée" AFTER DELETE ON Series
BEGIN
    DELETE FROM "Événements d'origine" WHERE Uid = OLD.Uid;
END;
-- fin de l'événement entier

-- The agendas of the book, one for each person whose appointments it holds:
-- a name (unique, case aside; the program also keeps accents aside), a
-- colour as #RRGGBB in capitals, the length in minutes of an appointment
-- added without one, the working hours (the canonical text of
-- store/heuresagenda.h, '' for none), whether the windows show it, and the
-- calendar of a server it is later kept in step with (none yet). Every row
-- and series names its agenda (Agenda, 1 by default, so that a book made
-- before them upgrades without a row written); the book always keeps one.
-- début des agendas
CREATE TABLE IF NOT EXISTS Agendas (
    Id INTEGER PRIMARY KEY,
    Nom TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(trim(Nom)) > 0),
    Couleur TEXT NOT NULL DEFAULT '#388EE3'
        CHECK (length(Couleur) = 7 AND Couleur GLOB '#[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]'),
    Duree INTEGER NOT NULL DEFAULT 60 CHECK (Duree > 0),
    Heures TEXT NOT NULL DEFAULT '',
    Visible INTEGER NOT NULL DEFAULT 1 CHECK (Visible IN (0, 1)),
    Collection TEXT
);
INSERT OR IGNORE INTO Agendas (Id, Nom) VALUES (1, 'Mon agenda');
-- Plain SQL, so that no SQLite client leaves a row in no agenda, nor the
-- book without one.
CREATE TRIGGER IF NOT EXISTS "Agendas dernier" BEFORE DELETE ON Agendas
WHEN (SELECT count(*) FROM Agendas) <= 1
BEGIN
    SELECT RAISE(ABORT, 'Le dernier agenda du carnet ne peut pas être retiré.');
END;
CREATE TRIGGER IF NOT EXISTS "Agendas occupé" BEFORE DELETE ON Agendas
WHEN EXISTS (SELECT 1 FROM RendezVous WHERE Agenda = OLD.Id) OR EXISTS (SELECT 1 FROM Series WHERE Agenda = OLD.Id)
BEGIN
    SELECT RAISE(ABORT, 'Cet agenda a encore des rendez-vous.');
END;
CREATE TRIGGER IF NOT EXISTS "Agendas identité" BEFORE UPDATE OF Id ON Agendas
BEGIN
    SELECT RAISE(ABORT, 'Le numéro d''un agenda ne change pas.');
END;
CREATE TRIGGER IF NOT EXISTS "RendezVous agenda ajout" BEFORE INSERT ON RendezVous
WHEN NOT EXISTS (SELECT 1 FROM Agendas WHERE Id = NEW.Agenda)
BEGIN
    SELECT RAISE(ABORT, 'Cet agenda n''existe pas.');
END;
CREATE TRIGGER IF NOT EXISTS "RendezVous agenda modification" BEFORE UPDATE OF Agenda ON RendezVous
WHEN NOT EXISTS (SELECT 1 FROM Agendas WHERE Id = NEW.Agenda)
BEGIN
    SELECT RAISE(ABORT, 'Cet agenda n''existe pas.');
END;
CREATE TRIGGER IF NOT EXISTS "Series agenda ajout" BEFORE INSERT ON Series
WHEN NOT EXISTS (SELECT 1 FROM Agendas WHERE Id = NEW.Agenda)
BEGIN
    SELECT RAISE(ABORT, 'Cet agenda n''existe pas.');
END;
CREATE TRIGGER IF NOT EXISTS "Series agenda modification" BEFORE UPDATE OF Agenda ON Series
WHEN NOT EXISTS (SELECT 1 FROM Agendas WHERE Id = NEW.Agenda)
BEGIN
    SELECT RAISE(ABORT, 'Cet agenda n''existe pas.');
END;
-- A length the table is given as none (NULL) is the agenda's own; a plain
-- INSERT that leaves Duree out keeps the column's 60, as before agendas.
CREATE TRIGGER IF NOT EXISTS "RendezVous durée de l'agenda" AFTER INSERT ON RendezVous
WHEN NEW.Duree IS NULL AND NEW.Serie IS NULL
BEGIN
    UPDATE RendezVous SET Duree = (SELECT Duree FROM Agendas WHERE Id = NEW.Agenda) WHERE Id = NEW.Id;
END;
-- fin des agendas

-- The search index: every word of the title, the place, the telephone and
-- the remark, case and accents folded, found by its start ("reu*" finds
-- "Réunion"). The telephone is also indexed as its digits alone, so that
-- "0612" finds "06 12 34 56 78". The index holds no text of its own: it reads
-- the rows through the view below when it is rebuilt or checked. Its triggers
-- are plain SQL, so that any SQLite client that writes the table or the views
-- keeps it in step. CHIFFRES(x), between two at signs, is the telephone x
-- without its separators, written once at the end of this file.
-- début de la recherche
CREATE VIEW "RendezVous cherchables" AS
    SELECT Id, "Libellé", "Lieu du rendez-vous", Telephone,
           @CHIFFRES(Telephone)@ AS "Telephone chiffres", Remarque
    FROM RendezVous;
CREATE VIRTUAL TABLE RendezVousRecherche USING fts5(
    "Libellé", "Lieu du rendez-vous", Telephone, "Telephone chiffres", Remarque,
    content = 'RendezVous cherchables', content_rowid = 'Id',
    tokenize = 'unicode61 remove_diacritics 2', detail = none, prefix = '1 2');
CREATE TRIGGER "RendezVous recherche ajout" AFTER INSERT ON RendezVous
BEGIN
    INSERT INTO RendezVousRecherche (rowid, "Libellé", "Lieu du rendez-vous", Telephone,
                                     "Telephone chiffres", Remarque)
    VALUES (NEW.Id, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone,
            @CHIFFRES(NEW.Telephone)@, NEW.Remarque);
END;
CREATE TRIGGER "RendezVous recherche suppression" AFTER DELETE ON RendezVous
BEGIN
    INSERT INTO RendezVousRecherche (RendezVousRecherche, rowid, "Libellé", "Lieu du rendez-vous",
                                     Telephone, "Telephone chiffres", Remarque)
    VALUES ('delete', OLD.Id, OLD."Libellé", OLD."Lieu du rendez-vous", OLD.Telephone,
            @CHIFFRES(OLD.Telephone)@, OLD.Remarque);
END;
-- A new day or time, or a new Uid, changes nothing of the index.
CREATE TRIGGER "RendezVous recherche modification"
    AFTER UPDATE OF Id, "Libellé", "Lieu du rendez-vous", Telephone, Remarque ON RendezVous
BEGIN
    INSERT INTO RendezVousRecherche (RendezVousRecherche, rowid, "Libellé", "Lieu du rendez-vous",
                                     Telephone, "Telephone chiffres", Remarque)
    VALUES ('delete', OLD.Id, OLD."Libellé", OLD."Lieu du rendez-vous", OLD.Telephone,
            @CHIFFRES(OLD.Telephone)@, OLD.Remarque);
    INSERT INTO RendezVousRecherche (rowid, "Libellé", "Lieu du rendez-vous", Telephone,
                                     "Telephone chiffres", Remarque)
    VALUES (NEW.Id, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone,
            @CHIFFRES(NEW.Telephone)@, NEW.Remarque);
END;
-- fin de la recherche

-- The sorted view's triggers name the expression below by its mark (DATE_LUE
-- between two at signs), so that it is written once: the view's "dd/mm/yy" in NEW.Date as an ISO day (a two-digit
-- year below the pivot is 20xx, from it on 19xx; "dd/mm/yyyy" keeps its year);
-- any other text goes to the table as it is, where the CHECK refuses it. The
-- pivot (PIVOT between two at signs, two digits) is the program's own.
-- date lue :
CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '@PIVOT@' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END
-- fin de la date lue
CREATE VIEW "Rendez-vous triés" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    ORDER BY RendezVous.Date, RendezVous.Heure, RendezVous.Id;
-- The views name no agenda nor length: what they add goes to the book's
-- first agenda (agenda 1 while it is there), as long as that agenda's own.
CREATE TRIGGER "Rendez-vous triés ajout" INSTEAD OF INSERT ON "Rendez-vous triés"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque, Agenda, Duree)
    VALUES (NEW.Id, @DATE_LUE@,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque,
        (SELECT min(Id) FROM Agendas), (SELECT Duree FROM Agendas ORDER BY Id LIMIT 1));
END;
CREATE TRIGGER "Rendez-vous triés modification" INSTEAD OF UPDATE ON "Rendez-vous triés"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE @DATE_LUE@ END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Rendez-vous triés suppression" INSTEAD OF DELETE ON "Rendez-vous triés"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

-- The seven day views, from the program's date (0) to six days after it: the
-- block down to "-- fin des jours" is made once for each name listed below, in
-- order, with the marks VUE and N (between at signs) replaced by the view's
-- name and its day after the program's date.
-- Each view hands its writes to the sorted view.
-- jours : Rendez-vous aujourd'hui|Xol+1|Xol+2|Xol+3|Xol+4|Xol+5|Xol+6
CREATE VIEW "@VUE@" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+@N@ days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "@VUE@ ajout" INSTEAD OF INSERT ON "@VUE@"
BEGIN
    INSERT INTO "Rendez-vous triés" (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, NEW.Date, NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "@VUE@ modification" INSTEAD OF UPDATE ON "@VUE@"
BEGIN
    UPDATE "Rendez-vous triés" SET
        Date = NEW.Date, Heure = NEW.Heure, "Libellé" = NEW."Libellé",
        "Lieu du rendez-vous" = NEW."Lieu du rendez-vous", Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "@VUE@ suppression" INSTEAD OF DELETE ON "@VUE@"
BEGIN
    DELETE FROM "Rendez-vous triés" WHERE Id = OLD.Id;
END;
-- fin des jours

-- Digits of a telephone: x (TEL between two at signs) without the blanks,
-- dots, dashes, slashes and brackets people write between them.
-- chiffres :
replace(replace(replace(replace(replace(replace(@TEL@, ' ', ''), '.', ''), '-', ''), '/', ''), '(', ''), ')', '')
-- fin des chiffres
