-- SPDX-License-Identifier: GPL-3.0-or-later
-- Xol appointment book. The file keeps the name buro.mdb; its format is SQLite.
-- Days are stored as ISO texts (YYYY-MM-DD) and times as HH:MM:SS. The views show
-- and take them as dd/mm/yy and hh:mm:ss; a two-digit year 00-29 is 20xx, 30-99 is 19xx.
-- The day views follow the program's own date, which the program hands to SQLite as 'now'.
PRAGMA application_id = 1481591884;
PRAGMA user_version = 1;

CREATE TABLE RendezVous (
    Id INTEGER PRIMARY KEY,
    Date TEXT CHECK (Date IS NULL OR date(Date, '+0 days') IS Date),
    Heure TEXT CHECK (Heure IS NULL OR time(Heure, '+0 seconds') IS Heure),
    "Libellé" TEXT,
    "Lieu du rendez-vous" TEXT,
    Telephone TEXT,
    Remarque TEXT
);

-- Covers the sorted view's order and each day view's lookup.
CREATE INDEX RendezVousParJour ON RendezVous (Date, Heure);

CREATE VIEW "Rendez-vous triés" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    ORDER BY RendezVous.Date, RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Rendez-vous triés ajout" INSTEAD OF INSERT ON "Rendez-vous triés"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Rendez-vous triés modification" INSTEAD OF UPDATE ON "Rendez-vous triés"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Rendez-vous triés suppression" INSTEAD OF DELETE ON "Rendez-vous triés"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Rendez-vous aujourd'hui" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+0 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Rendez-vous aujourd'hui ajout" INSTEAD OF INSERT ON "Rendez-vous aujourd'hui"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Rendez-vous aujourd'hui modification" INSTEAD OF UPDATE ON "Rendez-vous aujourd'hui"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Rendez-vous aujourd'hui suppression" INSTEAD OF DELETE ON "Rendez-vous aujourd'hui"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+1" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+1 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+1 ajout" INSTEAD OF INSERT ON "Xol+1"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+1 modification" INSTEAD OF UPDATE ON "Xol+1"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+1 suppression" INSTEAD OF DELETE ON "Xol+1"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+2" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+2 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+2 ajout" INSTEAD OF INSERT ON "Xol+2"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+2 modification" INSTEAD OF UPDATE ON "Xol+2"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+2 suppression" INSTEAD OF DELETE ON "Xol+2"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+3" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+3 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+3 ajout" INSTEAD OF INSERT ON "Xol+3"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+3 modification" INSTEAD OF UPDATE ON "Xol+3"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+3 suppression" INSTEAD OF DELETE ON "Xol+3"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+4" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+4 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+4 ajout" INSTEAD OF INSERT ON "Xol+4"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+4 modification" INSTEAD OF UPDATE ON "Xol+4"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+4 suppression" INSTEAD OF DELETE ON "Xol+4"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+5" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+5 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+5 ajout" INSTEAD OF INSERT ON "Xol+5"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+5 modification" INSTEAD OF UPDATE ON "Xol+5"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+5 suppression" INSTEAD OF DELETE ON "Xol+5"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;

CREATE VIEW "Xol+6" AS
    SELECT Id,
           substr(Date, 9, 2) || '/' || substr(Date, 6, 2) || '/' || substr(Date, 3, 2) AS Date,
           Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque
    FROM RendezVous
    WHERE RendezVous.Date = date('now', 'localtime', '+6 days')
    ORDER BY RendezVous.Heure, RendezVous.Id;
CREATE TRIGGER "Xol+6 ajout" INSTEAD OF INSERT ON "Xol+6"
BEGIN
    INSERT INTO RendezVous (Id, Date, Heure, "Libellé", "Lieu du rendez-vous", Telephone, Remarque)
    VALUES (NEW.Id, CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END,
        NEW.Heure, NEW."Libellé", NEW."Lieu du rendez-vous", NEW.Telephone, NEW.Remarque);
END;
CREATE TRIGGER "Xol+6 modification" INSTEAD OF UPDATE ON "Xol+6"
BEGIN
    UPDATE RendezVous SET
        Date = CASE WHEN NEW.Date IS OLD.Date THEN Date ELSE CASE
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' THEN
            CASE WHEN substr(NEW.Date, 7, 2) < '30' THEN '20' ELSE '19' END
            || substr(NEW.Date, 7, 2) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        WHEN NEW.Date GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN
            substr(NEW.Date, 7, 4) || '-' || substr(NEW.Date, 4, 2) || '-' || substr(NEW.Date, 1, 2)
        ELSE NEW.Date
    END END,
        Heure = NEW.Heure, "Libellé" = NEW."Libellé", "Lieu du rendez-vous" = NEW."Lieu du rendez-vous",
        Telephone = NEW.Telephone, Remarque = NEW.Remarque
    WHERE Id = OLD.Id;
END;
CREATE TRIGGER "Xol+6 suppression" INSTEAD OF DELETE ON "Xol+6"
BEGIN
    DELETE FROM RendezVous WHERE Id = OLD.Id;
END;
